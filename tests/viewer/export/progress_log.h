#pragma once
// Records what an export tells its progress bar.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "exportresult.h"

namespace zltest {

struct ProgressLog {
    std::vector<std::pair<int, int>> calls;  // position, maximum

    korsel::Progress callback()
    {
        return [this](int position, int maximum) { calls.emplace_back(position, maximum); };
    }

    // The range set first, the position only moving on, and at the end of
    // the range when done.
    void expectRanFullRange(int maximum) const
    {
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), std::make_pair(0, maximum));
        EXPECT_EQ(calls.back(), std::make_pair(maximum, maximum));
        for (size_t i = 1; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].second, maximum);
            EXPECT_GT(calls[i].first, calls[i - 1].first) << "call " << i;
        }
    }
};

}  // namespace zltest
