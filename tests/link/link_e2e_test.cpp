// The link through the real frame library, a pseudo-terminal and the
// simulator running in this process.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cp1251.h"
#include "link.h"
#include "ports_folder.h"
#include "samples.h"
#include "timeouts.h"
#include "zlframe.h"
#include "sim_requests.h"

namespace {

using Bytes = std::vector<uint8_t>;
using SteadyClock = std::chrono::steady_clock;

constexpr uint8_t kAddr = 7;
constexpr int kPort = 5;

template <typename T>
Bytes bytesOf(const T& r)
{
    Bytes b(T::kSize);
    zl::encode(r, b.data());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Sample settings the simulator accepts.
zl::TClock sampleClock() { return {0x00, 0x30, 0x12, 0x03, 0x15, 0x06, 0x24}; }
zl::TReleKf sampleRele() { return {4, -150, 450, 380, 50, 15}; }

zl::THolidays sampleHolidays()
{
    zl::THolidays h{};
    for (size_t i = 0; i < h.size(); ++i)
        h[i] = {static_cast<int8_t>(i + 1), static_cast<int8_t>(i % 12 + 1)};
    return h;
}

zl::TDaySchedule sampleDay()
{
    return {zl::TUstavka{6, 0, 215, 1}, {8, 30, -5, 0},  {12, 0, 200, 1},
            {17, 15, 225, 1},           {22, 0, 180, 0}, {23, 59, -3000, 0}};
}

zl::TRetGraf sampleGraf()
{
    zl::TRetGraf g;
    for (size_t k = 0; k < g.Points.size(); ++k)
        g.Points[k] = static_cast<int16_t>(950 - 13 * static_cast<int>(k));
    return g;
}

zl::TSensors sampleSensors()
{
    zl::TSensors s{};
    for (size_t i = 0; i < s.size(); ++i) {
        s[i].Kb = static_cast<int16_t>(90 + 2 * i);
        s[i].Kc = static_cast<int16_t>(-40 + 10 * static_cast<int>(i));
    }
    return s;
}

class LinkE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim = &startSim(kPort);
        sim->withState([](zlsim::ControllerState& s) { s.frozen = true; });
        link.DevAddr = kAddr;
        // The tool's own waits (800 ms for the graph write's second reply)
        // are too short for a stall of a crowded machine.
        link.timing = zltest::replyWaits(zltest::kLongReplyMs);
        link.sleepMs = [this](int32_t ms) { slept.push_back(ms); };
        ASSERT_TRUE(link.PortOpen(kPort, 115200));
        ASSERT_EQ(link.ActivePort, kPort);
    }

    zlsim::Simulator& startSim(int com)
    {
        return ports.addSim(com, [](zlsim::SimOptions& o) {
            o.address = kAddr;
            o.installation = "Котельная, ул. Садовая 5";
        });
    }

    std::string comPath(const std::string& name) const { return ports.path() + "/" + name; }

    // The next `okReplies` replies come normally; the one after that gets `fault`.
    void faultAfter(size_t okReplies, zlsim::Faults fault)
    {
        fault.skip = static_cast<int>(okReplies);
        fault.count = 1;
        sim->setFaults(fault);
    }

    zltest::PortsFolder ports;
    zlsim::Simulator* sim = nullptr;
    zl::Link link;
    std::vector<int32_t> slept;
};

// --- every request's frames ---------------------------------------------------

struct RequestCase {
    const char* name;
    std::function<bool(zl::Link&)> run;
    std::vector<std::pair<uint8_t, Bytes>> frames;  // command and data, in order
};

