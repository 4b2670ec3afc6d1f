#pragma once
// Waiting on other programs in tests: a condition polled until a deadline,
// and whether a process has installed its own handler for a signal or
// ignores it.
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace zltest {

// Polls `done` every 20 ms for up to `ms`; `between` runs between polls
// (an event loop to pump, say). False at the deadline.
inline bool waitFor(const std::function<bool()>& done, int ms, const std::function<void()>& between = {})
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        if (between)
            between();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether process `pid` catches `sig` itself (SigCgt in /proc): once it does,
// a signal sent to it is handled, not fatal.
inline bool catchesSignal(pid_t pid, int sig)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    }
    return false;
}

// Whether process `pid` ignores `sig` (SigIgn in /proc).
inline bool ignoresSignal(pid_t pid, int sig)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
    }
    return false;
}

}  // namespace zltest
