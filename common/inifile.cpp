#include "inifile.h"

#include "posixio.h"
#include "writeerror.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "codecs.h"
#include "cp1251.h"

namespace zl {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr const char* kNotAFile = "на месте файла настроек находится не обычный файл";
constexpr const char* kTooLarge = "файл настроек слишком велик";

std::string_view trim(std::string_view s)
{
    const char* ws = " \t";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return {};
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// fileName is a name from the file, already turned into UTF-8.
bool sameName(const std::string& fileName, std::string_view name)
{
    const QString a = QString::fromStdString(fileName);
    const QString b = QString::fromUtf8(trim(name).data(), qsizetype(trim(name).size()));
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isBlank(const std::string& raw) { return trim(raw).empty(); }

bool isComment(std::string_view t) { return !t.empty() && (t[0] == ';' || t[0] == '#'); }

// "[name]" -> name; nullopt for any other line.
std::optional<std::string_view> sectionName(const std::string& raw)
{
    const std::string_view t = trim(raw);
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    const size_t close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return t.substr(1, close - 1);
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The file at the end of a chain of symbolic links. A dangling link gives the
// path it names, so that saving creates the file there. Nullopt with errno set
// when a link cannot be read or the chain goes round in a circle.
std::optional<std::string> followLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n < 0)
            return std::nullopt;
        if (size_t(n) == sizeof buf) {
            errno = ENAMETOOLONG;
            return std::nullopt;
        }
        std::string target(buf, size_t(n));
        // A relative link is relative to the folder the link sits in.
        if (target.empty() || target[0] != '/') {
            const size_t slash = path.rfind('/');
            if (slash != std::string::npos)
                target = path.substr(0, slash + 1) + target;
        }
        path = std::move(target);
    }
    errno = ELOOP;
    return std::nullopt;
}

std::string errorText(int err) { return writeErrorText(err); }

std::string unreadable(int err) { return "файл настроек не удалось прочитать (" + readErrorText(err) + ")"; }

}  // namespace

IniFile::IniFile(std::string path, const Reader& read) : path_(std::move(path))
{
    // Only a regular file of a sane size is read: a FIFO would block the
    // start for good, a link to a device would read without end. Anything
    // else found there is neither read nor ever written over.
    // Look first, so that opening cannot disturb a device (a serial line
    // drops its modem lines on open); then check what was really opened.
    struct stat st {};
    bool notRegular = false;
    const int fd = openRegularFile(path_.c_str(), O_RDONLY, st, notRegular);
    if (fd < 0) {
        // Nothing there (a link that leads nowhere, a folder that is not
        // there): the defaults, saved as a new file where that can be done.
        // Anything else found there is refused and never written over: a
        // file that could not be read would lose the user's settings to our
        // defaults.
        if (notRegular)
            refused_ = S_ISDIR(st.st_mode) ? errorText(EISDIR) : std::string(kNotAFile);
        else if (errno != ENOENT && errno != ENOTDIR)
            refused_ = unreadable(errno);
        return;
    }
    std::string data;
    if (st.st_size > kMaxSize) {
        refused_ = kTooLarge;
    } else {
        char buf[4096];
        for (;;) {
            const ssize_t n = read ? read(fd, buf, sizeof buf) : ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {  // half a file is no settings file either
                refused_ = unreadable(errno);
                break;
            }
            if (n == 0)
                break;
            data.append(buf, size_t(n));
            if (data.size() > size_t(kMaxSize)) {  // grew while being read
                refused_ = kTooLarge;
                break;
            }
        }
    }
    ::close(fd);
    if (!refused_.empty())
        return;

    size_t pos = 0;
    if (std::string_view(data).starts_with(kBom)) {
        utf8_ = true;
        pos = kBom.size();
    }
    // LF, CR LF and a lone CR all end a line; each line keeps its own.
    static const char* const endings[] = {"\n", "\r\n", "\r"};
    size_t seen[3] = {};
    while (pos < data.size()) {
        const size_t end = data.find_first_of("\r\n", pos);
        Line line;
        if (end == std::string::npos) {
            line.raw = data.substr(pos);
            pos = data.size();
        } else {
            line.raw = data.substr(pos, end - pos);
            const int kind = data[end] == '\n' ? 0 : (end + 1 < data.size() && data[end + 1] == '\n') ? 1 : 2;
            ++seen[kind];
            line.eol = endings[kind];
            pos = end + line.eol.size();
        }
        lines_.push_back(std::move(line));
    }
    // New lines follow the file's own convention (a file from Windows keeps
    // CR LF); in a mixed file, the ending most lines have.
    newline_ = endings[std::max_element(std::begin(seen), std::end(seen)) - std::begin(seen)];
}

std::string IniFile::toProgram(std::string_view bytes) const
{
    return utf8_ ? std::string(bytes) : cp1251::toUtf8(bytes);
}

std::string IniFile::toFile(std::string_view text) const
{
    return utf8_ ? std::string(text) : cp1251::fromUtf8(text);
}

