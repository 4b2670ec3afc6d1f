// The search for the controller through the real frame library, with
// simulated controllers and other devices on the ports of a test folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "cp1251.h"
#include "discovery.h"
#include "link.h"
#include "ports_folder.h"
#include "processes.h"
#include "zlframe.h"
#include "sim_requests.h"
#include "timeouts.h"

namespace {

using Tweak = std::function<void(zlsim::SimOptions&)>;

// The viewer's wait for the identity reply.
constexpr int32_t kShortWaitMs = 200;
// Takes a prompt reply on a crowded machine.
constexpr int32_t kPromptWaitMs = zltest::kLongReplyMs;
// Seconds past the short wait; two of them in a row still end well within
// the prompt one.
constexpr int32_t kLateMs = zltest::kLateMs;
static_assert(3 * kLateMs < kPromptWaitMs);

std::string cp(const std::string& utf8) { return zl::cp1251::fromUtf8(utf8); }

void foreign(zlsim::SimOptions& o) { o.identity = "Теплосчётчик ТС-7 v2.0"; }
void oneChannel(zlsim::SimOptions& o) { o.channels = 1; }

const std::vector<int> kIdentityOnly{zl::code(zl::Cmd::InfoRd)};

using zltest::commands;

// Holds a port the way another program would.
class HeldPort {
public:
    explicit HeldPort(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
        EXPECT_GE(fd_, 0) << path;
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~HeldPort() { ::close(fd_); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

private:
    int fd_;
};

class Discovery : public ::testing::Test {
protected:
    // Nothing of the library's is open: the search left no port behind.
    static bool libraryPortOpen() { return SetModeCOM(3, 0) != 0; }

    zltest::PortsFolder ports;
    zl::Link link;
};

TEST_F(Discovery, StoredPortIsTheOnlyOneTriedWhenItAnswers)
{
    zlsim::Simulator& other = ports.addSim(2);
    ports.addSim(3, oneChannel);

    const zl::Discovery d = zl::discover(link, 3, kPromptWaitMs);
    EXPECT_EQ(d.port, 3);
    EXPECT_EQ(d.channels, 1);
    EXPECT_EQ(d.info, cp(zlsim::defaultIdentity(1)));
    EXPECT_TRUE(d.problems.empty());
    EXPECT_TRUE(other.requests().empty());

    // Found and left open for the requests that follow.
    EXPECT_EQ(link.ActivePort, 3);
    uint16_t serial = 0;
    EXPECT_TRUE(link.ZL_Serial_Rd(serial));
    EXPECT_EQ(serial, 1234);
}

TEST_F(Discovery, SearchRunsFromCom1AndAsksEveryOtherDeviceOnce)
{
    // At the link's address and speed only: the devices hear nothing else.
    const auto at = [](void (*tweak)(zlsim::SimOptions&)) {
        return [tweak](zlsim::SimOptions& o) {
            o.address = 44;
            o.speed = 9600;
            if (tweak)
                tweak(o);
        };
    };
    for (int com = 1; com <= 6; ++com)
        ports.addSim(com, at(foreign));
    zlsim::Simulator& ctl = ports.addSim(7, at(nullptr));
    link.DevAddr = 44;
    link.ComSpeed = 9600;

    const zl::Discovery d = zl::discover(link, 0, kPromptWaitMs);
    EXPECT_EQ(d.port, 7);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(d.info, cp(zlsim::defaultIdentity(2)));
    EXPECT_TRUE(d.problems.empty());
    EXPECT_EQ(link.ActivePort, 7);
    EXPECT_EQ(commands(ctl), kIdentityOnly);
    for (int com = 1; com <= 6; ++com) {
        SCOPED_TRACE(com);
        const auto reqs = ports.sim(com).requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].addr, 44);
        EXPECT_EQ(reqs[0].cmd, zl::code(zl::Cmd::InfoRd));
        // Given back: another program could take it now.
        EXPECT_NE(AccessCOM(zl::portName(com).c_str()), 0);
    }
}

TEST_F(Discovery, AnotherDeviceOnTheStoredPortIsLeftForTheSearch)
{
    zlsim::Simulator& stranger = ports.addSim(5, foreign);
    ports.addSim(2);

    const zl::Discovery d = zl::discover(link, 5, kPromptWaitMs);
    EXPECT_EQ(d.port, 2);
    EXPECT_EQ(d.channels, 2);
    EXPECT_EQ(link.ActivePort, 2);
    EXPECT_EQ(commands(stranger), kIdentityOnly);
    EXPECT_NE(AccessCOM("COM5"), 0) << "the rejected port was closed";
}

TEST_F(Discovery, NoControllerLeavesNoPortOpen)
{
    ports.addSim(1, foreign);
    zlsim::Simulator& silent = ports.addSim(2);
    silent.setFaults(zlsim::Faults{.silent = true});
    zlsim::Simulator& late = ports.addSim(3);
    late.setFaults(zlsim::Faults{.delayMs = kLateMs});
    zlsim::Simulator& slow = ports.addSim(4, [](zlsim::SimOptions& o) { o.speed = 9600; });
    zlsim::Simulator& elsewhere = ports.addSim(5, [](zlsim::SimOptions& o) { o.address = 9; });
    // A port the link held before the search is given up too.
    ASSERT_TRUE(link.PortOpen(1, link.ComSpeed));

    for (int32_t first : {0, -1, 300}) {
        SCOPED_TRACE(first);
        const zl::Discovery d = zl::discover(link, first, kShortWaitMs);
        EXPECT_EQ(d.port, 0);
        EXPECT_EQ(d.channels, 0);
        EXPECT_EQ(d.info, "");
        EXPECT_TRUE(d.problems.empty()) << d.problems.front();
        EXPECT_EQ(link.ActivePort, 0);
        EXPECT_FALSE(libraryPortOpen());
    }
    EXPECT_EQ(silent.requestCount(zl::Cmd::InfoRd), 3u);
    // The late simulator takes each request only after its last late reply.
    EXPECT_TRUE(zltest::waitFor([&] { return late.requestCount(zl::Cmd::InfoRd) == 3u; }, 10 * kLateMs));
    EXPECT_TRUE(slow.requests().empty()) << "heard only garbage at the wrong speed";
    EXPECT_EQ(elsewhere.requests().size(), 3u);
}

TEST_F(Discovery, ALateIdentityIsTakenOnlyWithTheLongerWait)
{
    zlsim::Simulator& ctl = ports.addSim(1);
    ctl.setFaults(zlsim::Faults{.delayMs = kLateMs});
    // The second request waits for the first's late reply, then its own.
    EXPECT_EQ(zl::discover(link, 1, kShortWaitMs).port, 0);
    EXPECT_EQ(zl::discover(link, 1, kPromptWaitMs).port, 1);
}

TEST_F(Discovery, ChannelCountComesFromTheIdentity)
{
    zlsim::Simulator& sim = ports.addSim(1);
    struct Case {
        const char* identity;  // UTF-8
        int32_t port;
        int channels;
    };
    const Case cases[] = {
        {"Тавс ЗL-41-2К v1.07", 1, 2},
        {"Тавс ЗL-41 v1.07", 1, 1},
        {"Регулятор Тавс ЗL-41 исп. -2К", 1, 2},
        {"Тавс ЗL-41-2K v1.07", 1, 1},  // Latin K
        {"Тавс ZL-41-2К v1.07", 0, 0},  // Latin Z
        {"Тавс 3L-41-2К v1.07", 0, 0},  // digit 3
        {"тавс ЗL-41 v1.07", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identity);
        sim.withState([&](zlsim::ControllerState& s) { s.identity = cp(c.identity); });
        const zl::Discovery d = zl::discover(link, 1, kPromptWaitMs);
        EXPECT_EQ(d.port, c.port);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.info, c.port ? cp(c.identity) : "");
    }
}

