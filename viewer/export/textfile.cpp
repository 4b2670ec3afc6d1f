#include "textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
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

// The path at the end of a chain of symbolic links (which may name nothing).
// Nullopt with errno set when a link cannot be read or the links go round in
// a circle.
std::optional<std::string> followLinks(std::string path)
{
    namespace fs = std::filesystem;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)))
            return path;  // a file, nothing, or what cannot be looked at: the checks say
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            errno = ec.value();
            return std::nullopt;
        }
        // A relative link is relative to the folder the link sits in.
        path = next.is_absolute() ? next.string() : (fs::path(path).parent_path() / next).string();
    }
    errno = ELOOP;
    return std::nullopt;
}

// What stands at the path the file is renamed to: only a regular file,
// nothing, or a link that leads nowhere may be replaced; a device, a FIFO, a
// socket or a folder is refused, since the rename would put our file in the
// place of that node.
struct Standing {
    bool exists = false;    // a file to replace (its mode is kept)
    bool deadLink = false;  // a link that leads nowhere, replaced itself
    struct stat st {};
    std::string refused;  // the reason in Russian; empty when a save may go on
};

Standing lookAt(const std::string& target)
{
    Standing s;
    if (::lstat(target.c_str(), &s.st) != 0) {
        if (errno != ENOENT)  // a missing folder shows when the file is made
            s.refused = zl::writeErrorText(errno);
        return s;
    }
    if (S_ISLNK(s.st.st_mode)) {
        struct stat behind {};
        if (::stat(target.c_str(), &behind) != 0 && (errno == ENOENT || errno == ENOTDIR))
            s.deadLink = true;
        else  // a link that leads somewhere was followed before: one put here since
            s.refused = zl::notRegularFileText(s.st.st_mode);
        return s;
    }
    s.exists = true;
    if (!S_ISREG(s.st.st_mode))
        s.refused = zl::notRegularFileText(s.st.st_mode);
    return s;
}

struct Target {
    std::string path;  // past every link
    Standing standing;
    std::string refused;
};

Target resolve(const std::string& path)
{
    Target t;
    const std::optional<std::string> target = followLinks(path);
    if (!target) {
        t.refused = zl::writeErrorText(errno);
        return t;
    }
    t.path = *target;
    t.standing = lookAt(t.path);
    // A link that leads nowhere is replaced by the file itself, as it always
    // was: nothing is made at a place the user did not choose and was not
    // asked about.
    if (t.path != path && !t.standing.exists && t.standing.refused.empty()) {
        t.path = path;
        t.standing = lookAt(t.path);
    }
    t.refused = t.standing.refused;
    const struct stat& st = t.standing.st;
    // The rename needs only the folder's permission: a file that may not be
    // written stays (with no write bit at all, for root too).
    if (t.refused.empty() && t.standing.exists &&
        ((st.st_mode & 0222) == 0 || (::access(t.path.c_str(), W_OK) != 0 && errno == EACCES)))
        t.refused = zl::writeErrorText(EACCES);
    return t;
}

constexpr const char* kAppeared = "файл с этим именем появился во время записи";

// Moves the written temporary file to the target. What stands there is
// looked at again just before, so that a node put there since the first look
// stays. Only what the first look found is replaced: a file there (the save
// dialog asked the user about it) or a link that leads nowhere. A name that
// was free is taken only while it still is: a file that appeared meanwhile
// was never the user's to give up.
std::string moveInto(const std::string& temporary, const std::string& target, const Standing& first)
{
    const Standing now = lookAt(target);
    if (!now.refused.empty())
        return now.refused;
    if (!first.exists && !(first.deadLink && now.deadLink)) {
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return {};
        const int err = errno;
        if (err == EEXIST) {
            const Standing later = lookAt(target);
            return later.refused.empty() ? kAppeared : later.refused;
        }
        if (err != EINVAL && err != ENOSYS)
            return zl::writeErrorText(err);
        // No such rename on this file system: the second look must do.
        if (now.exists || now.deadLink)
            return kAppeared;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return zl::writeErrorText(errno);
    return {};
}

ExportResult fileFailure(const std::string& path, std::string reason)
{
    return ExportResult::fail(ExportFailure::File, "Не удалось записать файл \"" + path + "\".",
                              std::move(reason));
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

ExportResult checkTextTarget(const std::string& path)
{
    const Target target = resolve(path);
    return target.refused.empty() ? ExportResult::success(path) : fileFailure(path, target.refused);
}

ExportResult saveArchiveText(const ExportSource& source, const std::string& path,
                             const std::function<void()>& beforeMove)
{
    // A link is kept: the file it names is the one replaced, and only when
    // that is a regular file.
    const Target target = resolve(path);
    if (!target.refused.empty())
        return fileFailure(path, target.refused);
    const std::string bytes = archiveText(source);

    // The temporary file sits beside the target, so the rename is atomic
    // and a failed write leaves the old file as it was.
    std::string temporary = target.path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return fileFailure(path, zl::writeErrorText(errno));
    mode_t mode = 0;
    if (target.standing.exists) {
        mode = target.standing.st.st_mode & 07777;
    } else {
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    // A short write on a full disk or past the file-size limit shows here;
    // a delayed one at the latest in fsync or close.
    bool ok = zl::writeAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    std::string reason = ok ? std::string() : zl::writeErrorText(errno);
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = zl::writeErrorText(errno);
    }
    if (ok) {
        if (beforeMove)
            beforeMove();
        reason = moveInto(temporary, target.path, target.standing);
        ok = reason.empty();
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return fileFailure(path, reason);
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
