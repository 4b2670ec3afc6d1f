#pragma once
// The archive as a text file: head lines, then per channel its settings and
// its data, one line per grid row whose number cell is filled, every cell
// followed by a tab, code page 1251, CR LF after every line.
#include <functional>
#include <string>

#include "exportresult.h"
#include "exportsource.h"

namespace korsel {

// The file's bytes.
std::string archiveText(const ExportSource& source);

// Writes the file through a temporary beside it, so a failed write leaves an
// existing file as it was. Only a regular file or a new one is written: a
// device, a FIFO, a socket or a folder at the path (also behind a link) is
// refused and left as it is. A link to a regular file stays and that file is
// replaced; a link that leads nowhere is replaced by the new file. The
// failure is ExportFailure::File with a text naming the file and the reason
// in Russian as its detail. A name that was free when the save began is
// taken only while it still is: a file that appears there meanwhile stays.
// beforeMove, when given, runs once the bytes are written, just before they
// take the name (tests make a file appear there).
ExportResult saveArchiveText(const ExportSource& source, const std::string& path,
                             const std::function<void()>& beforeMove = {});

// The failure saveArchiveText would end in at once because of what stands at
// the path; ok() when a save may be tried.
ExportResult checkTextTarget(const std::string& path);

// The save dialog's default extension: ".txt" added to a name without one.
std::string withTxtSuffix(const std::string& fileName);

}  // namespace korsel
