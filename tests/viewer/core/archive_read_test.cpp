// The archive read without a window, end to end: the viewer's link through
// the real frame library and a pseudo-terminal to the simulator, an event
// pump the tests hook into, and the pump's own clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

#include "archiveread.h"
#include "ports_folder.h"
#include "records.h"
#include "simulator.h"
#include "timeouts.h"
#include "viewerlink.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Outcome = korsel::ArchiveReader::Outcome;

constexpr int kPort = 5;
constexpr size_t kBlocks = zl::kArchiveSize / 32;  // 8448

class ArchiveRead : public ::testing::Test {
protected:
    // Replies are awaited long, but briefly for the attempts a test spoils.
    ArchiveRead() { link.timing = zltest::replyWaits(zltest::kLongReplyMs); }

    zlsim::Simulator& start(int channels = 2)
    {
        sim = &ports.addSim(kPort, [&](zlsim::SimOptions& o) { o.channels = channels; });
        sim->withState([](zlsim::ControllerState& s) { s.frozen = true; });
        EXPECT_TRUE(link.PortOpen(kPort, link.ComSpeed));
        return *sim;
    }
    ~ArchiveRead() override { link.ClosePort(); }

    Bytes image() const
    {
        Bytes b;
        sim->withState([&](zlsim::ControllerState& s) { b = s.archive; });
        return b;
    }

    // Runs a read, noting every event; `atBlock` runs in the pump before
    // block n (0-based) is asked: these reads pump before every block. The
    // first `spoilt[n]` attempts at block n get the short wait.
    korsel::ArchiveReader::Result read()
    {
        korsel::ArchiveReader::Events ev;
        ev.interval = std::chrono::milliseconds::zero();
        int left = 0;
        ev.pump = [this, &left] {
            const size_t block = pumps++;
            if (auto it = atBlock.find(block); it != atBlock.end())
                it->second();
            const auto s = spoilt.find(block);
            left = s == spoilt.end() ? 0 : s->second;
            link.timing.viewerReplyMs = left > 0 ? zltest::kShortReplyMs : zltest::kLongReplyMs;
        };
        ev.progress = [this](uint32_t bytes) { progress.push_back(bytes); };
        ev.txFailure = [this](int n) { tx.push_back(n); };
        ev.rxFailure = [this, &left](int n) {
            rx.push_back(n);
            if (left > 0 && --left == 0)
                link.timing.viewerReplyMs = zltest::kLongReplyMs;
        };
        return reader.read(ev);
    }

    // Offsets asked, in order.
    std::vector<uint32_t> offsets() const
    {
        std::vector<uint32_t> out;
        for (const auto& r : sim->requests())
            if (r.cmd == 30 && r.data.size() == 5)
                out.push_back(uint32_t(r.data[0] | r.data[1] << 8 | r.data[2] << 16 | r.data[3] << 24));
        return out;
    }

    zltest::PortsFolder ports;
    zlsim::Simulator* sim = nullptr;
    korsel::ViewerLink link;
    korsel::ArchiveReader reader{link};
    std::map<size_t, std::function<void()>> atBlock;
    std::map<size_t, int> spoilt;
    size_t pumps = 0;
    std::vector<uint32_t> progress;
    std::vector<int> tx, rx;
};

TEST_F(ArchiveRead, AsksEveryBlockOnceInOrderAndKeepsTheWholeMemory)
{
    start();
    const auto r = read();
    ASSERT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(r.image, image());

    const auto reqs = sim->requests();
    ASSERT_EQ(reqs.size(), kBlocks);
    const struct Case {
        size_t index;
        Bytes data;
    } cases[] = {
        {0, {0x00, 0x00, 0x00, 0x00, 0x20}},
        {128, {0x00, 0x10, 0x00, 0x00, 0x20}},   // offset 4096
        {4224, {0x00, 0x10, 0x02, 0x00, 0x20}},  // 0x21000, channel 2's area
        {8447, {0xE0, 0x1F, 0x04, 0x00, 0x20}},  // 270304, the last block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(reqs[c.index].addr, 1);
        EXPECT_EQ(reqs[c.index].cmd, 30);
        EXPECT_EQ(reqs[c.index].data, c.data);
    }
    EXPECT_EQ(pumps, kBlocks) << "one pump per block";
    ASSERT_EQ(progress.size(), kBlocks);
    EXPECT_EQ(progress.front(), 32u);
    EXPECT_EQ(progress.back(), 270336u);
    EXPECT_TRUE(tx.empty());
    EXPECT_TRUE(rx.empty());
    EXPECT_EQ(link.BlockSize, 32);
    EXPECT_FALSE(reader.running());
}

