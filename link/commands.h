#pragma once
// The controller's command codes, shared by the programs' links and the
// simulator. The code is the frame's command byte.
#include <array>
#include <cstdint>

namespace zl {

enum class Cmd : uint8_t {
    InfoRd = 3,   // identity text
    AddrWr = 4,   // network address (viewer only)
    AddrRd = 5,   // network address (viewer only)
    StateRd = 6,  // live state of a channel
    SerialRd = 7,
    SerialWr = 8,    // viewer only
    CommentRd = 9,   // installation text
    CommentWr = 10,  // viewer only
    ClockRd = 11,
    ClockWr = 12,
    ReleRdKf = 13,
    ReleWrKf = 14,
    HolidaysRd = 15,
    HolidaysWr = 16,
    UstavkaRd = 17,  // one day of the week schedule
    UstavkaWr = 18,
    GrafRd = 19,  // part of the return-water graph
    GrafWr = 20,
    PasswordWr = 22,
    TsRd = 23,  // one temperature sensor
    TsWr = 24,
    ChannelRdKf = 25,
    ChannelWrKf = 26,
    ReleControl = 27,  // relay by hand
    ChControl = 28,    // valve by hand
    ArcErase = 29,
    ArcRd = 30,  // one archive block (viewer only)
};

constexpr uint8_t code(Cmd c) { return static_cast<uint8_t>(c); }

// The two bytes every address write (AddrWr) carries before the new address,
// first byte first; a controller refuses an address write without them. The
// viewer may be set to another code; this is the one both sides start from.
constexpr std::array<uint8_t, 2> kAddrWriteGuardDefault{0xA5, 0x5A};

}  // namespace zl
