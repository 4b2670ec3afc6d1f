#pragma once
// Every wait of both programs' links, in milliseconds, in one place. The
// programs keep the defaults; tests shorten them, so that a lost reply costs
// little and a late one can be late by a clear multiple of the wait.
#include <cstdint>

namespace zl {

struct Timing {
    int32_t replyMs = 1900;           // the tool: every reply but the two below
    int32_t graphSecondMs = 800;      // the tool: the graph write's second reply
    int32_t erasePauseMs = 10000;     // the tool: between the erase's frame and its reply
    int32_t viewerReplyMs = 200;      // the viewer: every reply but the text write's
    int32_t viewerTextWriteMs = 500;  // the viewer: the installation text write
};

}  // namespace zl
