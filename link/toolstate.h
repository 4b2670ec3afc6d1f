#pragma once
// What the tool last learnt from the controller, shared by the live table,
// the pages and the statistics log.
#include <array>
#include <cstdint>
#include <string>

#include "records.h"

namespace zl {

struct ToolState {
    std::array<TChannelState, 2> ChState{};  // last good state read per channel
    TClock ClockNow{};                       // last good clock read
    std::array<int8_t, 2> AlarmCursor{};     // alarm text rotation per channel, 0..7
    uint16_t SerialNumber = 0;
    std::string InfoStr;       // identity text, CP1251 bytes
    std::string CommentStr;    // installation text, CP1251 bytes
    int8_t ChannelCount = 0;   // 1 or 2 with a controller, 0 without
    int32_t StatInterval = 0;  // minutes; 0 or less: no statistics
    int32_t IniPort = 0;       // COM port kept in the INI file
};

}  // namespace zl
