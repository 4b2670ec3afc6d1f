#pragma once
// Where the spreadsheet exports put things, one sheet per channel: the three
// head lines in A1..A3, the settings grid from row 4 (columns A..P), one row
// left empty, then the data grid (columns A..N). Both exports write exactly
// these cells.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exportsource.h"

namespace korsel {

inline constexpr std::array<const char*, 2> kSheetNames = {"Канал 1", "Канал 2"};

struct SheetCell {
    int row;                // from 0: sheet row 1 is 0
    int col;                // from 0: column A is 0
    std::string_view text;  // "" leaves the cell empty
    // Which table row this cell copies, counted over the settings table and
    // then the data table; -1 for the head lines. The exports step their
    // progress once per table row.
    int tableRow;
};

struct SheetLayout {
    int channel = 1;
    std::string name;
    int tableRows = 0;  // settings rows + data rows
    // Head lines, then both tables, row by row, every grid cell included.
    std::vector<SheetCell> cells;
    // The composed head texts the head cells point into (the other texts
    // point into the source's grids).
    std::unique_ptr<const std::array<std::string, 3>> head;
};

// The sheets whose cells are written: channel 1 always, channel 2 when the
// source has two channels. The layouts borrow the source's grids.
std::vector<SheetLayout> sheetLayouts(const ExportSource& source);

// The sum of tableRows: the exports' progress range.
int progressMaximum(const std::vector<SheetLayout>& sheets);

}  // namespace korsel