std::vector<RequestCase> requestCases()
{
    std::vector<RequestCase> cases = {
        {"ZL_Info_Rd",
         [](zl::Link& l) {
             std::string t;
             return l.ZL_Info_Rd(t);
         },
         {{3, {}}}},
        {"ZL_Comment_Rd",
         [](zl::Link& l) {
             std::string t;
             return l.ZL_Comment_Rd(t);
         },
         {{9, {}}}},
        {"ZL_Serial_Rd",
         [](zl::Link& l) {
             uint16_t s;
             return l.ZL_Serial_Rd(s);
         },
         {{7, {}}}},
        {"ZL_State_Rd",
         [](zl::Link& l) {
             zl::TChannelState s;
             return l.ZL_State_Rd(s, 1);
         },
         {{6, {1}}}},
        {"ZL_Clock_Rd",
         [](zl::Link& l) {
             zl::TClock c;
             return l.ZL_Clock_Rd(c);
         },
         {{11, {}}}},
        {"ZL_Clock_Wr",
         [](zl::Link& l) { return l.ZL_Clock_Wr(sampleClock()); },
         {{12, {0x00, 0x30, 0x12, 0x03, 0x15, 0x06, 0x24}}}},
        {"ZL_Rele_Rd_Kf",
         [](zl::Link& l) {
             zl::TReleKf r;
             return l.ZL_Rele_Rd_Kf(r, 1);
         },
         {{13, {1}}}},
        {"ZL_Rele_Wr_Kf",
         [](zl::Link& l) { return l.ZL_Rele_Wr_Kf(sampleRele(), 1); },
         {{14, {1, 4, 0x6A, 0xFF, 0xC2, 0x01, 0x7C, 0x01, 0x32, 0x00, 0x0F, 0x00}}}},
        {"ZL_Holidays_Rd",
         [](zl::Link& l) {
             zl::THolidays h;
             return l.ZL_Holidays_Rd(h);
         },
         {{15, {}}}},
        {"ZL_Holidays_Wr",
         [](zl::Link& l) { return l.ZL_Holidays_Wr(sampleHolidays()); },
         {{16,
           [] {
               Bytes b;
               for (const auto& h : sampleHolidays())
                   b.insert(b.end(), {uint8_t(h.Day), uint8_t(h.Month)});
               return b;
           }()}}},
        {"ZL_Ustavka_Rd",
         [](zl::Link& l) {
             zl::TDaySchedule d;
             return l.ZL_Ustavka_Rd(d, 1, 8);
         },
         {{17, {1, 8}}}},
        {"ZL_Ustavka_Wr",
         [](zl::Link& l) { return l.ZL_Ustavka_Wr(sampleDay(), 1, 3); },
         {{18,
           [] {
               Bytes b{1, 3};
               for (const auto& u : sampleDay())
                   b = cat({b, bytesOf(u)});
               return b;
           }()}}},
        {"ZL_Rd_Graf",
         [](zl::Link& l) {
             zl::TRetGraf g;
             return l.ZL_Rd_Graf(g, 1);
         },
         {{19, {1, 0, 25}}, {19, {1, 25, 26}}}},
        {"ZL_Wr_Graf", [](zl::Link& l) { return l.ZL_Wr_Graf(sampleGraf(), 1); },
         [] {
             const Bytes all = bytesOf(sampleGraf());
             return std::vector<std::pair<uint8_t, Bytes>>{
                 {20, cat({{1, 0, 25}, Bytes(all.begin(), all.begin() + 50)})},
                 {20, cat({{1, 25, 26}, Bytes(all.begin() + 50, all.end())})}};
         }()},
        {"ZL_Password_Wr", [](zl::Link& l) { return l.ZL_Password_Wr(4660); }, {{22, {0x34, 0x12, 0, 0}}}},
        {"ZL_TS_Rd",
         [](zl::Link& l) {
             zl::TSensors s;
             return l.ZL_TS_Rd(s);
         },
         [] {
             std::vector<std::pair<uint8_t, Bytes>> f;
             for (uint8_t i = 0; i < 9; ++i)
                 f.push_back({23, {i}});
             return f;
         }()},
        {"ZL_TS_Wr", [](zl::Link& l) { return l.ZL_TS_Wr(sampleSensors()); },
         [] {
             std::vector<std::pair<uint8_t, Bytes>> f;
             const auto s = sampleSensors();
             for (uint8_t i = 0; i < 9; ++i) {
                 const auto kb = uint16_t(s[i].Kb), kc = uint16_t(s[i].Kc);
                 f.push_back({24, {i, uint8_t(kb), uint8_t(kb >> 8), uint8_t(kc), uint8_t(kc >> 8)}});
             }
             return f;
         }()},
        {"ZL_Channel_Rd_Kf",
         [](zl::Link& l) {
             zl::TChannelKf k;
             return l.ZL_Channel_Rd_Kf(k, 1);
         },
         {{25, {1}}}},
        {"ZL_Channel_Wr_Kf",
         [](zl::Link& l) { return l.ZL_Channel_Wr_Kf(sampleKf(), 1); },
         {{26, cat({{1}, bytesOf(sampleKf())})}}},
        {"ZL_Rele_Control",
         [](zl::Link& l) {
             uint8_t r = 1;
             return l.ZL_Rele_Control(1, 1, r);
         },
         {{27, {1, 1, 1}}}},
        {"ZL_Ch_Control",
         [](zl::Link& l) {
             uint8_t a = 2;
             return l.ZL_Ch_Control(0, 1, a);
         },
         {{28, {0, 1, 2}}}},
        {"ZL_Arc_Erase", [](zl::Link& l) { return l.ZL_Arc_Erase(1); }, {{29, {1}}}},
    };
    return cases;
}

