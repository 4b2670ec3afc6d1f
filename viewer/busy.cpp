#include "busy.h"

#include <QPushButton>

namespace korsel {

Busy::Busy(Job& current, Job job, const std::vector<QPushButton*>& off, std::function<void()> idle)
    : current_(current), previous_(current), idle_(std::move(idle))
{
    current = job;
    // Only what this job switched off comes on again at its end.
    for (QPushButton* b : off)
        if (b->isEnabled()) {
            b->setEnabled(false);
            switchedOff_.emplace_back(b);
        }
}

Busy::~Busy()
{
    for (const auto& b : switchedOff_)
        if (b)
            b->setEnabled(true);
    current_ = previous_;
    if (current_ == Job::None && idle_)
        idle_();
}

}  // namespace korsel
