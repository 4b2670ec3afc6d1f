// How long the search for the controller takes when there is none: with no
// ports at all (an empty ports folder) and with this machine's real serial
// ports. It must stay well under a second when nothing answers because
// nothing can be opened.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_common.h"
#include "discovery.h"
#include "link.h"
#include "port_names.h"
#include "ports_folder.h"

namespace {

double run(const char* label, int runs)
{
    zl::Link link;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const zl::Discovery d = zl::discover(link, 0, link.timing.replyMs);
        const double ms = msSince(t0);
        times.push_back(ms);
        std::printf("  run %2d: %9.3f ms%s\n", i + 1, ms, d.port ? " (a controller answered)" : "");
        for (const auto& line : d.problems)
            std::printf("          %s\n", line.c_str());
    }
    link.ClosePort();
    return printStats((std::string(label) + ": search COM1..19").c_str(), "ms", times);
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    {
        zltest::PortsFolder ports;
        const double ms = run("empty ports folder", runs);
        // Nothing to open must cost next to nothing: the window waits on it.
        reportFigure("discovery, no ports (median)", ms, "ms", "< 10 ms", ms < 10);
    }

    // Every real port that opens and stays silent costs one reply time-out
    // (1.9 s); say which ones there are.
    unsetenv("ZL_PORTS_DIR");
    const auto present = zlframe::listPorts();
    std::printf("serial ports on this machine: %zu\n", present.size());
    for (const auto& p : present)
        std::printf("  COM%d = %s\n", p.number, p.path.c_str());
    if (argc > 2 && std::string(argv[2]) == "--no-real-ports")
        return 0;
    run("this machine's /dev", std::min(runs, 3));
    return 0;
}