TEST_F(LinkE2E, EveryRequestSendsItsFrames)
{
    for (const auto& c : requestCases()) {
        SCOPED_TRACE(c.name);
        sim->clearRequests();
        EXPECT_TRUE(c.run(link));
        const auto seen = sim->requests();
        ASSERT_EQ(seen.size(), c.frames.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].addr, kAddr) << "frame " << i;
            EXPECT_EQ(seen[i].cmd, c.frames[i].first) << "frame " << i;
            EXPECT_EQ(seen[i].data, c.frames[i].second) << "frame " << i;
        }
    }
    EXPECT_EQ(slept, std::vector<int32_t>{10000});
}

TEST_F(LinkE2E, NothingIsSentWithoutAPortInUse)
{
    EXPECT_FALSE(link.PortOpen(0, 115200));
    EXPECT_EQ(link.ActivePort, 0);
    // Even with the library's port open, a link with no port in use stays quiet.
    ASSERT_NE(OpenCOM(zl::portName(kPort).c_str(), 115200), 0);
    sim->clearRequests();
    for (const auto& c : requestCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.run(link));
    }
    EXPECT_TRUE(sim->requests().empty());
    EXPECT_TRUE(slept.empty());
}

// --- round trips --------------------------------------------------------------

TEST_F(LinkE2E, WrittenSettingsReadBack)
{
    sim->withState([](zlsim::ControllerState& s) { s.clockStopped = true; });  // it runs in real time
    const auto clock = sampleClock();
    ASSERT_TRUE(link.ZL_Clock_Wr(clock));
    zl::TClock c;
    ASSERT_TRUE(link.ZL_Clock_Rd(c));
    EXPECT_EQ(c, clock);

    ASSERT_TRUE(link.ZL_Rele_Wr_Kf(sampleRele(), 1));
    zl::TReleKf r;
    ASSERT_TRUE(link.ZL_Rele_Rd_Kf(r, 1));
    EXPECT_EQ(r, sampleRele());

    ASSERT_TRUE(link.ZL_Holidays_Wr(sampleHolidays()));
    zl::THolidays h;
    ASSERT_TRUE(link.ZL_Holidays_Rd(h));
    EXPECT_EQ(h, sampleHolidays());

    ASSERT_TRUE(link.ZL_Ustavka_Wr(sampleDay(), 1, 8));
    zl::TDaySchedule d;
    ASSERT_TRUE(link.ZL_Ustavka_Rd(d, 1, 8));
    EXPECT_EQ(d, sampleDay());

    ASSERT_TRUE(link.ZL_Wr_Graf(sampleGraf(), 1));
    zl::TRetGraf g;
    ASSERT_TRUE(link.ZL_Rd_Graf(g, 1));
    EXPECT_EQ(g, sampleGraf());

    ASSERT_TRUE(link.ZL_TS_Wr(sampleSensors()));
    zl::TSensors s;
    ASSERT_TRUE(link.ZL_TS_Rd(s));
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(s[i].Kb, sampleSensors()[i].Kb) << i;
        EXPECT_EQ(s[i].Kc, sampleSensors()[i].Kc) << i;
    }

    ASSERT_TRUE(link.ZL_Channel_Wr_Kf(sampleKf(), 1));
    zl::TChannelKf k;
    ASSERT_TRUE(link.ZL_Channel_Rd_Kf(k, 1));
    EXPECT_EQ(k, sampleKf());

    ASSERT_TRUE(link.ZL_Password_Wr(9999));
    uint16_t pw = 0;
    sim->withState([&](zlsim::ControllerState& st) { pw = st.password; });
    EXPECT_EQ(pw, 9999);
}

