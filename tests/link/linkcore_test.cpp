// The exchange core on the viewer's buffer sizes, through the real frame
// library and a simulated controller.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>

#include "linkcore.h"
#include "ports_folder.h"
#include "timeouts.h"
#include "zlframe.h"

namespace {

using zl::Cmd;
using zl::Step;

constexpr int kPort = 2;
// A prompt reply is taken on a busy machine; a silent one costs a tenth.
constexpr int32_t kWaitMs = zltest::kLongReplyMs;
constexpr int32_t kLostMs = zltest::kShortReplyMs;
constexpr size_t kTxSize = 37, kRxSize = 41;

class LinkCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.withState([](zlsim::ControllerState& s) { s.frozen = true; });
        ASSERT_TRUE(link.PortOpen(kPort, 115200));
    }

    zltest::PortsFolder ports;
    zlsim::Simulator& sim = ports.addSim(kPort);
    zl::LinkCore link{kTxSize, kRxSize};
};

TEST_F(LinkCoreTest, RepliesAreCutToTheReceiveBuffer)
{
    ASSERT_EQ(link.TxBuf.size(), kTxSize);
    ASSERT_EQ(link.RxBuf.size(), kRxSize);
    sim.withState([](zlsim::ControllerState& s) { s.identity = std::string(200, 'B'); });
    std::string text;
    ASSERT_TRUE(link.readText(Cmd::InfoRd, text, kWaitMs));
    EXPECT_EQ(text, std::string(kRxSize, 'B'));
    EXPECT_EQ(link.TxLen, kRxSize);
    EXPECT_EQ(link.RxBuf.size(), kRxSize);

    // A shorter text ends at its zero, not at the bytes left behind.
    sim.withState([](zlsim::ControllerState& s) { s.identity = "short"; });
    ASSERT_TRUE(link.readText(Cmd::InfoRd, text, kWaitMs));
    EXPECT_EQ(text, "short");
}

TEST_F(LinkCoreTest, FailedStepTellsWhereTheRequestStopped)
{
    struct Case {
        const char* what;
        std::function<bool(zl::LinkCore&)> run;
        Step step;
        size_t framesSent;
    };
    const auto serial = [](zl::LinkCore& l) { return l.exchange(Cmd::SerialRd, 0, kWaitMs); };
    const Case cases[] = {
        {"answered", serial, Step::None, 1},
        {"no port in use",
         [&](zl::LinkCore& l) {
             l.ActivePort = 0;
             const bool ok = serial(l);
             l.ActivePort = kPort;
             return ok;
         },
         Step::Send, 0},
        {"answered again", serial, Step::None, 1},
        {"no reply",
         [&](zl::LinkCore& l) {
             sim.setFaults(zlsim::Faults{.silent = true, .count = 1});
             return l.exchange(Cmd::SerialRd, 0, kLostMs);
         },
         Step::Receive, 1},
        {"request longer than the transmit buffer",
         [](zl::LinkCore& l) { return l.exchange(Cmd::CommentWr, kTxSize + 1, kWaitMs); }, Step::Send, 0},
        // The simulator stays silent, but the whole buffer went out.
        {"request of the whole transmit buffer",
         [&](zl::LinkCore& l) {
             sim.setFaults(zlsim::Faults{.silent = true, .count = 1});
             return l.exchange(Cmd::CommentWr, kTxSize, kLostMs);
         },
         Step::Receive, 1},
        {"the two halves",
         [](zl::LinkCore& l) {
             const bool sent = l.send(Cmd::SerialRd, 0);
             EXPECT_EQ(l.failedStep(), Step::None);
             EXPECT_EQ(l.TxCmd, zl::code(Cmd::SerialRd));
             return sent && l.receive(kWaitMs);
         },
         Step::None, 1},
        {"receive with nothing asked", [](zl::LinkCore& l) { return l.receive(kLostMs); }, Step::Receive, 0},
        {"port closed under the link",
         [&](zl::LinkCore& l) {
             CloseCOM();
             return serial(l);
         },
         Step::Send, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim.clearRequests();
        EXPECT_EQ(c.run(link), c.step == Step::None);
        EXPECT_EQ(link.failedStep(), c.step);
        EXPECT_EQ(sim.requests().size(), c.framesSent);
    }
    const auto sent = [&] {
        sim.clearRequests();
        link.ActivePort = 0;
        EXPECT_TRUE(link.PortOpen(kPort, 115200));
        sim.setFaults(zlsim::Faults{.silent = true, .count = 1});
        EXPECT_FALSE(link.exchange(Cmd::CommentWr, kTxSize, kLostMs));
        return sim.requests();
    }();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cmd, zl::code(Cmd::CommentWr));
    EXPECT_EQ(sent[0].data.size(), kTxSize);
}

TEST_F(LinkCoreTest, PortErrorsComeFromTheLastPortCall)
{
    using zlframe::PortError;
    EXPECT_EQ(link.lastPortError(), PortError::None);

    EXPECT_EQ(link.PortAccessible(0), 0);
    EXPECT_EQ(link.lastPortError(), PortError::NoSuchPort);
    EXPECT_EQ(link.PortAccessible(9), 0);
    EXPECT_EQ(link.lastPortError(), PortError::NoSuchPort);
    // The link's own open port is in use for the probe as well.
    EXPECT_EQ(link.PortAccessible(kPort), 0);
    EXPECT_EQ(link.lastPortError(), PortError::Busy);
    EXPECT_EQ(zl::LinkCore::portErrorText(PortError::Busy), "Порт занят другой программой");
    EXPECT_EQ(zl::LinkCore::portErrorText(PortError::None), "");

    // Closing gives the port back to everyone.
    link.ClosePort();
    EXPECT_EQ(link.ActivePort, 0);
    EXPECT_NE(link.PortAccessible(kPort), 0);
    EXPECT_EQ(link.lastPortError(), PortError::None);

    EXPECT_FALSE(link.PortOpen(kPort, 12345));
    EXPECT_EQ(link.lastPortError(), PortError::BadSpeed);
    EXPECT_EQ(link.ActivePort, 0);
    EXPECT_TRUE(link.PortOpen(kPort, 115200));
    EXPECT_EQ(link.lastPortError(), PortError::None);

    // Another program's lock.
    link.ClosePort();
    const int other = ::open(ports.portPath(kPort).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(link.PortOpen(kPort, 115200));
    EXPECT_EQ(link.lastPortError(), PortError::Busy);
    ::close(other);
}

}  // namespace
