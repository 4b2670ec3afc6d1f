#pragma once
// Why a file could not be written, in the words of the programs' users: one
// short Russian reason per errno, for every box that reports a failed save
// (settings, the archive text file, statistics). Plain C++.
#include <string>

namespace zl {

// UTF-8. An errno without a reason of its own is named by its number.
std::string writeErrorText(int err);

// UTF-8. Something other than a regular file stands at the path (a device,
// a FIFO, a socket, also behind a link): it is never written over.
std::string notRegularFileText();

}  // namespace zl