TEST_F(LinkE2E, IdentificationReads)
{
    std::string info, comment;
    uint16_t serial = 0;
    sim->withState([](zlsim::ControllerState& s) { s.serial = 0x1234; });
    ASSERT_TRUE(link.ZL_Info_Rd(info));
    ASSERT_TRUE(link.ZL_Comment_Rd(comment));
    ASSERT_TRUE(link.ZL_Serial_Rd(serial));
    EXPECT_EQ(zl::cp1251::toUtf8(info), zlsim::defaultIdentity(2));
    EXPECT_EQ(zl::cp1251::toUtf8(comment), "Котельная, ул. Садовая 5");
    EXPECT_EQ(serial, 0x1234);
}

// --- port handling ------------------------------------------------------------

TEST_F(LinkE2E, PortOpenCases)
{
    uint16_t serial = 0;

    // The port in use: true at once, whatever the speed, without reopening
    // (its name no longer even resolves).
    ASSERT_EQ(::unlink(comPath("COM5").c_str()), 0);
    EXPECT_TRUE(link.PortOpen(kPort, 9600));
    EXPECT_EQ(link.ActivePort, kPort);
    EXPECT_TRUE(link.ZL_Serial_Rd(serial));
    ASSERT_EQ(::symlink(sim->slavePath().c_str(), comPath("COM5").c_str()), 0);

    // 0 closes the port: the library has no port left to send on.
    EXPECT_FALSE(link.PortOpen(0, 115200));
    EXPECT_EQ(link.ActivePort, 0);
    link.ActivePort = kPort;
    sim->clearRequests();
    EXPECT_FALSE(link.ZL_Serial_Rd(serial));
    EXPECT_TRUE(sim->requests().empty());
    link.ActivePort = 0;
    EXPECT_FALSE(link.PortOpen(0, 115200));  // nothing open: still false

    // A failed open leaves no port in use, also when one was open before.
    ASSERT_TRUE(link.PortOpen(kPort, 115200));
    EXPECT_FALSE(link.PortOpen(6, 115200));  // no COM6 here
    EXPECT_EQ(link.ActivePort, 0);
    link.ActivePort = kPort;
    sim->clearRequests();
    EXPECT_FALSE(link.ZL_Serial_Rd(serial));
    EXPECT_TRUE(sim->requests().empty());
    link.ActivePort = 0;

    // Two-digit numbers: port 15 is COM15.
    zlsim::Simulator& sim15 = startSim(15);
    EXPECT_EQ(zl::portName(15), "COM15");
    EXPECT_NE(link.PortAccessible(15), 0);
    ASSERT_TRUE(link.PortOpen(15, 115200));
    EXPECT_EQ(link.ActivePort, 15);
    sim->clearRequests();
    EXPECT_TRUE(link.ZL_Serial_Rd(serial));
    EXPECT_EQ(sim15.requestCount(7), 1u);
    EXPECT_EQ(sim->requestCount(7), 0u);
}

TEST_F(LinkE2E, PortNumbersOutsideTheRangeAreRefused)
{
    EXPECT_FALSE(link.PortOpen(0, 115200));
    EXPECT_NE(link.PortAccessible(kPort), 0);
    // Names that would resolve, were they ever asked for.
    for (const char* name : {"COM0", "COM256", "COM-1"})
        ASSERT_EQ(::symlink(sim->slavePath().c_str(), comPath(name).c_str()), 0) << name;
    for (int32_t n : {0, 256, -1, 1000, INT32_MIN}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(link.PortAccessible(n), 0);
        EXPECT_FALSE(link.PortOpen(n, 115200));
        EXPECT_EQ(link.ActivePort, 0);
    }
    EXPECT_EQ(zl::portName(0), "COM0");
    EXPECT_EQ(zl::portName(255), "COM255");
}

// --- success tests ------------------------------------------------------------

TEST_F(LinkE2E, WriteNeedsOneZeroByte)
{
    // A rejected write answers the single byte 1.
    EXPECT_FALSE(link.ZL_Password_Wr(10000));
    EXPECT_EQ(link.TxLen, 1);
    EXPECT_EQ(link.RxBuf[0], 1);

    // The two bytes 0, 0 are no acceptance either.
    zlsim::Faults f;
    f.lengthDelta = 1;
    f.count = 1;
    sim->setFaults(f);
    EXPECT_FALSE(link.ZL_Clock_Wr(sampleClock()));
    EXPECT_EQ(link.TxLen, 2);
    EXPECT_EQ(link.RxBuf[0], 0);

    EXPECT_TRUE(link.ZL_Clock_Wr(sampleClock()));
}