// One bad reply at block 100: the same five bytes go again, the block is kept
// once and every later block lands where it belongs.
TEST_F(ArchiveRead, ABadReplyIsAskedAgainAndNeverKept)
{
    const struct Case {
        const char* what;
        zlsim::Faults fault;
    } cases[] = {
        {"no reply", {.silent = true}},
        {"one byte short", {.lengthDelta = -1}},
        {"one byte long", {.lengthDelta = 1}},
        {"nine bytes long, past the receive buffer", {.lengthDelta = 9}},
        // Thirty short waits late: arrives while the block is asked again.
        // Were it taken for that attempt, the attempt's own reply would come
        // during the next block's wait and be taken for it, shifting the
        // rest of the image.
        {"late by thirty waits", {.delayMs = zltest::kLateMs}},
        {"garbled", {.badCrc = true}},
    };
    start();
    spoilt[100] = 1;
    const Bytes expected = image();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->clearRequests();
        pumps = 0;
        progress.clear();
        rx.clear();
        zlsim::Faults f = c.fault;
        f.skip = 100;
        f.count = 1;
        sim->setFaults(f);

        const auto r = read();
        ASSERT_EQ(r.outcome, Outcome::Done);
        EXPECT_EQ(r.image, expected);
        const auto asked = offsets();
        ASSERT_EQ(asked.size(), kBlocks + 1);
        EXPECT_EQ(asked[100], 3200u);
        EXPECT_EQ(asked[101], 3200u);
        EXPECT_EQ(asked[102], 3232u);
        EXPECT_EQ(rx, std::vector<int>{1});
        EXPECT_TRUE(tx.empty());
        EXPECT_EQ(pumps, kBlocks) << "a repeated attempt pumps nothing";
        EXPECT_EQ(progress.size(), kBlocks);
    }
}

// Twenty missing replies anywhere in the read are survived; the 21st ends it.
TEST_F(ArchiveRead, TheTwentyFirstReceiveFailureOfTheReadEndsIt)
{
    start();
    for (size_t k = 0; k < 21; ++k) {
        atBlock[200 + 400 * k] = [this] { sim->setFaults({.silent = true, .count = 1}); };
        spoilt[200 + 400 * k] = 1;
    }

    const auto r = read();
    EXPECT_EQ(r.outcome, Outcome::RxError);
    EXPECT_TRUE(r.image.empty());
    EXPECT_EQ(std::string(korsel::ArchiveReader::failureText(r.outcome)), "RX Error");
    std::vector<int> counts(21);
    for (int i = 0; i < 21; ++i)
        counts[size_t(i)] = i + 1;
    EXPECT_EQ(rx, counts);
    // The read went on past the twentieth failure and stopped at the 21st.
    EXPECT_EQ(progress.back(), uint32_t(200 + 400 * 20) * 32);
    const auto asked = offsets();
    EXPECT_EQ(asked.size(), 200 + 400 * 20 + 1 + 20);
    EXPECT_EQ(asked.back(), uint32_t(200 + 400 * 20) * 32);
    EXPECT_FALSE(reader.running());
}

// Without a port every frame is refused and no reply can come: both counts
// grow together and the send count passes its limit first, at attempt 21.
TEST_F(ArchiveRead, WithoutAPortTheTwentyFirstAttemptEndsWithTxError)
{
    const auto r = read();
    EXPECT_EQ(r.outcome, Outcome::TxError);
    EXPECT_EQ(std::string(korsel::ArchiveReader::failureText(r.outcome)), "TX Error");
    EXPECT_EQ(tx.size(), 21u);
    EXPECT_EQ(tx.back(), 21);
    EXPECT_EQ(rx.size(), 20u);
    EXPECT_EQ(rx.back(), 20);
    EXPECT_EQ(pumps, 1u);
    EXPECT_TRUE(progress.empty());
}

