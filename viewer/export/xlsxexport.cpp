#include "xlsxexport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <array>
#include <optional>
#include <string_view>

#include <xlsxwriter.h>

#include "progresssteps.h"
#include "sheetlayout.h"

namespace korsel {

namespace {

// Owns the workbook until it is closed; one that never gets there is freed
// without writing anything.
struct Workbook {
    lxw_workbook* wb = nullptr;
    std::array<lxw_worksheet*, 2> sheets{};  // "Канал 1", "Канал 2"
    ~Workbook()
    {
        if (wb)
            lxw_workbook_free(wb);
    }
    lxw_error close()
    {
        lxw_error err = workbook_close(wb);  // frees it whatever the outcome
        wb = nullptr;
        return err;
    }
};

// Makes the new workbook at `path` with both sheets; the failing call when
// it cannot.
std::optional<std::string> OpenExcel(Workbook& book, const std::string& path)
{
    book.wb = workbook_new(path.c_str());
    if (!book.wb)
        return "workbook_new";
    for (size_t i = 0; i < kSheetNames.size(); ++i) {
        book.sheets[i] = workbook_add_worksheet(book.wb, kSheetNames[i]);
        if (!book.sheets[i])
            return "workbook_add_worksheet";
    }
    return std::nullopt;
}

// Writes one cell as a string, never a formula; an empty text leaves the
// cell empty. Row and column count from 0, as the library counts them;
// `buffer` holds the terminated copy the library wants.
lxw_error SetExcelCell(lxw_worksheet* ws, int row, int col, std::string_view text, std::string& buffer)
{
    if (text.empty())
        return LXW_NO_ERROR;
    buffer.assign(text);
    return worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), buffer.c_str(), nullptr);
}

}  // namespace

ExportResult exportToXlsx(const ExportSource& source, const Progress& progress, const std::string& folder)
{
    const std::vector<SheetLayout> sheets = sheetLayouts(source);
    ProgressSteps steps(progress, progressMaximum(sheets));

    const QString dir = folder.empty() ? QDir::tempPath() : QString::fromStdString(folder);
    // A new file of our own under a name nobody can guess: nothing another
    // user prepared in a shared folder gets written or opened.
    QTemporaryFile reserve(dir + "/korsel-XXXXXX.xlsx");
    reserve.setAutoRemove(false);
    if (!reserve.open())
        return ExportResult::fail(ExportFailure::Workbook, kWorkbookError,
                                  reserve.errorString().toStdString());
    const QString path = reserve.fileName();
    reserve.close();
    const std::string pathUtf8 = path.toStdString();

    const auto fail = [&](ExportFailure f, const char* text, std::string detail) {
        QFile::remove(path);
        return ExportResult::fail(f, text, std::move(detail));
    };

    Workbook book;
    if (const auto failed = OpenExcel(book, pathUtf8))
        return fail(ExportFailure::Workbook, kWorkbookError, *failed);

    int base = 0;
    for (const SheetLayout& sheet : sheets) {
        lxw_worksheet* ws = book.sheets[size_t(sheet.channel - 1)];
        std::string text;
        for (const SheetCell& cell : sheet.cells) {
            steps.reach(base + cell.tableRow);  // rows before this one are done
            const lxw_error err = SetExcelCell(ws, cell.row, cell.col, cell.text, text);
            if (err != LXW_NO_ERROR)
                return fail(ExportFailure::Cell, kCellError, lxw_strerror(err));
        }
        base += sheet.tableRows;
        steps.reach(base);
    }

    // The file itself is made here: zipped from the library's temporary
    // files into the reserved name.
    const lxw_error err = book.close();
    if (err != LXW_NO_ERROR)
        return fail(ExportFailure::Workbook, kWorkbookError, lxw_strerror(err));
    return ExportResult::success(pathUtf8);
}

}  // namespace korsel
