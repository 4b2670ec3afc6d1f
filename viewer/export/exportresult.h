#pragma once
// How a save or an export ended, and the one box the window shows for it.
#include <functional>
#include <string>

namespace korsel {

// Box texts the window shows.
inline constexpr const char* kWorkbookError = "Ошибка открытия книги Microsoft Excel!";
inline constexpr const char* kCellError = "Ошибка экспорта!";
inline constexpr const char* kNoSpreadsheetProgram =
    "Невозможно открыть Microsoft Excel!Возможно Excel не установлен на компьютере.";
inline constexpr const char* kNoOffice = "Ошибка при создании OpenOffice.org";

enum class ExportFailure {
    None,
    File,        // the text file could not be written
    Workbook,    // the .xlsx file could not be made
    Cell,        // a cell could not be written; the export stopped there
    NoOffice,    // no office to drive: not installed, not loadable or not reachable
    Automation,  // the office failed in the middle of the export
};

struct ExportResult {
    ExportFailure failure = ExportFailure::None;
    std::string text;    // the box's text
    std::string detail;  // why, shown under the text; may be empty
    std::string path;    // the file written

    bool ok() const { return failure == ExportFailure::None; }

    static ExportResult success(std::string path = {})
    {
        return {ExportFailure::None, {}, {}, std::move(path)};
    }
    static ExportResult fail(ExportFailure f, std::string text, std::string detail = {})
    {
        return {f, std::move(text), std::move(detail), {}};
    }
};

// Told the range (0..maximum) first, then the position after every grid row
// written. The window moves its progress bar and lets events through here.
using Progress = std::function<void(int position, int maximum)>;

}  // namespace korsel
