#pragma once
// One long job of the window at a time. The archive read and the exports let
// events through while they run, and a second job started from there would
// change the grids, the link or the progress bar under the first. So while
// one runs, the buttons that would start another are off and the handlers
// refuse; all comes back however the job ends.
#include <QPointer>

#include <functional>
#include <vector>

class QPushButton;

namespace korsel {

enum class Job { None, Read, Export };

class Busy {
public:
    // Sets `current` to `job` and switches `off` the buttons given; at the end
    // `current` is as before, and `idle` runs when no job is left.
    Busy(Job& current, Job job, const std::vector<QPushButton*>& off, std::function<void()> idle);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Job& current_;
    Job previous_;
    std::function<void()> idle_;
    std::vector<QPointer<QPushButton>> switchedOff_;
};

}  // namespace korsel
