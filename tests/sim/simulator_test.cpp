// The simulator over its pseudo-terminal, at byte level: the test opens the
// published port with plain open()/write()/read().
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "frame_codec.h"
#include "ports_folder.h"
#include "simulator.h"
#include "timeouts.h"

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
using SteadyClock = std::chrono::steady_clock;
using zlsim::Faults;
using zlsim::Simulator;

namespace {

// Long enough for a prompt reply on a crowded machine; met at once when it comes.
constexpr std::chrono::milliseconds kPrompt{zltest::kLongReplyMs};

std::string linkTarget(const std::string& path)
{
    char buf[256];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// The program's end of the line, as a serial port is opened.
struct Port {
    int fd = -1;

    ~Port() { close(); }

    bool open(const std::string& path, speed_t speed = B115200)
    {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        return fd >= 0 && setSpeed(speed);
    }

    bool setSpeed(speed_t speed)
    {
        termios t{};
        if (::tcgetattr(fd, &t) != 0)
            return false;
        ::cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
        return ::tcsetattr(fd, TCSANOW, &t) == 0;
    }

    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    void send(uint8_t addr, uint8_t cmd, const Bytes& data = {}, uint8_t control = 0x15)
    {
        zlframe::Frame f;
        f.addr = addr;
        f.control = control;
        f.cmd = cmd;
        f.data = data;
        const Bytes b = zlframe::encodeFrame(f);
        ASSERT_EQ(::write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    }

    // Hands every byte that arrives within the wait to `take` until it says stop.
    void readFor(std::chrono::milliseconds wait, const std::function<bool(uint8_t)>& take)
    {
        const auto deadline = SteadyClock::now() + wait;
        while (SteadyClock::now() < deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 1))) <= 0)
                continue;
            uint8_t buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i)
                if (take(buf[i]))
                    return;
        }
    }

    // Bytes until a frame looks complete (two flags, ending on one) or the time is up.
    Bytes burst(std::chrono::milliseconds wait)
    {
        Bytes out;
        int flags = 0;
        readFor(wait, [&](uint8_t b) {
            out.push_back(b);
            flags += b == zlframe::kFlag;
            return flags >= 2 && b == zlframe::kFlag;
        });
        return out;
    }

    // The first reply frame (with sequence number `seq`, unless -1) within the wait.
    std::optional<zlframe::Frame> reply(std::chrono::milliseconds wait = kPrompt, int seq = -1)
    {
        zlframe::FrameParser parser;
        zlframe::Frame f;
        std::optional<zlframe::Frame> got;
        readFor(wait, [&](uint8_t b) {
            if (parser.push(b, f) && (seq < 0 || f.seq() == seq))
                got = f;
            return got.has_value();
        });
        return got;
    }

    static std::optional<zlframe::Frame> parse(const Bytes& bytes)
    {
        zlframe::FrameParser parser;
        zlframe::Frame f;
        for (uint8_t b : bytes)
            if (parser.push(b, f))
                return f;
        return std::nullopt;
    }
};

class SimulatorTest : public ::testing::Test {
protected:
    zlsim::SimOptions options(int com = 1)
    {
        zlsim::SimOptions o;
        o.portsDir = ports.path();
        o.comNumber = com;
        o.serial = 0x1234;
        return o;
    }

    zltest::PortsFolder ports;
};

}  // namespace

