#pragma once
// The office suite's spreadsheet as the Calc export drives it: reach the
// suite, open a new document, pick or add a sheet, write cells. The office
// implementation lives in a module of its own (korsel_calc) loaded on first
// use; tests put a fake in its place.
//
// Texts are UTF-8. Columns and rows count from 0: (0, 0) is A1, (1, 3) is B4.
// Every operation but Connect reports a failure by throwing an exception
// derived from std::exception, leaving what it set before in place.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korsel {

// A rectangle of cells written in one go; "" leaves a cell empty.
struct CellBlock {
    std::uint32_t column = 0;  // top left cell
    std::uint32_t row = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::vector<std::string_view> texts;  // rows × columns, row by row
};

class CalcAutomation {
public:
    virtual ~CalcAutomation() = default;  // runs ReleaseAll; leaves the document open

    // Attaches to a running office or starts one; false, with nothing held,
    // when no office can be reached.
    virtual bool Connect() = 0;
    // Why the last Connect returned false, when the wrapper knows.
    virtual std::string connectError() const { return {}; }
    // A new spreadsheet when fileName is empty, else that file; in a new frame.
    virtual void OpenDocument(bool hidden, const std::string& fileName) = 0;
    // A file path as the URL the office loads.
    virtual std::string PathToUrl(const std::string& path) = 0;
    // Makes the named sheet the active one, inserting it at position (0 is
    // the first sheet) when the document has no sheet of that name.
    virtual void SelectSheet(const std::string& name, std::uint16_t position) = 0;
    virtual void ActivateSheet(const std::string& name) = 0;
    virtual bool HasSheet(const std::string& name) = 0;
    // One cell of the active sheet: column first.
    virtual void SetCellText(std::uint32_t column, std::uint32_t row, const std::string& text) = 0;
    // Many cells of the active sheet at once.
    virtual void SetCellBlock(const CellBlock& block) = 0;
    // Drops every reference held; the office, the document and its window
    // stay, unsaved. Never throws.
    virtual void ReleaseAll() noexcept = 0;
};

}  // namespace korsel
