#pragma once
// The simulated controller's archive memory: a whole image of
// zl::kArchiveSize bytes, made afresh from a seed, with every kind of slot a
// reader meets: records in time order, a ring that has wrapped, erased slots
// (0xFF), a record cut short before its marker, a damaged marker and missing
// sensor values. The plan below says where each lies; the seed only moves
// the measured values.
#include <array>
#include <cstdint>
#include <vector>

#include "controller_state.h"
#include "records.h"

namespace zlsim {

// Where the image puts what in one channel's area. Slots are data-record
// indexes 0..records-1 of the area. Time runs from `oldest` to `newest`:
// in a wrapped ring from `oldest` to the area's last slot and on from slot 0.
// The erased run follows the newest record (the ring erases a whole 4 KiB
// sector ahead of itself); every other slot holds a sample.
struct ArchivePlan {
    uint32_t records = 0;  // RecordCount
    bool wrapped = false;
    uint32_t oldest = 0;      // slot of the oldest sample
    uint32_t newest = 0;      // slot of the newest sample
    uint32_t samples = 0;     // slots holding a sample, torn and damaged ones included
    uint32_t erasedFrom = 0;  // erased run: every byte 0xFF
    uint32_t erasedCount = 0;
    uint32_t torn = 0;             // a sample whose marker was never written (FF FF FF FF)
    uint32_t badMarker = 0;        // a sample whose marker reads 33 12 00 01
    uint32_t tp2MissingFrom = 0;   // Tp2 reads zl::kMissing from here ...
    uint32_t tp2MissingCount = 0;  // ... for this many slots (a broken sensor)
    uint32_t tdirMissing = 0;      // TDir reads zl::kMissing here (one bad reading)
};

// The plan of channel `channel` (0-based) of a controller with `channels`.
// Channel 1 is a wrapped ring; channel 2 of a two-channel controller is
// filled from slot 0 and erased after its newest sample.
ArchivePlan archivePlan(int channel, int channels);

// The newest sample of every channel is stamped 15.01.24 09:00:00, a Monday;
// older ones lie one archive period (ArcPeriod x 10 s) apart.
constexpr zl::TClock kArchiveNewest{0x00, 0x00, 0x09, 1, 0x15, 0x01, 0x24};

// Settings record j (0..3) of a channel is stamped (4 - j) x 12 h - j x 7 min
// before the newest sample, holds the channel's coefficient set with Kp
// raised by 2 x (3 - j), and Mode 0 in record 0 (before the channel was
// switched on); record 3 is the coefficient set as it stands.

// Fills `image` (resized to zl::kArchiveSize) for the controller's channels,
// from their coefficient sets, schedules and graphs. The same seed gives the
// same bytes.
void makeArchive(std::vector<uint8_t>& image, int channels, const std::array<ChannelModel, 2>& ch,
                 uint32_t seed);

}  // namespace zlsim
