// The archive read on a bad line, end to end on the simulator: lost, garbled,
// noisy, late and wrong-length replies at chosen blocks and mixed over the
// whole read. Within the failure allowance the image is the simulator's
// memory byte for byte and the grids are its decoding; past it, one box and
// the grids as they were; a simulator killed mid-read ends the read with one
// box and leaves the process idle.
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <csignal>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archivegrid.h"
#include "archiveread.h"
#include "archiverecords.h"
#include "fixture.h"
#include "records.h"
#include "timeouts.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Outcome = korsel::ArchiveReader::Outcome;

constexpr int kPort = 6;
constexpr uint32_t kBlocks = zl::kArchiveSize / zl::kArchiveBlockSize;  // 8448

// Spoils the next `n` replies; n = 0 spoils every reply until changed.
zlsim::Faults lost(int n) { return {.silent = true, .count = n}; }
zlsim::Faults badCrc(int n) { return {.badCrc = true, .count = n}; }
zlsim::Faults foreign(int n) { return {.foreignAddress = true, .count = n}; }
// Thirty short waits late: the reply lands in the next attempt's wait, which
// is long, and must not be taken for it.
zlsim::Faults late(int n) { return {.delayMs = zltest::kLateMs, .count = n}; }
zlsim::Faults length(int delta, int n) { return {.lengthDelta = delta, .count = n}; }
zlsim::Faults noise(int bytes, int n) { return {.noiseBytes = bytes, .count = n}; }

// A fault armed just before block `block` is first asked.
struct Arm {
    uint32_t block;
    zlsim::Faults fault;
};
using Schedule = std::vector<Arm>;

// One fault every `step` blocks from `first`, `times` times.
Schedule spread(const zlsim::Faults& f, int times, uint32_t first = 97, uint32_t step = 401)
{
    Schedule s;
    for (int i = 0; i < times; ++i)
        s.push_back({first + uint32_t(i) * step, f});
    return s;
}

// Several schedules as one, in block order.
Schedule join(std::initializer_list<Schedule> parts)
{
    Schedule s;
    for (const Schedule& p : parts)
        s.insert(s.end(), p.begin(), p.end());
    std::sort(s.begin(), s.end(), [](const Arm& a, const Arm& b) { return a.block < b.block; });
    return s;
}

// Every kind of fault but the late reply (the read's own soak has it)
// across the read, channel boundary and last block included; replies spoilt
// in two ways at once count once. 20 failures.
const Schedule kMixed = {
    {0, lost(2)},           {1, noise(300, 1)},
    {700, badCrc(3)},       {1500, {.badCrc = true, .noiseBytes = 40, .count = 1}},
    {2222, foreign(2)},     {3000, noise(4096, 2)},
    {3500, lost(2)},        {4223, length(-1, 1)},
    {4224, length(9, 1)},   {5000, {.foreignAddress = true, .lengthDelta = -31, .count = 1}},
    {6100, length(-32, 2)}, {7000, length(223, 1)},
    {7777, noise(1, 1)},    {kBlocks - 1, lost(4)},
};

// One more failure, at block 8000: the last block's fourth attempt ends the read.
Schedule pastAllowance()
{
    Schedule s = kMixed;
    s.insert(s.end() - 1, {8000, badCrc(1)});
    return s;
}
const Schedule kMixedPastAllowance = pastAllowance();

bool inBlockOrder(const Schedule& s)
{
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i].block <= s[i - 1].block)
            return false;
    return true;
}

// Memory whose every block is unlike every other, so a block taken twice,
// taken from the wrong offset or shifted by a byte cannot pass unseen.
Bytes distinctMemory()
{
    Bytes b(zl::kArchiveSize);
    std::mt19937 rng(13);
    for (auto& x : b)
        x = uint8_t(rng());
    return b;
}

