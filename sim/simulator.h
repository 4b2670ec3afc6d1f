#pragma once
// The controller simulator: plays the controller on a pseudo-terminal and
// publishes it as $portsDir/COMn. Runs on a thread of its own, in a test
// process or in the zlsim program. Like a real port's last close, it lifts the
// exclusive flag a program leaves behind when it dies holding the port.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "controller_state.h"
#include "frame_codec.h"

namespace zlsim {

struct SimOptions {
    std::string portsDir;  // where COMn is published (symlink to the pty)
    int comNumber = 1;
    uint8_t address = 1;
    int channels = 2;  // 1 or 2
    uint16_t serial = 1234;
    std::string installation;  // UTF-8; sent in CP1251
    std::string identity;      // UTF-8; empty = built from `channels`
    int32_t speed = 115200;
    bool pacing = false;       // each byte takes its wire time at `speed`
    uint32_t seed = 1;         // for the live state's movement
    uint32_t archiveSeed = 1;  // for the archive's values (archive_image.h)
    std::array<uint8_t, 2> addrGuard = zl::kAddrWriteGuardDefault;  // address write's guard code
    std::string requestLog;  // a file: one line per request received; empty = none
};

// Faults apply to every reply until changed; `skip` replies first come
// normally, then `count` > 0 limits the fault to that many replies, after
// which the simulator answers normally again. Requests that get no reply
// anyway (another address, an unknown command) count for neither; with
// `command` set, neither do the replies to other commands, which go out
// unspoilt.
struct Faults {
    bool silent = false;  // no reply
    int delayMs = 0;      // reply late by this much
    bool badCrc = false;
    int noiseBytes = 0;           // random bytes before the reply
    bool foreignAddress = false;  // reply from address + 1
    int lengthDelta = 0;          // reply data cut (<0) or padded (>0)
    int count = 0;
    int skip = 0;
    int command = -1;  // only replies to this command code; -1: every reply

    bool any() const
    {
        return silent || delayMs > 0 || badCrc || noiseBytes > 0 || foreignAddress || lengthDelta != 0;
    }
};

struct LoggedRequest {
    uint8_t addr;
    uint8_t cmd;
    std::vector<uint8_t> data;
};

class Simulator {
public:
    explicit Simulator(SimOptions opts);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pty, publishes the port and starts the worker thread.
    bool start(std::string* error = nullptr);
    void stop();

    std::string slavePath() const;
    std::string publishedPath() const;

    void setFaults(const Faults& f);
    void clearFaults() { setFaults(Faults{}); }

    // Runs on the simulator's thread, under its lock, for each request to
    // its address that it answers, before the faults spoil the reply: a test
    // arms a fault at a chosen request (by what is asked, not by when). It
    // must not call back into the simulator. Empty removes it.
    using RequestHook = std::function<void(const LoggedRequest& request, Faults& faults)>;
    void setRequestHook(RequestHook hook);

    // Runs f on the controller's state under the simulator's lock.
    void withState(const std::function<void(ControllerState&)>& f);

    // Requests seen, in order, addressed to anyone; past kMaxLoggedRequests
    // the older half goes.
    static constexpr size_t kMaxLoggedRequests = 200000;
    std::vector<LoggedRequest> requests() const;
    size_t requestCount(uint8_t cmd) const;
    size_t requestCount(zl::Cmd cmd) const { return requestCount(zl::code(cmd)); }
    void clearRequests();

    const SimOptions& options() const { return opts_; }

private:
    struct Impl;
    SimOptions opts_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zlsim