TEST_F(LinkE2E, ControlHandsBackTheReplyByte)
{
    // Any single byte succeeds, also one that a write would take as a refusal.
    uint8_t rele = 5;
    EXPECT_TRUE(link.ZL_Rele_Control(1, 1, rele));
    EXPECT_EQ(rele, 1);  // the controller's answer, not what was sent
    uint8_t action = 2;
    EXPECT_TRUE(link.ZL_Ch_Control(0, 1, action));
    EXPECT_EQ(action, 2);

    // Two bytes fail and the caller's byte keeps what was sent.
    zlsim::Faults f;
    f.lengthDelta = 1;
    f.count = 2;
    sim->setFaults(f);
    action = 1;
    EXPECT_FALSE(link.ZL_Ch_Control(0, 1, action));
    EXPECT_EQ(action, 1);
    rele = 0;
    EXPECT_FALSE(link.ZL_Rele_Control(1, 1, rele));
    EXPECT_EQ(rele, 0);
}

// --- replies of the wrong length ----------------------------------------------

// A record filled with a byte pattern, to see whether a read touched it.
template <typename T>
T marked()
{
    T r;
    const Bytes b(T::kSize, 0x5A);
    zl::decode(b.data(), r);
    return r;
}

template <size_t N, typename T>
std::array<T, N> markedArray()
{
    std::array<T, N> a;
    a.fill(marked<T>());
    return a;
}

struct ReadCase {
    const char* name;
    // Runs the read into a marked record; returns success and whether the
    // record is still exactly as marked.
    std::function<std::pair<bool, bool>(zl::Link&)> run;
};

template <typename Rec, typename F>
ReadCase readCase(const char* name, Rec mark, F read)
{
    return {name, [mark, read](zl::Link& l) {
                Rec r = mark;
                const bool ok = read(l, r);
                return std::make_pair(ok, r == mark);
            }};
}

std::vector<ReadCase> readCases()
{
    return {
        readCase("serial", uint16_t{0x5A5A}, [](zl::Link& l, uint16_t& v) { return l.ZL_Serial_Rd(v); }),
        readCase("state", marked<zl::TChannelState>(),
                 [](zl::Link& l, zl::TChannelState& v) { return l.ZL_State_Rd(v, 0); }),
        readCase("clock", marked<zl::TClock>(), [](zl::Link& l, zl::TClock& v) { return l.ZL_Clock_Rd(v); }),
        readCase("relay", marked<zl::TReleKf>(),
                 [](zl::Link& l, zl::TReleKf& v) { return l.ZL_Rele_Rd_Kf(v, 0); }),
        readCase("holidays", markedArray<zl::kHolidayCount, zl::THoliday>(),
                 [](zl::Link& l, zl::THolidays& v) { return l.ZL_Holidays_Rd(v); }),
        readCase("schedule", markedArray<zl::kUstavkaPerDay, zl::TUstavka>(),
                 [](zl::Link& l, zl::TDaySchedule& v) { return l.ZL_Ustavka_Rd(v, 0, 1); }),
        readCase("graph", marked<zl::TRetGraf>(),
                 [](zl::Link& l, zl::TRetGraf& v) { return l.ZL_Rd_Graf(v, 0); }),
        readCase("sensors", markedArray<zl::kSensorCount, zl::TTsRec>(),
                 [](zl::Link& l, zl::TSensors& v) { return l.ZL_TS_Rd(v); }),
        readCase("coefficients", marked<zl::TChannelKf>(),
                 [](zl::Link& l, zl::TChannelKf& v) { return l.ZL_Channel_Rd_Kf(v, 0); }),
    };
}

TEST_F(LinkE2E, ShortReplyFailsAndLeavesTheRecord)
{
    for (const auto& c : readCases()) {
        SCOPED_TRACE(c.name);
        // A full reply first, so the buffer holds bytes a short reply could borrow.
        ASSERT_EQ(c.run(link), std::make_pair(true, false));
        zlsim::Faults f;
        f.lengthDelta = -1;
        f.count = 1;
        sim->setFaults(f);
        EXPECT_EQ(c.run(link), std::make_pair(false, true));
        sim->clearFaults();
    }
}