// Arms each fault as the simulator takes the first request for its block:
// by what is asked, whatever the pace of the read's pump.
class Arming {
public:
    Arming(zlsim::Simulator& sim, const Schedule& schedule) : sim_(sim), pending_(schedule)
    {
        std::reverse(pending_.begin(), pending_.end());
        sim_.setRequestHook([this](const zlsim::LoggedRequest& r, zlsim::Faults& faults) {
            if (r.cmd != zl::code(zl::Cmd::ArcRd) || r.data.size() != 5 || pending_.empty())
                return;
            const uint32_t offset = uint32_t(r.data[0] | r.data[1] << 8 | r.data[2] << 16 | r.data[3] << 24);
            if (offset / zl::kArchiveBlockSize == pending_.back().block) {
                faults = pending_.back().fault;
                pending_.pop_back();
            }
        });
    }
    ~Arming() { sim_.setRequestHook({}); }
    Arming(const Arming&) = delete;
    Arming& operator=(const Arming&) = delete;

    bool allArmed() const
    {
        bool all = false;
        sim_.withState([&](zlsim::ControllerState&) { all = pending_.empty(); });
        return all;
    }

private:
    zlsim::Simulator& sim_;
    Schedule pending_;  // the next one last; the simulator's lock guards it
};

// ------------------------------------------------------ the read itself

struct ReadCase {
    const char* what;
    Schedule schedule;
    Outcome outcome;
    int failures;  // receive failures counted over the read
};

// The attempts each block's faults spoil, by block: a fault armed at a
// block bites after its `skip` good replies, at the same block unless skip
// moves it on; noise alone spoils nothing.
std::map<uint32_t, int> spoiltAttempts(const Schedule& s)
{
    std::map<uint32_t, int> out;
    for (const Arm& a : s) {
        const zlsim::Faults& f = a.fault;
        const bool fails = f.silent || f.delayMs > 0 || f.badCrc || f.foreignAddress || f.lengthDelta != 0;
        if (fails && f.count > 0)
            out[a.block + uint32_t(f.skip)] += f.count;
    }
    return out;
}

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.what; }

// "lost replies at the end" -> "LostRepliesAtTheEnd"
std::string testName(const char* what)
{
    std::string out;
    bool upper = true;
    for (const char* p = what; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            out += upper ? char(std::toupper(static_cast<unsigned char>(*p))) : *p;
            upper = false;
        } else {
            upper = true;
        }
    }
    return out;
}

class ArchiveReadSoak : public ::testing::TestWithParam<ReadCase> {
protected:
    ArchiveReadSoak() { link.timing = zltest::replyWaits(zltest::kLongReplyMs); }
    ~ArchiveReadSoak() override { link.ClosePort(); }

    zltest::PortsFolder ports;
    korsel::ViewerLink link;
    korsel::ArchiveReader reader{link};
};

