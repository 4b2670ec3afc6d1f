// How long the simulated controller takes to make its archive memory (the
// whole image, at every start of a simulator and every test's controller);
// the goal is well under 50 ms. Also a whole read through the pty, block by
// block as the viewer reads it, for an idea of the wire side.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_common.h"
#include "controller_state.h"
#include "linkcore.h"
#include "ports_folder.h"

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    for (int channels : {1, 2}) {
        zlsim::ControllerState s(channels, 1, "", "", 1);
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            s.buildArchive(static_cast<uint32_t>(i + 1));
            times.push_back(msSince(t0));
        }
        printStats(channels == 1 ? "archive image, one channel" : "archive image, two channels", "ms", times);
    }

    zltest::PortsFolder ports;
    ports.addSim(1);
    zl::LinkCore link(37, 41);
    if (!link.PortOpen(1, 115200))
        return 1;
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        for (uint32_t offset = 0; offset < zl::kArchiveSize; offset += zl::kArchiveBlockSize) {
            const uint8_t req[] = {static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8),
                                   static_cast<uint8_t>(offset >> 16), 0, zl::kArchiveBlockSize};
            std::copy(std::begin(req), std::end(req), link.TxBuf.begin());
            if (!link.exchange(zl::Cmd::ArcRd, 5, 200))
                return 1;
        }
        times.push_back(msSince(t0));
    }
    link.ClosePort();
    printStats("whole archive read over the pty (8448 blocks)", "ms", times);
    return 0;
}
