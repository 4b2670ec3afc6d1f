#pragma once
// The line speeds a port can be set to, with their termios codes: the one
// list for the frame library, the simulator and the zlsim program.
#include <cstdint>
#include <optional>

#include <termios.h>

namespace zlframe {

struct BaudRate {
    int32_t baud;
    speed_t code;
};

inline constexpr BaudRate kBaudRates[] = {
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
};

// The termios code of a speed in baud; nullopt for a speed not in the list.
constexpr std::optional<speed_t> baudCode(int32_t baud)
{
    for (const auto& r : kBaudRates)
        if (r.baud == baud)
            return r.code;
    return std::nullopt;
}

constexpr bool isSupportedBaud(int32_t baud) { return baudCode(baud).has_value(); }

}  // namespace zlframe