TEST_F(SimulatorTest, PublishesLinkAndRemovesOnlyItsOwn)
{
    const std::string link = ports.portPath(4);
    // Left behind by a simulator that was killed.
    ASSERT_EQ(::symlink("/nonexistent/pts", link.c_str()), 0);

    Simulator a(options(4));
    std::string error;
    ASSERT_TRUE(a.start(&error)) << error;
    EXPECT_EQ(a.publishedPath(), link);
    EXPECT_EQ(linkTarget(link), a.slavePath());
    EXPECT_EQ(a.slavePath().rfind("/dev/pts/", 0), 0u);

    Simulator b(options(4));
    ASSERT_TRUE(b.start());
    EXPECT_EQ(linkTarget(link), b.slavePath());
    a.stop();
    EXPECT_EQ(linkTarget(link), b.slavePath()) << "a must not remove b's link";
    b.stop();
    EXPECT_NE(::access(link.c_str(), F_OK), 0);
    EXPECT_EQ(linkTarget(link), "");

    // A restart publishes a fresh terminal under the same name and answers there.
    ASSERT_TRUE(a.start());
    EXPECT_EQ(linkTarget(link), a.slavePath());
    Port p;
    ASSERT_TRUE(p.open(link));
    p.send(1, 7);
    const auto r = p.reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->data, (Bytes{0x34, 0x12}));
}

TEST_F(SimulatorTest, AnswersItsOwnAddressOnly)
{
    auto o = options();
    o.address = 5;
    Simulator sim(o);
    ASSERT_TRUE(sim.start());
    Port p;
    ASSERT_TRUE(p.open(sim.publishedPath()));

    p.send(1, 7);
    EXPECT_FALSE(p.reply(300ms)) << "request for another controller";
    p.send(5, 7, {}, 0x80 | 0x15);
    EXPECT_FALSE(p.reply(300ms)) << "reply-direction frame is an echo, not a request";

    p.send(5, 7, {}, 0x2A);
    const auto r = p.reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->addr, 5);
    EXPECT_EQ(r->control, 0x80 | 0x2A);
    EXPECT_EQ(r->cmd, 7);
    EXPECT_EQ(r->data, (Bytes{0x34, 0x12}));

    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].addr, 1);
    EXPECT_EQ(log[1].addr, 5);
    EXPECT_EQ(sim.requestCount(7), 2u);
    sim.clearRequests();
    EXPECT_EQ(sim.requestCount(7), 0u);

    // A new address takes effect at once.
    sim.withState([](zlsim::ControllerState& s) { s.address = 9; });
    p.send(5, 7);
    EXPECT_FALSE(p.reply(300ms));
    p.send(9, 6, {1});
    const auto st = p.reply();
    ASSERT_TRUE(st);
    EXPECT_EQ(st->addr, 9);
    EXPECT_EQ(st->data.size(), 28u);
}

