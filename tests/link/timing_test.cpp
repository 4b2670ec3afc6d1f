// The waits a test may lengthen in the real programs through the
// environment: only well-formed values count, and no wait gets shorter.
#include <gtest/gtest.h>

#include <cstdlib>

#include "timing.h"

namespace {

TEST(TestReplyWait, OnlyDigitsWithinTheBoundLengthenTheReplyWaitsAndNothingShortensThem)
{
    const zl::Timing d;
    const struct Case {
        const char* value;  // nullptr: no variable
        int32_t replyMs, graphSecondMs, viewerReplyMs, viewerTextWriteMs;
    } cases[] = {
        {nullptr, 1900, 800, 200, 500},
        {"", 1900, 800, 200, 500},
        {"15000", 15000, 15000, 15000, 15000},
        {"600", 1900, 800, 600, 600},
        {"1", 1900, 800, 200, 500},
        {"0", 1900, 800, 200, 500},
        {"600000", 600000, 600000, 600000, 600000},
        {"600001", 1900, 800, 200, 500},
        {"99999999999999999999", 1900, 800, 200, 500},
        {"-15000", 1900, 800, 200, 500},
        {"+15000", 1900, 800, 200, 500},
        {" 15000", 1900, 800, 200, 500},
        {"15000 ", 1900, 800, 200, 500},
        {"15e3", 1900, 800, 200, 500},
        {"0x3A98", 1900, 800, 200, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        const zl::Timing t = zl::withTestReplyWait(d, c.value);
        EXPECT_EQ(t.replyMs, c.replyMs);
        EXPECT_EQ(t.graphSecondMs, c.graphSecondMs);
        EXPECT_EQ(t.viewerReplyMs, c.viewerReplyMs);
        EXPECT_EQ(t.viewerTextWriteMs, c.viewerTextWriteMs);
        EXPECT_EQ(t.erasePauseMs, d.erasePauseMs) << "the erase pause is no reply wait";
    }
}

TEST(TestReplyWait, TheProgramsReadItFromTheEnvironment)
{
    ASSERT_EQ(::setenv(zl::kTestReplyWaitVariable, "7000", 1), 0);
    EXPECT_EQ(zl::programTiming().viewerReplyMs, 7000);
    ASSERT_EQ(::unsetenv(zl::kTestReplyWaitVariable), 0);
    EXPECT_EQ(zl::programTiming().viewerReplyMs, 200);
}

}  // namespace