TEST_F(LinkE2E, LongReplyIsCutToTheRecord)
{
    for (const auto& c : readCases()) {
        SCOPED_TRACE(c.name);
        zlsim::Faults f;
        f.lengthDelta = 3;
        sim->setFaults(f);
        EXPECT_EQ(c.run(link), std::make_pair(true, false));
    }
    sim->clearFaults();
    zl::TChannelKf plain, padded;
    ASSERT_TRUE(link.ZL_Channel_Rd_Kf(plain, 0));
    zlsim::Faults f;
    f.lengthDelta = 3;
    sim->setFaults(f);
    ASSERT_TRUE(link.ZL_Channel_Rd_Kf(padded, 0));
    EXPECT_EQ(padded, plain);
}

TEST_F(LinkE2E, TextEndsAtTheZeroOrTheReplyLength)
{
    // A long text first fills the receive buffer.
    const std::string longText(100, 'A');
    sim->withState([&](zlsim::ControllerState& s) { s.installation = longText; });
    std::string text;
    ASSERT_TRUE(link.ZL_Comment_Rd(text));
    EXPECT_EQ(text, longText);

    // A shorter reply without its zero ends at its own length.
    const std::string shortText = zl::cp1251::fromUtf8("Котельная №2");
    sim->withState([&](zlsim::ControllerState& s) { s.installation = shortText; });
    zlsim::Faults f;
    f.lengthDelta = -1;  // cuts the terminating zero
    f.count = 1;
    sim->setFaults(f);
    ASSERT_TRUE(link.ZL_Comment_Rd(text));
    EXPECT_EQ(text, shortText);
    // With its zero, the same.
    ASSERT_TRUE(link.ZL_Comment_Rd(text));
    EXPECT_EQ(text, shortText);

    // An identity reply with its zero beyond the buffer gives 128 bytes.
    sim->withState([](zlsim::ControllerState& s) { s.identity = std::string(200, 'B'); });
    ASSERT_TRUE(link.ZL_Info_Rd(text));
    EXPECT_EQ(text, std::string(128, 'B'));

    // An empty text is a success with an empty result.
    sim->withState([](zlsim::ControllerState& s) { s.identity.clear(); });
    text = "old";
    ASSERT_TRUE(link.ZL_Info_Rd(text));
    EXPECT_EQ(text, "");

    // A failed read leaves the text.
    zlsim::Faults silent;
    silent.silent = true;
    silent.count = 1;
    sim->setFaults(silent);
    link.timing.replyMs = zltest::kShortReplyMs;
    text = "old";
    EXPECT_FALSE(link.ZL_Info_Rd(text));
    EXPECT_EQ(text, "old");
}

// --- multi-frame requests -----------------------------------------------------

// Both frames have the one wait: the silent one costs the long wait.
TEST_F(LinkE2E, GraphReadWhoseSecondFrameGetsNoReply)
{
    ASSERT_TRUE(link.ZL_Wr_Graf(sampleGraf(), 0));
    zl::TRetGraf g = marked<zl::TRetGraf>();
    const auto old = g;

    zlsim::Faults silent;
    silent.silent = true;
    faultAfter(1, silent);
    EXPECT_FALSE(link.ZL_Rd_Graf(g, 0));

    EXPECT_EQ(zltest::requestsOf(*sim, 19).size(), 2u);
    for (size_t k = 0; k < 25; ++k)
        EXPECT_EQ(g.Points[k], sampleGraf().Points[k]) << k;
    for (size_t k = 25; k < 51; ++k)
        EXPECT_EQ(g.Points[k], old.Points[k]) << k;
}

TEST_F(LinkE2E, GraphWriteStopsAtAFailedFrame)
{
    // The simulator has two channels: channel 2 is refused with the byte 1.
    sim->clearRequests();
    EXPECT_FALSE(link.ZL_Wr_Graf(sampleGraf(), 2));
    EXPECT_EQ(link.RxBuf[0], 1);
    EXPECT_EQ(zltest::requestsOf(*sim, 20).size(), 1u);

    // A second frame that fails fails the whole write.
    sim->clearRequests();
    zlsim::Faults twoBytes;
    twoBytes.lengthDelta = 1;
    faultAfter(1, twoBytes);
    EXPECT_FALSE(link.ZL_Wr_Graf(sampleGraf(), 0));
    EXPECT_EQ(zltest::requestsOf(*sim, 20).size(), 2u);

    // The first reply is awaited as long as any, the second only as long as
    // the second piece's wait: here one long and one short, so that the same
    // late reply is taken and missed, both by far.
    link.timing.replyMs = zltest::kLongReplyMs;
    link.timing.graphSecondMs = zltest::kShortReplyMs;
    zlsim::Faults late;
    late.delayMs = zltest::kLateMs;
    late.count = 1;
    sim->setFaults(late);
    EXPECT_TRUE(link.ZL_Wr_Graf(sampleGraf(), 0));
    faultAfter(1, late);
    EXPECT_FALSE(link.ZL_Wr_Graf(sampleGraf(), 0));
}