TEST_F(SimulatorTest, Faults)
{
    Simulator sim(options());
    ASSERT_TRUE(sim.start());
    Port p;
    ASSERT_TRUE(p.open(sim.publishedPath()));
    sim.withState([](zlsim::ControllerState& s) { s.frozen = true; });

    p.send(1, 6, {0});
    const auto normal = p.reply();
    ASSERT_TRUE(normal);
    ASSERT_EQ(normal->data.size(), 28u);

    struct Case {
        const char* what;
        Faults faults;
        std::function<void(Port&)> check;
    };
    const Case cases[] = {
        {"silent", Faults{.silent = true}, [](Port& p) { EXPECT_FALSE(p.reply(300ms)); }},
        {"delay", Faults{.delayMs = 400},
         [&](Port& p) {
             EXPECT_TRUE(p.burst(150ms).empty()) << "too early";
             const auto r = p.reply();
             ASSERT_TRUE(r);
             EXPECT_EQ(r->data, normal->data);
         }},
        {"bad CRC", Faults{.badCrc = true},
         [](Port& p) {
             const Bytes b = p.burst(kPrompt);
             EXPECT_GE(b.size(), 28u + 8u) << "a whole frame arrives";
             EXPECT_FALSE(Port::parse(b)) << "and fails its check";
         }},
        {"noise", Faults{.noiseBytes = 20},
         [&](Port& p) {
             Bytes b = p.burst(kPrompt);
             ASSERT_GT(b.size(), 20u);
             for (int i = 0; i < 20; ++i)
                 EXPECT_NE(b[i], zlframe::kFlag);
             EXPECT_EQ(b[20], zlframe::kFlag);
             const auto r = Port::parse(b);
             ASSERT_TRUE(r);
             EXPECT_EQ(r->data, normal->data);
         }},
        {"foreign address", Faults{.foreignAddress = true},
         [](Port& p) {
             const auto r = p.reply();
             ASSERT_TRUE(r);
             EXPECT_EQ(r->addr, 2);
         }},
        {"cut", Faults{.lengthDelta = -3},
         [&](Port& p) {
             const auto r = p.reply();
             ASSERT_TRUE(r);
             EXPECT_EQ(r->data, Bytes(normal->data.begin(), normal->data.end() - 3));
         }},
        {"padded", Faults{.lengthDelta = 2},
         [&](Port& p) {
             const auto r = p.reply();
             ASSERT_TRUE(r);
             ASSERT_EQ(r->data.size(), 30u);
             EXPECT_EQ(Bytes(r->data.begin(), r->data.begin() + 28), normal->data);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim.setFaults(c.faults);
        p.send(1, 6, {0});
        c.check(p);
        sim.clearFaults();
        p.send(1, 6, {0});
        const auto r = p.reply();
        ASSERT_TRUE(r) << "normal again after the fault is cleared";
        EXPECT_EQ(r->data, normal->data);
    }

    // A counted fault wears off by itself.
    sim.setFaults(Faults{.silent = true, .count = 2});
    for (int i = 0; i < 2; ++i) {
        p.send(1, 7);
        EXPECT_FALSE(p.reply(300ms)) << i;
    }
    p.send(1, 7);
    EXPECT_TRUE(p.reply());
    EXPECT_EQ(sim.requestCount(7), 3u) << "silenced requests are still seen";
}

TEST_F(SimulatorTest, HonoursTheLineSpeed)
{
    auto o = options();
    o.speed = 9600;
    Simulator sim(o);
    ASSERT_TRUE(sim.start());
    Port p;
    ASSERT_TRUE(p.open(sim.publishedPath(), B115200));
    p.send(1, 7);
    EXPECT_FALSE(p.reply(300ms)) << "wrong speed: garbage, no answer";
    EXPECT_TRUE(sim.requests().empty());

    ASSERT_TRUE(p.setSpeed(B9600));
    p.send(1, 7);
    EXPECT_TRUE(p.reply());
}

TEST_F(SimulatorTest, PacingTakesTheWireTime)
{
    auto o = options();
    o.speed = 9600;
    o.pacing = true;
    Simulator sim(o);
    ASSERT_TRUE(sim.start());
    Port p;
    ASSERT_TRUE(p.open(sim.publishedPath(), B9600));
    zlframe::Frame req;
    req.addr = 1;
    req.control = 0x15;
    req.cmd = 6;
    req.data = {0};
    const size_t requestBytes = zlframe::encodeFrame(req).size();
    const auto t0 = SteadyClock::now();
    p.send(1, 6, {0});
    const Bytes b = p.burst(kPrompt);
    const auto took = SteadyClock::now() - t0;
    ASSERT_TRUE(Port::parse(b));
    // Ten bits a byte at 9600 baud, about 1 ms a byte, both ways: the request
    // is taken once all of it has come, and no byte of the reply arrives
    // before its time.
    EXPECT_GE(took, std::chrono::microseconds(1041 * (requestBytes + b.size())));
}

TEST_F(SimulatorTest, StopIsPromptEvenDuringADelayedReply)
{
    Simulator sim(options());
    ASSERT_TRUE(sim.start());
    Port p;
    ASSERT_TRUE(p.open(sim.publishedPath()));
    // Stopping takes far less than the delay, even on a crowded machine.
    sim.setFaults(Faults{.delayMs = 120000});
    p.send(1, 7);
    std::this_thread::sleep_for(100ms);
    const auto t0 = SteadyClock::now();
    sim.stop();
    EXPECT_LT(SteadyClock::now() - t0, 30s);
    EXPECT_TRUE(p.burst(100ms).empty()) << "the late reply is dropped";
}

TEST_F(SimulatorTest, PortOpensAndClosesManyTimes)
{
    Simulator sim(options());
    ASSERT_TRUE(sim.start());
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        Port p;
        ASSERT_TRUE(p.open(sim.publishedPath()));
        p.send(1, 3, {}, static_cast<uint8_t>(i));
        if (i % 4 == 1)
            continue;  // closed before the reply is read
        // A reply left unread by the previous open may come first.
        const auto r = p.reply(kPrompt, i);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->cmd, 3);
    }
    EXPECT_EQ(sim.requestCount(3), 40u);
}

