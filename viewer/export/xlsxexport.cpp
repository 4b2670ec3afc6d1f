#include "xlsxexport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include "progresssteps.h"
#include "sheetlayout.h"

namespace korsel {

namespace {

// Owns the workbook until it is closed; one that never gets there is freed
// without writing anything.
struct Workbook {
    lxw_workbook* wb = nullptr;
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
        return ExportResult::fail(ExportFailure::Workbook, kWorkbookError, reserve.errorString().toStdString());
    const QString path = reserve.fileName();
    reserve.close();
    const std::string pathUtf8 = path.toStdString();

    const auto fail = [&](ExportFailure f, const char* text, std::string detail) {
        QFile::remove(path);
        return ExportResult::fail(f, text, std::move(detail));
    };

    Workbook book;
    book.wb = workbook_new(pathUtf8.c_str());
    if (!book.wb)
        return fail(ExportFailure::Workbook, kWorkbookError, "workbook_new");
    lxw_worksheet* worksheets[2] = {};
    for (size_t i = 0; i < kSheetNames.size(); ++i) {
        worksheets[i] = workbook_add_worksheet(book.wb, kSheetNames[i]);
        if (!worksheets[i])
            return fail(ExportFailure::Workbook, kWorkbookError, "workbook_add_worksheet");
    }

    int base = 0;
    for (const SheetLayout& sheet : sheets) {
        lxw_worksheet* ws = worksheets[sheet.channel - 1];
        std::string text;  // the library wants terminated strings
        for (const SheetCell& cell : sheet.cells) {
            steps.reach(base + cell.tableRow);  // rows before this one are done
            if (cell.text.empty())
                continue;  // an empty text leaves the cell empty
            text.assign(cell.text);
            const lxw_error err =
                worksheet_write_string(ws, lxw_row_t(cell.row), lxw_col_t(cell.col), text.c_str(), nullptr);
            if (err != LXW_NO_ERROR)
                return fail(ExportFailure::Cell, kCellError, lxw_strerror(err));
        }
        base += sheet.tableRows;
        steps.reach(base);
    }

    const lxw_error err = book.close();
    if (err != LXW_NO_ERROR) {
        const bool makingFile = err == LXW_ERROR_CREATING_XLSX_FILE || err == LXW_ERROR_CREATING_TMPFILE;
        return fail(makingFile ? ExportFailure::Workbook : ExportFailure::Cell,
                    makingFile ? kWorkbookError : kCellError, lxw_strerror(err));
    }
    return ExportResult::success(pathUtf8);
}

}  // namespace korsel
