#pragma once
// The Excel export as an .xlsx workbook of its own: sheets "Канал 1" and
// "Канал 2" (the second empty for a one-channel controller), every cell a
// string, never a formula. The file gets a new random name; opening it is
// the caller's business.
#include <string>

#include "exportresult.h"
#include "exportsource.h"

namespace korsel {

// Writes the workbook into folder (the system's temporary folder when empty)
// and returns its path. Failures: ExportFailure::Workbook (kWorkbookError)
// when the file cannot be made, ExportFailure::Cell (kCellError) for the
// first cell that cannot be written; no file is left behind either way.
ExportResult exportToXlsx(const ExportSource& source, const Progress& progress = {},
                          const std::string& folder = {});

}  // namespace korsel
