#pragma once
// What a simulated controller was asked, in the shapes tests compare: the
// commands in order, the requests of one command, or their data alone.
#include <cstdint>
#include <vector>

#include "simulator.h"

namespace zltest {

// The command of every request, in order.
inline std::vector<int> commands(const zlsim::Simulator& sim)
{
    std::vector<int> out;
    for (const auto& r : sim.requests())
        out.push_back(r.cmd);
    return out;
}

// Every request of command `cmd`, in order.
inline std::vector<zlsim::LoggedRequest> requestsOf(const zlsim::Simulator& sim, int cmd)
{
    std::vector<zlsim::LoggedRequest> out;
    for (auto& r : sim.requests())
        if (r.cmd == cmd)
            out.push_back(std::move(r));
    return out;
}

// The data of every request of command `cmd`, in order.
inline std::vector<std::vector<uint8_t>> sent(const zlsim::Simulator& sim, int cmd)
{
    std::vector<std::vector<uint8_t>> out;
    for (auto& r : sim.requests())
        if (r.cmd == cmd)
            out.push_back(std::move(r.data));
    return out;
}

}  // namespace zltest