TEST_F(SimulatorTest, ClockRunsWithRealTime)
{
    Simulator sim(options());
    sim.withState(
        [](zlsim::ControllerState& s) { s.clock = zl::TClock{0x59, 0x59, 0x23, 7, 0x31, 0x12, 0x09}; });
    ASSERT_TRUE(sim.start());
    std::this_thread::sleep_for(1200ms);
    Port p;
    ASSERT_TRUE(p.open(sim.publishedPath()));
    p.send(1, 11);
    const auto r = p.reply();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->data.size(), 7u);
    // At least a second has gone by, so the year has turned; how many more
    // depends on the scheduler, and only an hour would reach the hour byte.
    EXPECT_EQ(Bytes(r->data.begin() + 2, r->data.end()), (Bytes{0x00, 1, 0x01, 0x01, 0x10}));
}

// The hook sees each request the simulator is to answer and may arm a fault
// for that very reply: here the second serial number request goes silent.
// Requests to another address or without an answer never reach it.
// A fault for one command leaves the other replies alone, and only the
// replies to that command count towards its skip and its count.
TEST_F(SimulatorTest, AFaultForOneCommandSpoilsOnlyItsReplies)
{
    Simulator sim(options());
    ASSERT_TRUE(sim.start());
    Port p;
    ASSERT_TRUE(p.open(sim.publishedPath()));
    sim.setFaults(Faults{.silent = true, .count = 1, .skip = 1, .command = 7});

    const struct Step {
        uint8_t cmd;
        bool answered;
    } steps[] = {{3, true}, {7, true}, {5, true}, {9, true}, {7, false}, {3, true}, {7, true}};
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        p.send(1, steps[i].cmd);
        if (steps[i].answered)
            EXPECT_TRUE(p.reply());
        else
            EXPECT_FALSE(p.reply(300ms));
    }
}

TEST_F(SimulatorTest, ARequestHookArmsAFaultForTheRequestItSees)
{
    Simulator sim(options());
    ASSERT_TRUE(sim.start());
    Port p;
    ASSERT_TRUE(p.open(sim.publishedPath()));
    std::vector<int> seen;  // under the simulator's lock
    sim.setRequestHook([&](const zlsim::LoggedRequest& r, Faults& f) {
        seen.push_back(r.cmd);
        if (seen.size() == 2)
            f = Faults{.silent = true, .count = 1};
    });

    p.send(1, 7);
    EXPECT_TRUE(p.reply());
    p.send(2, 7);   // another address
    p.send(1, 99);  // no such command
    p.send(1, 7);
    EXPECT_FALSE(p.reply(300ms)) << "silenced by the hook";
    p.send(1, 7);
    EXPECT_TRUE(p.reply()) << "the fault was for one reply";
    sim.setRequestHook({});
    p.send(1, 7);
    EXPECT_TRUE(p.reply());

    sim.withState([&](zlsim::ControllerState&) { EXPECT_EQ(seen, (std::vector<int>{7, 7, 7})); });
    EXPECT_EQ(sim.requestCount(7), 5u);
}