TEST_P(ArchiveReadSoak, KeepsTheMemoryByteForByteWithinTheAllowanceAndNothingPastIt)
{
    const ReadCase& c = GetParam();
    ASSERT_TRUE(inBlockOrder(c.schedule)) << "arms in block order, one per block";
    zlsim::Simulator& sim = ports.addSim(kPort);
    const Bytes memory = distinctMemory();
    sim.withState([&](zlsim::ControllerState& s) {
        s.frozen = true;
        s.archive = memory;
    });
    ASSERT_TRUE(link.PortOpen(kPort, link.ComSpeed));

    const Arming arming(sim, c.schedule);
    std::vector<int> rx, tx;
    std::vector<uint32_t> progress;
    // A pump before every block gives the attempts a fault spoils the short
    // wait and every other attempt the long one.
    const auto spoilt = spoiltAttempts(c.schedule);
    uint32_t block = 0;
    int left = 0;
    korsel::ArchiveReader::Events ev;
    ev.interval = std::chrono::milliseconds::zero();
    ev.pump = [&] {
        const auto s = spoilt.find(block++);
        left = s == spoilt.end() ? 0 : s->second;
        link.timing.viewerReplyMs = left > 0 ? zltest::kShortReplyMs : zltest::kLongReplyMs;
    };
    ev.progress = [&](uint32_t bytes) { progress.push_back(bytes); };
    ev.rxFailure = [&](int n) {
        rx.push_back(n);
        if (left > 0 && --left == 0)
            link.timing.viewerReplyMs = zltest::kLongReplyMs;
    };
    ev.txFailure = [&](int n) { tx.push_back(n); };
    const auto r = reader.read(ev);

    ASSERT_EQ(r.outcome, c.outcome);
    EXPECT_TRUE(arming.allArmed()) << "every fault was armed";
    const int failures = c.failures;
    std::vector<int> counts;
    for (int i = 1; i <= failures; ++i)
        counts.push_back(i);
    EXPECT_EQ(rx, counts);
    EXPECT_TRUE(tx.empty());
    EXPECT_FALSE(reader.running());
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    if (c.outcome == Outcome::Done) {
        EXPECT_TRUE(r.image == memory) << "the image differs from the simulator's memory";
        EXPECT_EQ(sim.requestCount(zl::Cmd::ArcRd), kBlocks + size_t(failures));
        EXPECT_EQ(progress.size(), kBlocks);
        EXPECT_EQ(progress.back(), zl::kArchiveSize);
    } else {
        EXPECT_TRUE(r.image.empty());
        // Nothing is asked after the failure that ends the read.
        const auto reqs = sim.requests();
        ASSERT_FALSE(reqs.empty());
        const auto& d = reqs.back().data;
        const uint32_t lastAsked = uint32_t(d[0] | d[1] << 8 | d[2] << 16 | d[3] << 24);
        EXPECT_EQ(lastAsked, c.schedule.back().block * zl::kArchiveBlockSize);
        EXPECT_EQ(progress.size(), c.schedule.back().block);
        EXPECT_EQ(progress.back(), lastAsked) << "the progress stops where the read did";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ArchiveReadSoak,
    ::testing::Values(
        ReadCase{"twenty lost replies in the first block", {{0, lost(20)}}, Outcome::Done, 20},
        ReadCase{"twenty lost replies armed ahead by skip",
                 {{0, {.silent = true, .count = 20, .skip = 6000}}},
                 Outcome::Done,
                 20},
        ReadCase{"lost replies at the channel boundary and in the last block",
                 {{4223, lost(8)}, {4224, lost(7)}, {kBlocks - 1, lost(5)}},
                 Outcome::Done,
                 20},
        ReadCase{"a bad CRC in twenty blocks", spread(badCrc(1), 20), Outcome::Done, 20},
        ReadCase{"replies from another address", spread(foreign(2), 10), Outcome::Done, 20},
        ReadCase{"late replies, past the time-out", spread(late(1), 4, 97, 2011), Outcome::Done, 4},
        ReadCase{
            "replies short, long, empty and past the receive buffer",
            join({spread(length(-1, 1), 4, 10), spread(length(1, 1), 4, 20), spread(length(-32, 1), 4, 30),
                  spread(length(9, 1), 4, 40), spread(length(223, 1), 4, 50)}),
            Outcome::Done, 20},
        // Noise ahead of a good reply costs nothing.
        ReadCase{"noise bursts of 1 to 4096 bytes before replies",
                 {{0, noise(7, 0)}, {2000, noise(4096, 3)}, {5000, noise(1, 1)}, {6000, noise(255, 0)}},
                 Outcome::Done,
                 0},
        ReadCase{"a mixed schedule over the whole read", kMixed, Outcome::Done, 20},
        ReadCase{"twenty-one lost replies in one block", {{1234, lost(21)}}, Outcome::RxError, 21},
        ReadCase{"a mixed schedule one failure past the allowance", kMixedPastAllowance, Outcome::RxError,
                 21}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return testName(info.param.what); });

// ------------------------------------------------------ the window

using Tables = std::array<korsel::GridTable, 4>;

Tables copyOf(TMainForm& f)
{
    const auto t = f.tables();
    return {*t[0], *t[1], *t[2], *t[3]};
}

// The first cell where two grids differ, as text; empty when they agree.
std::string difference(const korsel::GridTable& a, const korsel::GridTable& b)
{
    if (a.colCount() != b.colCount() || a.rowCount() != b.rowCount())
        return "size " + std::to_string(a.colCount()) + "x" + std::to_string(a.rowCount()) + " against " +
               std::to_string(b.colCount()) + "x" + std::to_string(b.rowCount());
    for (int r = 0; r < a.rowCount(); ++r)
        for (int c = 0; c < a.colCount(); ++c)
            if (a.cell(c, r) != b.cell(c, r))
                return "row " + std::to_string(r) + " column " + std::to_string(c) + ": \"" + a.cell(c, r) +
                       "\" against \"" + b.cell(c, r) + "\"";
    return {};
}

void expectGrids(TMainForm& f, const Tables& expected)
{
    const Tables got = copyOf(f);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(difference(got[i], expected[i]), "") << "StringGrid" << i + 1;
}

// What the grids show after a good read of `memory`: the same decoder over
// the grids as they stand.
Tables decoded(TMainForm& f, const Bytes& memory, int channels)
{
    Tables t = copyOf(f);
    korsel::decodeArchive(memory, channels, {&t[0], &t[1], &t[2], &t[3]});
    return t;
}

class ArchiveWindowSoak : public KorselTest {
protected:
    // The window's next read pumps before every block, so that the attempts
    // the schedule spoils get the short wait and every other the long one: a
    // stall adds no failure to those counted.
    void giveEachAttemptItsWait(TMainForm& f, const Schedule& schedule)
    {
        spoilt_ = spoiltAttempts(schedule);
        f.adjustReadEvents = [this](korsel::ArchiveReader::Events& ev) {
            block_ = 0;
            left_ = 0;
            ev.interval = std::chrono::milliseconds::zero();
            ev.pump = [this, pump = ev.pump] {
                const auto s = spoilt_.find(block_++);
                left_ = s == spoilt_.end() ? 0 : s->second;
                link.timing.viewerReplyMs = left_ > 0 ? zltest::kShortReplyMs : zltest::kLongReplyMs;
                if (pump)
                    pump();
            };
            ev.rxFailure = [this, failure = ev.rxFailure](int n) {
                if (left_ > 0 && --left_ == 0)
                    link.timing.viewerReplyMs = zltest::kLongReplyMs;
                if (failure)
                    failure(n);
            };
        };
    }
    void oneWaitForEveryAttempt(TMainForm& f)
    {
        f.adjustReadEvents = {};
        link.timing.viewerReplyMs = zltest::kLongReplyMs;
    }

    Bytes memory(zlsim::Simulator& sim) const
    {
        Bytes b;
        sim.withState([&](zlsim::ControllerState& s) { b = s.archive; });
        return b;
    }

private:
    std::map<uint32_t, int> spoilt_;
    uint32_t block_ = 0;
    int left_ = 0;
};

TEST_F(ArchiveWindowSoak, UnderMixedFaultsTheGridsAreTheDecodedMemory)
{
    zlsim::Simulator& sim = addSim(kPort, [](zlsim::SimOptions& o) { o.channels = 2; });
    sim.withState([](zlsim::ControllerState& s) { s.frozen = true; });
    TMainForm& f = makeForm();
    ASSERT_EQ(link.ActivePort, kPort);
    const Tables expected = decoded(f, memory(sim), 2);

    const Arming arming(sim, kMixed);
    giveEachAttemptItsWait(f, kMixed);
    f.bt_DF_Read->click();
    EXPECT_TRUE(arming.allArmed());

    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_EQ(f.lbRXE->text(), "20") << "the whole allowance was used";
    EXPECT_EQ(f.lbTXE->text(), "lbTXE");
    expectGrids(f, expected);
}

TEST_F(ArchiveWindowSoak, PastTheAllowanceOneBoxAndTheGridsStayAsTheyWere)
{
    zlsim::Simulator& sim = addSim(kPort, [](zlsim::SimOptions& o) { o.channels = 2; });
    sim.withState([](zlsim::ControllerState& s) { s.frozen = true; });
    TMainForm& f = makeForm();
    f.bt_DF_Read->click();
    ASSERT_TRUE(dialogs.records().empty());
    const Tables before = copyOf(f);

    // Memory a finished read would show differently.
    sim.withState([](zlsim::ControllerState& s) { s.buildArchive(7); });
    const Bytes changed = memory(sim);
    const Arming arming(sim, kMixedPastAllowance);
    giveEachAttemptItsWait(f, kMixedPastAllowance);
    f.bt_DF_Read->click();
    EXPECT_TRUE(arming.allArmed());
    oneWaitForEveryAttempt(f);

    EXPECT_EQ(boxTexts(), std::vector<QString>{"RX Error"});
    EXPECT_EQ(f.lbRXE->text(), "21");
    expectGrids(f, before);

    // The grids did stand to change: the next good read changes them.
    dialogs.clear();
    const Tables after = decoded(f, changed, 2);
    ASSERT_NE(difference(after[0], before[0]), "");
    f.bt_DF_Read->click();
    EXPECT_TRUE(dialogs.records().empty());
    expectGrids(f, after);
}

// The simulator is the zlsim program, killed with SIGKILL after 2000 blocks.
// Each later attempt fails at once, so the read ends after 21 of them; the
// port stays open on a line that has hung up, and nothing may spin on it.
TEST_F(ArchiveWindowSoak, ASimulatorKilledMidReadGivesOneBoxAndTheProcessIdles)
{
    zltest::SimProgram& zlsim = ports.startProgram(kPort, {"--channels", "2"});
    TMainForm& f = makeForm();
    ASSERT_EQ(link.ActivePort, kPort);
    // Should an attempt on the dead line wait, 21 of them cost seconds, not
    // minutes; a block asked again after a stall changes nothing here.
    link.timing.viewerReplyMs = zltest::kSteadyReplyMs;
    ASSERT_TRUE(dialogs.records().empty());
    const Tables before = copyOf(f);

    f.ProgressBar1->setValue(0);
    constexpr int kKillAt = 2000;
    bool killed = false;
    QObject context;
    QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged, &context, [&](int bytes) {
        if (killed || bytes < kKillAt * int(zl::kArchiveBlockSize))
            return;
        killed = true;
        ::kill(zlsim.pid(), SIGKILL);
        EXPECT_EQ(zlsim.wait(zltest::kProgramWaitMs), 128 + SIGKILL);
    });
    f.bt_DF_Read->click();

    ASSERT_TRUE(killed);
    EXPECT_FALSE(f.isReading());
    ASSERT_EQ(dialogs.records().size(), 1u);
    const QString text = dialogs.records()[0].text;
    EXPECT_TRUE(text == "TX Error" || text == "RX Error") << text.toStdString();
    EXPECT_GE(f.ProgressBar1->value(), kKillAt * int(zl::kArchiveBlockSize));
    EXPECT_LT(f.ProgressBar1->value(), int(zl::kArchiveSize));
    expectGrids(f, before);

    // A read on the dead line ends as quickly, with one box again.
    f.bt_DF_Read->click();
    EXPECT_EQ(dialogs.records().size(), 2u);

    // A second of the event loop with nothing to do: it sleeps until the
    // test's own timer wakes it. Anything that fires again and again (say a
    // notifier on the hung-up port) wakes it at every turn, thousands of
    // times however busy the machine is. What an idle window costs in CPU is
    // a figure of bench_viewer_idle.
    int wakes = 0;
    QObject counter;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &counter,
                     [&] { ++wakes; });
    QEventLoop idle;
    QTimer::singleShot(1000, &idle, &QEventLoop::quit);
    idle.exec();
    EXPECT_LE(wakes, 10) << "the event loop woke " << wakes << " times in an idle second";
}

}  // namespace
