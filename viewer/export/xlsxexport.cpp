#include "xlsxexport.h"

#include <QDir>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <xlsxwriter.h>

#include "progresssteps.h"
#include "sheetlayout.h"
#include "writeerror.h"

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

// Makes the new workbook at `path` with both sheets; false when it cannot
// (the library says why only on its error output).
bool OpenExcel(Workbook& book, const std::string& path)
{
    book.wb = workbook_new(path.c_str());
    if (!book.wb)
        return false;
    for (size_t i = 0; i < kSheetNames.size(); ++i) {
        book.sheets[i] = workbook_add_worksheet(book.wb, kSheetNames[i]);
        if (!book.sheets[i])
            return false;
    }
    return true;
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

// The reason under a box, in the users' words: what the library's error
// means where it names something they can act on, nothing otherwise (its own
// texts are English).
std::string reasonOf(lxw_error err)
{
    switch (err) {
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED: return "в ячейке больше 32767 знаков";
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return "недостаточно памяти";
    default: return {};
    }
}

// Making the file can fail on the disk: the library leaves errno set for
// the file operations it reports. Only a cause of writing is taken from it,
// never a stale number of some other call.
std::string reasonOfClose(lxw_error err, int savedErrno)
{
    switch (err) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        switch (savedErrno) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EROFS:
        case EACCES:
        case EPERM:
        case ENOENT:
        case EIO: return zl::writeErrorText(savedErrno);
        default: return {};
        }
    default: return reasonOf(err);
    }
}

}  // namespace

ExportResult exportToXlsx(const ExportSource& source, const Progress& progress, const std::string& folder)
{
    const std::vector<SheetLayout> sheets = sheetLayouts(source);
    ProgressSteps steps(progress, progressMaximum(sheets));

    const std::string dir = folder.empty() ? QDir::tempPath().toStdString() : folder;
    // A new file of our own under a name nobody can guess: nothing another
    // user prepared in a shared folder gets written or opened.
    std::string path = dir + "/korsel-XXXXXX.xlsx";
    const int fd = ::mkostemps(path.data(), int(std::strlen(".xlsx")), O_CLOEXEC);
    if (fd < 0)
        return ExportResult::fail(ExportFailure::Workbook, kWorkbookError, zl::writeErrorText(errno));
    ::close(fd);

    const auto fail = [&](ExportFailure f, const char* text, std::string reason) {
        ::unlink(path.c_str());
        return ExportResult::fail(f, text, std::move(reason));
    };

    Workbook book;
    if (!OpenExcel(book, path))
        return fail(ExportFailure::Workbook, kWorkbookError, {});

    int base = 0;
    for (const SheetLayout& sheet : sheets) {
        lxw_worksheet* ws = book.sheets[size_t(sheet.channel - 1)];
        std::string text;
        for (const SheetCell& cell : sheet.cells) {
            steps.reach(base + cell.tableRow);  // rows before this one are done
            const lxw_error err = SetExcelCell(ws, cell.row, cell.col, cell.text, text);
            if (err != LXW_NO_ERROR)
                return fail(ExportFailure::Cell, kCellError, reasonOf(err));
        }
        base += sheet.tableRows;
        steps.reach(base);
    }

    // The file itself is made here: zipped from the library's temporary
    // files into the reserved name.
    errno = 0;
    const lxw_error err = book.close();
    const int savedErrno = errno;
    if (err != LXW_NO_ERROR)
        return fail(ExportFailure::Workbook, kWorkbookError, reasonOfClose(err, savedErrno));
    return ExportResult::success(path);
}

}  // namespace korsel
