#pragma once
// Time-outs for tests that wait on replies: short, so that each lost reply
// costs little, yet many times what a prompt reply takes on a busy machine;
// a reply meant to miss its wait is late by a clear multiple of it.
#include <cstdint>

#include "timing.h"

namespace zltest {

constexpr int32_t kShortReplyMs = 100;
constexpr int32_t kLateMs = 10 * kShortReplyMs;

// Every reply wait of both links at kShortReplyMs. The erase pause is kept:
// tests of the erase watch it through the link's sleep.
inline zl::Timing shortTiming()
{
    zl::Timing t;
    t.replyMs = kShortReplyMs;
    t.graphSecondMs = kShortReplyMs;
    t.viewerReplyMs = kShortReplyMs;
    t.viewerTextWriteMs = kShortReplyMs;
    return t;
}

}  // namespace zltest
