#pragma once
// Whole writes to a file descriptor, for the files that must never be left
// with half a line: settings and statistics.
#include <string_view>

namespace zl {

// Writes every byte, going on after a short write or a signal; false on an
// error (errno says which).
bool writeAll(int fd, std::string_view bytes);

}  // namespace zl
