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

// Tests that start the programs themselves on a crowded machine need reply
// waits longer than its stalls. kTestReplyWaitVariable holds a wait in
// milliseconds, digits only, 1 to kMaxTestReplyWaitMs; every reply wait
// shorter than it becomes that long. Any other value, or none, changes
// nothing, and no wait gets shorter; the erase pause is no reply wait.
constexpr const char* kTestReplyWaitVariable = "ZL_TEST_REPLY_WAIT_MS";
constexpr int32_t kMaxTestReplyWaitMs = 600000;

Timing withTestReplyWait(Timing t, const char* value);

// The defaults, lengthened by kTestReplyWaitVariable when the environment
// has it; read once, at the program's start.
Timing programTiming();

}  // namespace zl