TEST_F(ArchiveRead, AReadStartedDuringAReadSendsNothing)
{
    start();
    korsel::ArchiveReader::Result inner;
    atBlock[10] = [&] {
        EXPECT_TRUE(reader.running());
        inner = reader.read({});
    };
    const auto r = read();
    EXPECT_EQ(inner.outcome, Outcome::Busy);
    EXPECT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(offsets().size(), kBlocks);
}

TEST_F(ArchiveRead, StopsQuietlyWhenAskedToAfterAPump)
{
    start();
    bool stop = false;
    korsel::ArchiveReader::Events ev;
    ev.interval = std::chrono::milliseconds::zero();
    ev.pump = [&] { stop = sim->requestCount(30) >= 50; };
    ev.stopped = [&] { return stop; };
    ev.rxFailure = [&](int) { ADD_FAILURE() << "no failure after the stop"; };
    const auto r = reader.read(ev);
    EXPECT_EQ(r.outcome, Outcome::Stopped);
    EXPECT_TRUE(r.image.empty());
    EXPECT_EQ(sim->requestCount(30), 50u);
    EXPECT_FALSE(reader.running());
}

// On its own clock the read pumps before the first block and then whenever
// the interval has passed, never per block; the progress comes after the
// first block, before each later pump and after the last block. The clock
// here moves one millisecond each time it is read.
TEST_F(ArchiveRead, PumpsAndReportsOnItsClockNotPerBlock)
{
    start();
    using namespace std::chrono;
    const auto t0 = korsel::ArchiveReader::Clock::now();
    int reads = 0;
    std::vector<size_t> pumpedAt;  // blocks asked before each pump
    std::vector<size_t> pumpsAtProgress;
    korsel::ArchiveReader::Events ev;
    ev.now = [&] { return t0 + milliseconds(reads++); };
    ev.interval = milliseconds(25);
    ev.pump = [&] { pumpedAt.push_back(sim->requestCount(30)); };
    ev.progress = [&](uint32_t bytes) {
        progress.push_back(bytes);
        pumpsAtProgress.push_back(pumpedAt.size());
    };
    const auto r = reader.read(ev);
    ASSERT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(r.image, image());

    ASSERT_GE(pumpedAt.size(), 2u);
    EXPECT_EQ(pumpedAt[0], 0u) << "the first pump comes before the first block";
    for (size_t i = 1; i < pumpedAt.size(); ++i) {
        SCOPED_TRACE(i);
        // Each block reads the clock once, and so does each pump.
        EXPECT_EQ(pumpedAt[i] - pumpedAt[i - 1], 25u);
    }
    EXPECT_LT(pumpedAt.size(), kBlocks / 20);

    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), 32u) << "after the first block";
    EXPECT_EQ(progress.back(), 270336u) << "after the last block";
    EXPECT_EQ(progress.size(), pumpedAt.size() + 1);
    for (size_t i = 1; i + 1 < progress.size(); ++i) {
        SCOPED_TRACE(i);
        // Reported just before the pump, with every block asked so far.
        EXPECT_EQ(progress[i], pumpedAt[i] * 32);
        EXPECT_EQ(pumpsAtProgress[i], i);
    }
}

// With the steady clock, too, the pump comes first and the progress ends at
// the whole memory; a block asked again after a failure is never pumped for.
TEST_F(ArchiveRead, OnTheSteadyClockTheFirstPumpComesFirstAndTheProgressEndsFull)
{
    start();
    sim->setFaults({.lengthDelta = -1, .count = 1, .skip = 10});
    std::vector<size_t> pumpedAt;
    korsel::ArchiveReader::Events ev;
    ev.pump = [&] { pumpedAt.push_back(sim->requestCount(30)); };
    ev.progress = [&](uint32_t bytes) { progress.push_back(bytes); };
    ev.rxFailure = [&](int n) { rx.push_back(n); };
    const auto r = reader.read(ev);
    ASSERT_EQ(r.outcome, Outcome::Done);
    EXPECT_EQ(rx, std::vector<int>{1});
    ASSERT_FALSE(pumpedAt.empty());
    EXPECT_EQ(pumpedAt[0], 0u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 32u);
    EXPECT_EQ(progress.back(), 270336u);
}

}  // namespace
