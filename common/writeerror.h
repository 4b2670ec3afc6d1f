#pragma once
// Why a file could not be written or read, in the words of the programs'
// users: one short Russian reason per errno, for every box that reports a
// failed save or load (settings, the archive text file, statistics). Plain C++.
#include <string>

#include <sys/types.h>

namespace zl {

// UTF-8. An errno without a reason of its own is named by its number.
std::string writeErrorText(int err);

// UTF-8. Why a file could not be read: the causes a read shares with a
// write are named as writeErrorText names them.
std::string readErrorText(int err);

// UTF-8. What stands at a path instead of a regular file, from the type
// bits of its st_mode: a folder, a device, a named pipe, a socket.
std::string notRegularFileText(mode_t mode);

}  // namespace zl