IniFile::Located IniFile::locate(std::string_view section, std::string_view key) const
{
    Located at;
    bool inside = false;
    for (int i = 0; i < int(lines_.size()); ++i) {
        const std::string& raw = lines_[size_t(i)].raw;
        if (auto name = sectionName(raw)) {
            if (inside)
                break;  // the first section of that name is the one used
            if (sameName(toProgram(trim(*name)), section)) {
                inside = true;
                at.section = i;
                at.end = i + 1;
            }
            continue;
        }
        if (!inside)
            continue;
        if (!isBlank(raw))
            at.end = i + 1;
        const std::string_view t = trim(raw);
        if (isComment(t) || at.key >= 0)
            continue;
        const size_t eq = t.find('=');
        if (eq != std::string_view::npos && sameName(toProgram(trim(t.substr(0, eq))), key))
            at.key = i;
    }
    return at;
}

std::optional<std::string> IniFile::ReadValue(std::string_view section, std::string_view key) const
{
    const Located at = locate(section, key);
    if (at.key < 0)
        return std::nullopt;
    const std::string& raw = lines_[size_t(at.key)].raw;
    const std::string_view value = trim(std::string_view(raw).substr(raw.find('=') + 1));
    return toProgram(value);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    if (auto v = ReadValue(section, key))
        return *v;
    return std::string(def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    const auto v = ReadValue(section, key);
    if (!v)
        return def;
    return parseInt(*v).value_or(def);
}

std::optional<int> IniFile::parseInt(std::string_view text)
{
    const Number<int64_t> v = zl::parseInt(text, INT_MIN, INT_MAX, kLibraryInt);
    return v ? std::optional<int>(int(v.value)) : std::nullopt;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string v = toFile(value);
    const Located at = locate(section, key);
    if (at.key >= 0) {
        // Keep the key as the file spells it, and any blanks before the '='.
        std::string& raw = lines_[size_t(at.key)].raw;
        raw = raw.substr(0, raw.find('=') + 1) + v;
        return;
    }
    Line line{toFile(key) + "=" + v, newline_};
    if (at.section >= 0) {
        // A last line without an ending gets one, since ours follows it.
        Line& before = lines_[size_t(at.end - 1)];
        if (before.eol.empty())
            before.eol = newline_;
        lines_.insert(lines_.begin() + at.end, std::move(line));
        return;
    }
    if (!lines_.empty()) {
        if (lines_.back().eol.empty())
            lines_.back().eol = newline_;
        if (!isBlank(lines_.back().raw))
            lines_.push_back(Line{"", newline_});
    }
    lines_.push_back(Line{"[" + toFile(section) + "]", newline_});
    lines_.push_back(std::move(line));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

bool IniFile::UpdateFile()
{
    error_.clear();
    if (!refused_.empty()) {
        error_ = refused_;
        return false;
    }
    // Settings kept elsewhere and linked in: rewrite the file the link names,
    // or the rename would put a plain file in place of the link.
    const std::optional<std::string> target = followLinks(path_);
    if (!target) {
        error_ = errorText(errno);
        return false;
    }
    struct stat st {};
    const bool exists = ::stat(target->c_str(), &st) == 0;
    // Whatever took the file's place since it was read (a FIFO, a device)
    // is no settings file: it stays as it is.
    if (exists && !S_ISREG(st.st_mode)) {
        error_ = S_ISDIR(st.st_mode) ? errorText(EISDIR) : kNotAFile;
        return false;
    }
    // The rename needs only the folder's permission, so check the file's
    // ourselves. Root passes access(), but a file with no write bit at all
    // was still meant to stay as it is.
    if (exists && S_ISREG(st.st_mode) &&
        ((st.st_mode & 0222) == 0 || (::access(target->c_str(), W_OK) != 0 && errno == EACCES))) {
        error_ = "файл только для чтения";
        return false;
    }

    std::string data = utf8_ ? std::string(kBom) : std::string();
    for (const Line& l : lines_)
        data += l.raw + l.eol;
    // The next start reads no more than kMaxSize bytes: a larger file would
    // be refused there and never saved again. The old one stays instead.
    if (data.size() > size_t(kMaxSize)) {
        error_ = kTooLarge;
        return false;
    }

    // The temporary file sits beside the target, so the rename stays on one
    // file system and is atomic.
    std::string tmpl = *target + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        error_ = errorText(errno);
        return false;
    }
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
        // The new file is ours: give it back to whoever owned the old one
        // (root saving a user's file), or at least to its group. Before
        // fchmod, since a change of owner clears the set-id bits.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            if (::fchown(fd, st.st_uid, st.st_gid) != 0)
                (void)!::fchown(fd, uid_t(-1), st.st_gid);
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = writeAll(fd, data) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmpl.c_str(), target->c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmpl.c_str());
        error_ = errorText(err);
        return false;
    }
    // Make the rename itself durable.
    const int dfd = ::open(folderOf(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace zl
