#pragma once
// The archive's records as grid rows: each record becomes one row of text
// cells, a slot without its marker an empty row, and a whole archive image
// becomes the four grids (data and settings of channel 1, then channel 2).
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "gridtable.h"
#include "records.h"

namespace korsel {

// One decimal with a comma whatever the locale; unlike TempToStr, -3000 is
// a number like any other ("-300,0").
std::string TenthsToStr(int value);

// Cells 0..13 of data row `row` (1-based, shown in column 0).
void ShowDataRecord(GridTable& grid, int row, const zl::TArchiveRecord& rec);
// Cells 0..15 of settings row `row` (1..4).
void ShowSettingsRecord(GridTable& grid, int row, const zl::TArchiveSettings& rec);

// StringGrid1..StringGrid4: data 1, settings 1, data 2, settings 2.
using ArchiveTables = std::array<GridTable*, 4>;

// The column titles into row 0 of each grid.
void writeArchiveTitles(const ArchiveTables& grids);

// A whole archive image (zl::kArchiveSize bytes, else std::invalid_argument)
// into the grids of the channels the controller has: each data grid gets
// RecordCount + 1 rows, each settings grid its rows 1..4; the grids of a
// channel it does not have are left alone.
void decodeArchive(std::span<const uint8_t> image, int channelCount, const ArchiveTables& grids);

}  // namespace korsel
