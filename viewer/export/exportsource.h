#pragma once
// What the text file and both spreadsheet exports read: the window's head
// texts, the channel count and the four grids. The grids are borrowed: they
// must outlive every export that reads them.
#include <array>
#include <string>

#include "gridtable.h"

namespace korsel {

struct ExportSource {
    std::string identity;                                        // status bar panel 1
    std::string serialCaption = "Серийный номер:";               // lbSerial
    int serial = 0;                                              // speSerial
    std::string commentCaption = "Место установки регулятора:";  // lbComment
    std::string comment;                                         // edComment
    int channelCount = 1;  // channel 2 is written only when this is exactly 2

    // StringGrid1..StringGrid4: data 1, settings 1, data 2, settings 2.
    // A null grid reads as an empty one.
    std::array<const GridTable*, 4> grids{};

    // The grid StringGrid<n>, n from 1 to 4.
    const GridTable& grid(int n) const;
    // channel 1 or 2
    const GridTable& settingsGrid(int channel) const { return grid(channel == 2 ? 4 : 2); }
    const GridTable& dataGrid(int channel) const { return grid(channel == 2 ? 3 : 1); }
    bool hasChannel2() const { return channelCount == 2; }

    // "<lbSerial> <speSerial>" and "<lbComment> <edComment>".
    std::string serialLine() const;
    std::string commentLine() const;
};

}  // namespace korsel
