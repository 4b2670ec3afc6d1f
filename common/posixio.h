#pragma once
// Whole writes to a file descriptor, for the files that must never be left
// with half a line: settings and statistics; and an open that takes only a
// regular file.
#include <string_view>

#include <sys/stat.h>

namespace zl {

// Writes every byte, going on after a short write or a signal; false on an
// error (errno says which).
bool writeAll(int fd, std::string_view bytes);

// Opens `path` (open(2) flags; with O_CREAT a new file is made with `mode`)
// only where a regular file stands or, with O_CREAT, nothing. What stands
// there is looked at before the open, since opening a FIFO waits for good
// and opening a device acts on it; the open itself never waits, and the
// descriptor is checked again and returned blocking, with its `st`. -1 on
// failure: with `notRegular` set when something else stands there (`st`
// says what), with errno otherwise.
int openRegularFile(const char* path, int flags, struct stat& st, bool& notRegular, mode_t mode = 0666);

}  // namespace zl
