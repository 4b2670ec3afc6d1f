#pragma once
// What the benchmarks share besides the test fixture (ports_folder.h): the
// clock, the resident memory and a summary of a series of figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The process's resident memory in kB (-1 where it cannot be read).
inline long rssKb()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Mean, median, minimum and maximum of a series of figures; the median.
inline double printStats(const char* what, const char* unit, std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    std::printf("%-44s n=%-4zu mean %9.3f  median %9.3f  min %9.3f  max %9.3f %s\n", what, v.size(), mean,
                median, v.front(), v.back(), unit);
    return median;
}

// One row of the benchmark table: scripts/bench.sh collects these lines from
// every benchmark and prints them together, each beside its goal.
inline void reportFigure(const char* name, double value, const char* unit, const char* goal, bool met)
{
    std::printf("FIGURE\t%s\t%.3f %s\t%s\t%s\n", name, value, unit, goal, met ? "met" : "MISSED");
    std::fflush(stdout);
}
