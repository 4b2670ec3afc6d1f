#pragma once
// What a channel's sheet must hold, worked out from the grids on its own:
// the head lines in A1..A3, settings row r in sheet row 4 + r, one empty
// row, data row r below it, grid column c in sheet column c + 1. Only cells
// with text: an empty text leaves its cell empty. (row, column) from 0.
#include <map>
#include <string>
#include <utility>

#include "exportsource.h"

namespace zltest {

using SheetTexts = std::map<std::pair<int, int>, std::string>;

inline SheetTexts expectedSheet(const korsel::ExportSource& s, int channel)
{
    SheetTexts t;
    t[{0, 0}] = s.identity + (channel == 1 ? " - Канал 1" : " - Канал 2");
    t[{1, 0}] = s.serialCaption + " " + std::to_string(s.serial);
    t[{2, 0}] = s.commentCaption + " " + s.comment;
    const korsel::GridTable& settings = s.grid(channel == 1 ? 2 : 4);
    const korsel::GridTable& data = s.grid(channel == 1 ? 1 : 3);
    const auto put = [&](const korsel::GridTable& g, int firstRow) {
        for (int r = 0; r < g.rowCount(); ++r)
            for (int c = 0; c < g.colCount(); ++c)
                if (!g.cell(c, r).empty())
                    t[{firstRow + r, c}] = g.cell(c, r);
    };
    put(settings, 3);
    put(data, 4 + settings.rowCount());
    return t;
}

}  // namespace zltest
