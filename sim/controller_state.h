#pragma once
// The simulated controller's state model. Writes change it, reads report it,
// and tick() moves the live values along as time passes.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
};

class ControllerState {
public:
    ControllerState(int channels, uint16_t serial, std::string identityCp1251,
                    std::string installationCp1251, uint32_t seed);

    int channels;
    uint8_t address;
    uint16_t serial;
    std::string identity;      // CP1251 bytes
    std::string installation;  // CP1251 bytes
    uint16_t password = 0;
    zl::TClock clock;          // running clock, advanced by tick()
    zl::THolidays holidays{};
    zl::TSensors sensors{};
    std::array<ChannelModel, 2> ch{};
    bool frozen = false;       // tests: stop the live values moving

    // Advances the clock and the live values by `ms` of controller time.
    void tick(int64_t ms);

    // Answers one request; nullopt means the controller stays silent (an
    // unknown command). A rejected write answers one non-zero byte.
    std::optional<std::vector<uint8_t>> handle(uint8_t cmd, const std::vector<uint8_t>& data);

private:
    uint32_t rng_;
    int64_t msAcc_ = 0;
};

std::string defaultIdentity(int channels);  // UTF-8

}  // namespace zlsim
