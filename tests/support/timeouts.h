#pragma once
// Reply waits for tests that meet lost or late replies. On a loaded machine
// a prompt reply through the pseudo-terminal has been seen to take 0.7 s,
// and a program to look at its line that much after its wait ran out; so a
// wait that must take a prompt reply is long, a wait meant to run out is
// short, and a late reply is late by seconds, far more than either stall.
// A test that cannot tell the two apart ahead of an attempt uses the steady
// wait.
#include <cstdint>

#include "timing.h"

namespace zltest {

constexpr int32_t kShortReplyMs = 100;    // meant to run out
constexpr int32_t kSteadyReplyMs = 4000;  // one wait for both
constexpr int32_t kLongReplyMs = 15000;   // must take a prompt reply
constexpr int32_t kLateMs = 30 * kShortReplyMs;
static_assert(4 * kLateMs < kLongReplyMs);
// How long a test waits on another program: to start, to ask something, to
// end. Met at once when all goes well; a crowded run under ASan takes
// seconds to start a Qt program.
constexpr int kProgramWaitMs = 60000;

// Every reply wait of both links at `ms`. The erase pause is kept: tests of
// the erase watch it through the link's sleep.
inline zl::Timing replyWaits(int32_t ms)
{
    zl::Timing t;
    t.replyMs = ms;
    t.graphSecondMs = ms;
    t.viewerReplyMs = ms;
    t.viewerTextWriteMs = ms;
    return t;
}

}  // namespace zltest