TEST_F(Discovery, AnUnsupportedSpeedIsNamedOnce)
{
    zlsim::Simulator& a = ports.addSim(1);
    zlsim::Simulator& b = ports.addSim(2);
    struct Case {
        int32_t speed;
        const char* problem;
    };
    const Case cases[] = {
        {12345, "Скорость обмена 12345 не поддерживается"},
        {-115200, "Скорость обмена -115200 не поддерживается"},
        {0, "Скорость обмена 0 не поддерживается"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        link.ComSpeed = c.speed;
        const zl::Discovery d = zl::discover(link, 2, kPromptWaitMs);
        EXPECT_EQ(d.port, 0);
        EXPECT_EQ(d.problems, std::vector<std::string>{c.problem});
        EXPECT_EQ(link.ActivePort, 0);
    }
    EXPECT_TRUE(a.requests().empty());
    EXPECT_TRUE(b.requests().empty());

    link.ComSpeed = 115200;
    EXPECT_EQ(zl::discover(link, 2, kPromptWaitMs).port, 2);
}

TEST_F(Discovery, PortsHeldByAnotherProgramAreNamedOnceEach)
{
    zlsim::Simulator& held = ports.addSim(2);
    ports.addSim(4);
    HeldPort two(ports.portPath(2));
    HeldPort four(ports.portPath(4));

    // COM2 is tried twice, as the stored port and in the search.
    const zl::Discovery d = zl::discover(link, 2, kPromptWaitMs);
    EXPECT_EQ(d.port, 0);
    EXPECT_EQ(d.problems, (std::vector<std::string>{"COM2: Порт занят другой программой",
                                                    "COM4: Порт занят другой программой"}));
    EXPECT_TRUE(held.requests().empty());
    EXPECT_FALSE(libraryPortOpen());
}

TEST_F(Discovery, WorksOnALinkWithTheViewersBuffers)
{
    ports.addSim(6, oneChannel);
    zl::LinkCore small(37, 41);
    small.DevAddr = 1;
    // The wait must take a prompt reply: long, whatever the viewer's own.
    const zl::Discovery d = zl::discover(small, 0, zltest::kLongReplyMs);
    EXPECT_EQ(d.port, 6);
    EXPECT_EQ(d.channels, 1);
    EXPECT_EQ(small.ActivePort, 6);
    EXPECT_EQ(d.info, cp(zlsim::defaultIdentity(1)));
}

}  // namespace
