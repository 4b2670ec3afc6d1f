#include "timing.h"

#include <algorithm>
#include <cstdlib>

namespace zl {

Timing withTestReplyWait(Timing t, const char* value)
{
    if (value == nullptr || *value == '\0')
        return t;
    int64_t ms = 0;
    for (const char* p = value; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return t;
        ms = ms * 10 + (*p - '0');
        if (ms > kMaxTestReplyWaitMs)
            return t;
    }
    if (ms < 1)
        return t;
    const auto wait = static_cast<int32_t>(ms);
    for (int32_t* w : {&t.replyMs, &t.graphSecondMs, &t.viewerReplyMs, &t.viewerTextWriteMs})
        *w = std::max(*w, wait);
    return t;
}

Timing programTiming() { return withTestReplyWait(Timing{}, std::getenv(kTestReplyWaitVariable)); }

}  // namespace zl
