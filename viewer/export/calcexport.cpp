#include "calcexport.h"

#include <algorithm>
#include <exception>

#include "progresssteps.h"
#include "sheetlayout.h"

namespace korsel {

namespace {

// Rows per bulk write: a few progress steps per table, each call still large
// enough that the per-call cost of the office vanishes.
constexpr int kBlockRows = 1024;

// Releases the wrapper's references and deletes it on every way out.
struct Release {
    std::unique_ptr<CalcAutomation>& calc;
    ~Release()
    {
        if (calc)
            calc->ReleaseAll();
        calc.reset();
    }
};

// Writes the table rows cells[begin, end) (whole sheet rows, consecutive)
// as one block.
void writeBlock(CalcAutomation& calc, const std::vector<SheetCell>& cells, size_t begin, size_t end)
{
    CellBlock block;
    const int firstRow = cells[begin].row;
    int lastCol = 0;
    for (size_t i = begin; i < end; ++i)
        lastCol = std::max(lastCol, cells[i].col);
    block.column = 0;
    block.row = std::uint32_t(firstRow);
    block.columns = std::uint32_t(lastCol + 1);
    block.rows = std::uint32_t(cells[end - 1].row - firstRow + 1);
    block.texts.assign(size_t(block.columns) * block.rows, std::string_view());
    for (size_t i = begin; i < end; ++i)
        block.texts[size_t(cells[i].row - firstRow) * block.columns + size_t(cells[i].col)] = cells[i].text;
    calc.SetCellBlock(block);
}

void writeSheet(CalcAutomation& calc, const SheetLayout& sheet, int base, ProgressSteps& steps)
{
    const auto& cells = sheet.cells;
    size_t i = 0;
    for (; i < cells.size() && cells[i].tableRow < 0; ++i)
        calc.SetCellText(std::uint32_t(cells[i].col), std::uint32_t(cells[i].row),
                         std::string(cells[i].text));
    // Blocks of up to kBlockRows rows, never across the empty row between
    // the tables.
    while (i < cells.size()) {
        const size_t begin = i;
        const int firstRow = cells[i].row;
        int lastRow = firstRow;
        while (i < cells.size() && cells[i].row - firstRow < kBlockRows && cells[i].row <= lastRow + 1) {
            lastRow = cells[i].row;
            ++i;
        }
        writeBlock(calc, cells, begin, i);
        steps.reach(base + cells[i - 1].tableRow + 1);
    }
    steps.reach(base + sheet.tableRows);
}

}  // namespace

ExportResult exportToCalc(std::unique_ptr<CalcAutomation> calc, const ExportSource& source,
                          const Progress& progress, const std::string& whyNoOffice)
{
    Release release{calc};
    if (!calc)
        return ExportResult::fail(ExportFailure::NoOffice, kNoOffice, whyNoOffice);
    const std::vector<SheetLayout> sheets = sheetLayouts(source);
    try {
        ProgressSteps steps(progress, progressMaximum(sheets));
        if (!calc->Connect())
            return ExportResult::fail(ExportFailure::NoOffice, kNoOffice, calc->connectError());
        calc->OpenDocument(false, "");
        int base = 0;
        for (size_t i = 0; i < sheets.size(); ++i) {
            calc->SelectSheet(sheets[i].name, std::uint16_t(i));
            writeSheet(*calc, sheets[i], base, steps);
            base += sheets[i].tableRows;
        }
    } catch (const std::exception& e) {
        const std::string what = e.what();
        return ExportResult::fail(ExportFailure::Automation, what.empty() ? kCellError : what);
    } catch (...) {
        return ExportResult::fail(ExportFailure::Automation, kCellError);
    }
    return ExportResult::success();
}

}  // namespace korsel
