#pragma once
// An INI file held in memory, written back in one go. Names compare without
// regard to case; the file is CP1251 on disk (UTF-8 when it opens with a
// byte-order mark) and UTF-8 in the program. Writing keeps every untouched
// line byte for byte and replaces the file atomically, so a crash never
// leaves half a settings file behind.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace zl {

class IniFile {
public:
    // Larger files are no settings file of ours (a real one is a few hundred
    // bytes).
    static constexpr long long kMaxSize = 1 << 20;

    // How the file's bytes are read: read(2) unless a test puts a failing
    // read in its place.
    using Reader = std::function<ssize_t(int fd, void* buf, size_t count)>;

    // Reads the file if it exists; a missing file (nothing at the path, or
    // no such folder) is empty and saved anew. Only a regular file of at
    // most kMaxSize bytes is read, without ever blocking; anything else there
    // (a FIFO, a device, a folder, a huge file), and a file that cannot be
    // opened or read whole (no permission, an I/O error, too many open
    // files), starts empty too, and UpdateFile() then refuses to touch it.
    explicit IniFile(std::string path, const Reader& read = {});

    const std::string& fileName() const { return path_; }

    std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // A value that is no integer, or does not fit, gives def.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);

    // Rewrites the file: a temporary file beside it, flushed, then renamed
    // over it. A symbolic link stays: the file it names is rewritten. A file
    // without write permission is refused, and so is content larger than
    // kMaxSize, so that every file written is read at the next start. False
    // on failure (lastError() says why); the old file stays.
    bool UpdateFile();
    const std::string& lastError() const { return error_; }

    // Integer text as the settings accept it: blanks around, optional sign,
    // decimal digits or hex after "$" / "0x".
    static std::optional<int> parseInt(std::string_view text);

private:
    struct Line {
        std::string raw;  // the file's bytes without the line ending
        std::string eol;  // "\n", "\r\n", "\r" or "" for a last line without one
    };
    struct Located {
        int section = -1;  // line of the section header, -1 if absent
        int key = -1;      // line of the key, -1 if absent
        int end = -1;      // after the section's last non-blank line
    };
    Located locate(std::string_view section, std::string_view key) const;
    std::string toProgram(std::string_view bytes) const;
    std::string toFile(std::string_view text) const;

    std::string path_;
    bool utf8_ = false;  // the file opens with a byte-order mark, kept on write
    std::vector<Line> lines_;
    std::string newline_ = "\n";
    std::string error_;
    std::string refused_;  // why the file found at the start is never written
};

}  // namespace zl
