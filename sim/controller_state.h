#pragma once
// The simulated controller's state model. Writes change it, reads report it,
// and tick() moves the live values along as time passes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "records.h"

namespace zlsim {

constexpr int kDays = 9;  // 0 all days, 1..7 Monday..Sunday, 8 holiday

struct ChannelModel {
    zl::TChannelState state;
    zl::TChannelKf kf;
    zl::TReleKf rele;
    std::array<zl::TDaySchedule, kDays> week{};
    zl::TRetGraf graf;
    bool manualValve = false;
    bool manualRele = false;
    uint8_t lastValveAction = 0;
    uint32_t archiveErases = 0;
    int valvePos = 500;   // per mille: 0 closed .. 1000 fully open
    int8_t valveDir = 0;  // +1 opening, -1 closing, 0 standing
};

constexpr int kValveMax = 1000;
constexpr int kValveStrokeSeconds = 60;  // closed to open

class ControllerState {
public:
    // `seed` moves the live values, `archiveSeed` the archive's (archive_image.h).
    ControllerState(int channels, uint16_t serial, std::string identityCp1251, std::string installationCp1251,
                    uint32_t seed, uint32_t archiveSeed = 1);

    int channels;
    uint8_t address;
    uint16_t serial;
    std::string identity;      // CP1251 bytes
    std::string installation;  // CP1251 bytes
    uint16_t password = 0;
    std::array<uint8_t, 2> addrGuard = zl::kAddrWriteGuardDefault;  // of the address write
    zl::TClock clock;                                               // running clock, advanced by tick()
    zl::THolidays holidays{};
    zl::TSensors sensors{};
    std::array<ChannelModel, 2> ch{};
    bool frozen = false;        // tests: stop the live values moving (the clock runs on)
    bool clockStopped = false;  // tests: stop the clock (the live values move on unless frozen)
    // The archive memory, zl::kArchiveSize bytes, laid out as archive_image.h
    // tells. Samples are not added as time passes.
    std::vector<uint8_t> archive;

    // Makes the archive afresh from the channels' settings as they stand.
    void buildArchive(uint32_t seed);
    // Every byte of the channel's area (data and settings records) to 0xFF.
    void eraseArchive(int channel);

    // Advances the clock and the live values by `ms` of controller time.
    void tick(int64_t ms);

    // Answers one request (cmd is the frame's command byte, a zl::Cmd code);
    // nullopt means the controller stays silent (an unknown command). A
    // rejected write answers one non-zero byte.
    std::optional<std::vector<uint8_t>> handle(uint8_t cmd, const std::vector<uint8_t>& data);

private:
    // Smooth values behind the int16 fields; a field changed from outside
    // (a test, a write) is taken over on the next step.
    struct Live {
        double dir = 0, ret = 0, vozd = 0;
        int16_t seenDir = 0, seenRet = 0, seenVozd = 0;
        int alarmLeft = 0;  // seconds the current alarm still lasts
        int cycleLeft = 0;  // seconds to the regulator's next decision
        int pulseLeft = 0;  // seconds the current drive pulse still runs
        int8_t pulseDir = 0;
    };

    void stepSecond();
    void stepClock();
    void stepChannel(int c);
    void setPoints(int c);
    uint8_t autoRele(int c) const;
    const zl::TUstavka& pointNow(int c) const;
    void refreshSensors();
    void syncLive(int c);
    double rnd();  // 0..1

    uint32_t rng_;
    int64_t msAcc_ = 0;
    std::array<Live, 2> live_{};
    double tout_ = -50, toutOffset_ = 0;
    int16_t seenOut_ = -50;
};

std::string defaultIdentity(int channels);  // UTF-8

// The week schedule's point in force at a minute of the day.
const zl::TUstavka& schedulePoint(const zl::TDaySchedule& day, int minuteOfDay);
// The relay as the channel's automatic rule sets it for these values.
uint8_t releRule(const ChannelModel& m, int16_t tdir, int16_t tret, int16_t tout, const zl::TUstavka& point);

}  // namespace zlsim