TEST_F(LinkE2E, SensorLoopsStopAtTheFirstFailure)
{
    sim->clearRequests();
    zlsim::Faults twoBytes;
    twoBytes.lengthDelta = 1;
    faultAfter(2, twoBytes);
    EXPECT_FALSE(link.ZL_TS_Wr(sampleSensors()));
    const auto sent = zltest::requestsOf(*sim, 24);
    ASSERT_EQ(sent.size(), 3u);
    for (uint8_t i = 0; i < 3; ++i)
        EXPECT_EQ(sent[i].data.at(0), i);

    // The read: sensors before the failure are renewed, the rest keep theirs.
    sim->withState([](zlsim::ControllerState& s) {
        for (size_t i = 0; i < s.sensors.size(); ++i)
            s.sensors[i] = {static_cast<int16_t>(100 + i), 100, 0, static_cast<uint8_t>(i)};
    });
    auto sensors = markedArray<zl::kSensorCount, zl::TTsRec>();
    const auto old = sensors;
    zlsim::Faults shortReply;
    shortReply.lengthDelta = -1;
    faultAfter(4, shortReply);
    EXPECT_FALSE(link.ZL_TS_Rd(sensors));
    EXPECT_EQ(zltest::requestsOf(*sim, 23).size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(sensors[i].Value, 100 + int(i)) << i;
    for (size_t i = 4; i < 9; ++i)
        EXPECT_EQ(sensors[i], old[i]) << i;
}

// --- request details ----------------------------------------------------------

TEST_F(LinkE2E, PasswordFillerBytesAreZero)
{
    ASSERT_TRUE(link.ZL_Channel_Wr_Kf(sampleKf(), 1));
    ASSERT_NE(link.TxBuf[2], 0);  // left behind by the coefficient write
    ASSERT_NE(link.TxBuf[3], 0);
    sim->clearRequests();
    ASSERT_TRUE(link.ZL_Password_Wr(0x0102));
    const auto sent = zltest::requestsOf(*sim, 22);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, (Bytes{0x02, 0x01, 0x00, 0x00}));
}

TEST_F(LinkE2E, EraseSleepsBetweenSendAndReply)
{
    uint32_t before = 0, after = 0;
    sim->withState([&](zlsim::ControllerState& s) { before = s.ch[1].archiveErases; });
    EXPECT_TRUE(link.ZL_Arc_Erase(1));
    sim->withState([&](zlsim::ControllerState& s) { after = s.ch[1].archiveErases; });
    EXPECT_EQ(slept, std::vector<int32_t>{10000});
    EXPECT_EQ(after, before + 1);

    // The reply waits in the line during the pause and is still taken, and a
    // refusal is a failure.
    slept.clear();
    link.sleepMs = [this](int32_t ms) {
        slept.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    };
    EXPECT_FALSE(link.ZL_Arc_Erase(2));  // no channel 2
    EXPECT_EQ(slept, std::vector<int32_t>{10000});

    // A frame that cannot be sent ends the erase at once, without the pause.
    slept.clear();
    CloseCOM();
    EXPECT_FALSE(link.ZL_Arc_Erase(1));
    EXPECT_TRUE(slept.empty());
}

// The one test with the real pause: the erase must wait its full ten seconds.
TEST(LinkEraseRealTime, TakesTenSeconds)
{
    zltest::PortsFolder ports;
    ports.addSim(3);
    zl::Link link;
    ASSERT_TRUE(link.PortOpen(3, 115200));
    const auto t0 = SteadyClock::now();
    EXPECT_TRUE(link.ZL_Arc_Erase(0));
    const auto took = SteadyClock::now() - t0;
    EXPECT_GE(took, std::chrono::milliseconds(10000));
    // Not a second pause, however crowded the machine.
    EXPECT_LT(took, std::chrono::milliseconds(2 * 10000));
}

}  // namespace
