#include "textfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "cp1251.h"
#include "posixio.h"
#include "writeerror.h"

namespace korsel {

namespace {

void addLine(std::string& out, std::string_view line)
{
    out += line;
    out += "\r\n";
}

// Rows whose number cell is empty (slots without a record) are left out.
void addGrid(std::string& out, const GridTable& grid)
{
    for (int r = 0; r < grid.rowCount(); ++r) {
        if (grid.cell(0, r).empty())
            continue;
        for (int c = 0; c < grid.colCount(); ++c) {
            out += grid.cell(c, r);
            out += '\t';
        }
        out += "\r\n";
    }
}

}  // namespace

std::string archiveText(const ExportSource& source)
{
    std::string utf8;
    utf8.reserve(size_t(source.dataGrid(1).rowCount()) * 80 + 4096);
    addLine(utf8, source.identity);
    addLine(utf8, source.serialLine());
    addLine(utf8, source.commentLine());
    addLine(utf8, "");
    addLine(utf8, "Канал 1: настройки");
    addGrid(utf8, source.settingsGrid(1));
    addLine(utf8, "");
    addLine(utf8, "Канал 1: данные");
    addGrid(utf8, source.dataGrid(1));
    addLine(utf8, "");
    if (source.hasChannel2()) {
        addLine(utf8, "Канал 2: настройки");
        addGrid(utf8, source.settingsGrid(2));
        addLine(utf8, "");
        addLine(utf8, "Канал 2: данные");
        addGrid(utf8, source.dataGrid(2));
    }
    return zl::cp1251::fromUtf8(utf8);
}

ExportResult saveArchiveText(const ExportSource& source, const std::string& path)
{
    const std::string bytes = archiveText(source);
    const auto failed = [&](int err) {
        return ExportResult::fail(ExportFailure::File, "Не удалось записать файл \"" + path + "\".",
                                  zl::writeErrorText(err));
    };
    // A link is kept: the file it names is the one replaced.
    std::filesystem::path target = path;
    struct stat link {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::error_code ec;
        target = std::filesystem::weakly_canonical(path, ec);
        if (ec)
            return failed(ec.value());
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // The rename needs only the folder's permission: a file that may not be
    // written stays (with no write bit at all, for root too).
    if (exists && S_ISREG(old.st_mode) &&
        ((old.st_mode & 0222) == 0 || (::access(target.c_str(), W_OK) != 0 && errno == EACCES)))
        return failed(EACCES);

    // The temporary file sits beside the target, so the rename is atomic
    // and a failed write leaves the old file as it was.
    std::string temporary = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return failed(errno);
    mode_t mode = 0;
    if (exists) {
        mode = old.st_mode & 07777;
    } else {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    // A short write on a full disk or past the file-size limit shows here;
    // a delayed one at the latest in fsync or close.
    bool ok = zl::writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return failed(err);
    }
    return ExportResult::success(path);
}

std::string withTxtSuffix(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (nameStart == fileName.size())
        return fileName;  // a folder, not a file name
    // A dot that starts the name (".hidden") is no extension; "name." has one
    // given, an empty one, and keeps it.
    const size_t dot = fileName.find_last_of('.');
    if (dot != std::string::npos && dot > nameStart)
        return fileName;
    return fileName + ".txt";
}

}  // namespace korsel
