#pragma once
// The exports' progress: the range first, then the position as rows are done.
#include "exportresult.h"

namespace korsel {

class ProgressSteps {
public:
    ProgressSteps(const Progress& progress, int maximum) : progress_(progress), maximum_(maximum)
    {
        if (progress_)
            progress_(0, maximum_);
    }

    // Moves to position, once, if that is further on.
    void reach(int position)
    {
        if (position <= position_)
            return;
        position_ = position;
        if (progress_)
            progress_(position_, maximum_);
    }

    int position() const { return position_; }

private:
    const Progress& progress_;
    int maximum_;
    int position_ = 0;
};

}  // namespace korsel
