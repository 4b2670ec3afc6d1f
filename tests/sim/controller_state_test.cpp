/*
 * Drives ControllerState through handle(cmd, data) and tick(ms). handle returns an empty optional
 * when the controller stays silent, {1} when it refuses a write, {0} when it accepts one, and the
 * requested bytes for a read. tick moves the BCD clock and the live channel values. Tables of
 * cases check fixed reads, writes read back, refused requests, clock carries, manual relay and
 * valve, the frozen and clockStopped flags, and plausibility over a simulated day. The tables that
 * share one state run in order, so each accepted write stays in place for the cases after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "controller_state.h"
#include "cp1251.h"

using zlsim::ControllerState;
using Bytes = std::vector<uint8_t>;
using Reply = std::optional<Bytes>;

namespace {

// Held in CP1251 so byte comparisons match what command 9 returns: these bytes followed by a zero.
const std::string kPlace = zl::cp1251::fromUtf8("Котельная №1");

// Takes the first operand by value so it can be a brace list: cat({1}, {2, 3}) gives {1, 2, 3}.
Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes zeros(size_t n) { return Bytes(n, 0); }

// Bytes from, from + 1, … wrapping through the cast, e.g. counting(3, 0xFE) = {0xFE, 0xFF, 0x00};
// distinct bytes make a misplaced byte in a read-back visible.
Bytes counting(size_t n, uint8_t from)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(from + i);
    return b;
}

// Fields are BCD, so hour 23 is passed as 0x23, while the weekday is a plain 1 to 7.
zl::TClock clockOf(uint8_t h, uint8_t m, uint8_t s, uint8_t wd, uint8_t d, uint8_t mo, uint8_t y)
{
    zl::TClock c;
    c.Hour = h, c.Min = m, c.Sec = s, c.WeekDay = wd, c.Day = d, c.Month = mo, c.Year = y;
    return c;
}

// The channel's state record in wire form (kSize bytes), so whole records compare at once, fields
// not checked by name included.
Bytes stateBytes(const ControllerState& s, int c)
{
    Bytes b(zl::TChannelState::kSize);
    zl::encode(s.ch[c].state, b.data());
    return b;
}

}  // namespace

TEST(ControllerState, DefaultIdentityNamesTheModelAndChannels)
{
    // The "-2К" suffix must appear only for two channels, and the CP1251 text must fit 40 bytes,
    // which is fewer than its UTF-8 length since each Cyrillic letter there takes two bytes.
    const std::string two = zlsim::defaultIdentity(2), one = zlsim::defaultIdentity(1);
    EXPECT_NE(two.find("Тавс ЗL-41"), std::string::npos);
    EXPECT_NE(two.find("-2К"), std::string::npos);
    EXPECT_NE(one.find("Тавс ЗL-41"), std::string::npos);
    EXPECT_EQ(one.find("-2К"), std::string::npos);
    EXPECT_LE(zl::cp1251::fromUtf8(two).size(), 40u);
}

// Reads of the stock controller, byte for byte where the model fixes them.
TEST(ControllerState, ReadsAnswerFromTheModel)
{
    // Serial 1234 is 0x04D2, which command 7 returns low byte first as {0xD2, 0x04}.
    ControllerState s(2, 1234, "", kPlace, 1);
    const std::string ident = zl::cp1251::fromUtf8(zlsim::defaultIdentity(2));
    struct Case {
        const char* what;
        uint8_t cmd;
        Bytes req;
        Bytes reply;      // exact, unless empty
        size_t size = 0;  // otherwise only the length and first byte
        uint8_t first = 0;
    };
    // Graph points of the stock state fall by 6 from 600, two bytes each, low byte first: request
    // {channel, start, count} = {0, 0, 2} gives 600 (0x0258) and 594 (0x0252), and {1, 49, 2}
    // gives 306 and 300. Sensor 8 reads 0xF448 (-3000 as a signed 16-bit value), then 100, 0 and
    // 17. Day 8 of a schedule is six five-byte entries such as {5, 0, 0x26, 0x02, 1}.
    const Case cases[] = {
        {"identity", 3, {}, cat(Bytes(ident.begin(), ident.end()), {0})},
        {"serial", 7, {}, {0xD2, 0x04}},
        {"installation", 9, {}, cat(Bytes(kPlace.begin(), kPlace.end()), {0})},
        {"holidays", 15, {}, cat({1, 1, 7, 1, 8, 3, 1, 5, 9, 5, 12, 6, 4, 11}, zeros(18))},
        {"graph head", 19, {0, 0, 2}, {0x58, 0x02, 0x52, 0x02}},
        {"graph tail", 19, {1, 49, 2}, {0x32, 0x01, 0x2C, 0x01}},
        {"relay ch1", 13, {0}, {2, 100, 0, 0, 0, 0, 0, 0, 0, 5, 0}},
        {"missing sensor", 23, {8}, {0x48, 0xF4, 100, 0, 0, 0, 17}},
        {"hot water holiday", 17, {1, 8}, {5,  0, 0x26, 0x02, 1, 8,  0, 0xF4, 0x01, 1, 12, 0, 0xF4, 0x01, 1,
                                           17, 0, 0x26, 0x02, 1, 22, 0, 0xC2, 0x01, 0, 23, 0, 0xC2, 0x01, 0}},
        {"state ch1", 6, {0}, {}, 28, 0},
        {"clock", 11, {}, {}, 7, 0},
        {"kf heating", 25, {0}, {}, 37, 4},
        {"kf hot water", 25, {1}, {}, 37, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = s.handle(c.cmd, c.req);
        ASSERT_TRUE(r);
        if (!c.reply.empty()) {
            EXPECT_EQ(*r, c.reply);
        } else {
            ASSERT_EQ(r->size(), c.size);
            // The state record and the clock have no fixed first byte; channel 1's record is
            // decoded below instead.
            if (c.cmd != 6 && c.cmd != 11) {
                EXPECT_EQ((*r)[0], c.first);
            }
        }
    }
    // The state record carries the channel's mode and a plausible supply.
    const Reply st = s.handle(6, {1});
    zl::TChannelState cs;
    zl::decode(st->data(), cs);
    // Mode 1 matches the first coefficient byte of the hot-water channel read above.
    EXPECT_EQ(cs.Mode, 1);
    EXPECT_GT(cs.TDir, 300);
    EXPECT_LT(cs.TDir, 900);
}

TEST(ControllerState, WritesAreReadBack)
{
    struct Case {
        const char* what;
        uint8_t wcmd;
        Bytes wdata;
        uint8_t rcmd;
        Bytes rreq;
        Bytes expected;
    };
    // Wire order is seconds, minutes, hour, weekday, day, month, year, as the refused clock writes
    // below bear out.
    const Bytes clock{0x05, 0x59, 0x23, 0x07, 0x31, 0x12, 0x09};
    // Eleven bytes exactly: the write adds only the channel byte in front, and a twelfth data byte
    // is refused.
    const Bytes relay{6, 0x10, 0, 0x20, 0, 0x30, 0, 0x40, 0, 0x0F, 0};
    const Bytes kf = counting(37, 0x40);
    const Bytes day = counting(30, 1);
    const Bytes hol = counting(32, 2);
    // Schedule day 0 is all days, day 3 Wednesday, and day 9 is refused. A graph write carries
    // {channel, start, count} then two bytes per point, and {0, 25, 26} reaches the last of the 51
    // points.
    const Case cases[] = {
        {"clock", 12, clock, 11, {}, clock},
        {"relay ch2", 14, cat({1}, relay), 13, {1}, relay},
        {"holidays", 16, hol, 15, {}, hol},
        {"schedule ch1 Wed", 18, cat({0, 3}, day), 17, {0, 3}, day},
        {"schedule ch2 all days", 18, cat({1, 0}, day), 17, {1, 0}, day},
        {"graph piece", 20, {1, 25, 2, 0x34, 0x12, 0xFE, 0xFF}, 19, {1, 25, 2}, {0x34, 0x12, 0xFE, 0xFF}},
        {"graph whole tail", 20, cat({0, 25, 26}, counting(52, 9)), 19, {0, 25, 26}, counting(52, 9)},
        // Value and error count stay; only the gain and offset change.
        {"sensor", 24, {8, 95, 0, 0xFB, 0xFF}, 23, {8}, {0x48, 0xF4, 95, 0, 0xFB, 0xFF, 17}},
        {"coefficients", 26, cat({0}, kf), 25, {0}, kf},
    };
    // One state for every case; only channel 1's points 25 and 26 are written by the graph piece,
    // so its point 24 still reads 456 after the loop.
    ControllerState s(2, 1234, "", kPlace, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.handle(c.wcmd, c.wdata), Reply(Bytes{0}));
        EXPECT_EQ(s.handle(c.rcmd, c.rreq), Reply(c.expected));
    }
    // The rest of the graph is untouched by a piece.
    EXPECT_EQ(s.handle(19, {1, 24, 1}), Reply(Bytes{0xC8, 0x01}));  // 600 - 6 * 24

    // 0x270F is 9999, the highest password accepted; trailing data after the two password bytes is
    // ignored.
    EXPECT_EQ(s.handle(22, {0x0F, 0x27, 0xAA, 0xBB}), Reply(Bytes{0}));
    EXPECT_EQ(s.password, 9999);
    // Command 29 counts an archive erase on the channel named by its byte and on no other.
    EXPECT_EQ(s.handle(29, {1}), Reply(Bytes{0}));
    EXPECT_EQ(s.ch[1].archiveErases, 1u);
    EXPECT_EQ(s.ch[0].archiveErases, 0u);
}

TEST(ControllerState, ChannelModeFollowsCoefficients)
{
    // All coefficients but the first are zero; that first byte alone sets the state's Mode.
    ControllerState s(2, 1, "", "", 1);
    Bytes kf(37, 0);
    kf[0] = 5;
    ASSERT_EQ(s.handle(26, cat({1}, kf)), Reply(Bytes{0}));
    zl::TChannelState st;
    zl::decode(s.handle(6, {1})->data(), st);
    EXPECT_EQ(st.Mode, 5);
}

TEST(ControllerState, RejectsBadRequests)
{
    ControllerState s(1, 1, "", "", 1);  // one channel: channel byte 1 is out of range
    const Reply silent;
    // Bad reads get no answer, while bad writes, the archive erase included, are answered with
    // {1}.
    const Reply no = Bytes{1};
    struct Case {
        const char* what;
        uint8_t cmd;
        Bytes data;
        Reply expected;
    };
    // Manual relay (27) and valve (28) commands with bad arguments stay silent like reads.
    const Case cases[] = {
        {"state ch2", 6, {1}, silent},
        {"state no channel", 6, {}, silent},
        {"kf ch2", 25, {1}, silent},
        {"kf write ch2", 26, cat({1}, zeros(37)), no},
        {"kf write short", 26, cat({0}, zeros(36)), no},
        {"relay ch2", 13, {1}, silent},
        {"relay write ch2", 14, cat({1}, zeros(11)), no},
        {"relay write long", 14, cat({0}, zeros(12)), no},
        {"schedule day 9", 17, {0, 9}, silent},
        {"schedule write day 9", 18, cat({0, 9}, zeros(30)), no},
        {"schedule ch2", 17, {1, 1}, silent},
        {"graph past the end", 19, {0, 40, 12}, silent},
        {"graph ch2", 19, {1, 0, 25}, silent},
        {"graph write past the end", 20, cat({0, 50, 2}, zeros(4)), no},
        {"graph write count mismatch", 20, cat({0, 0, 25}, zeros(48)), no},
        {"clock bad BCD", 12, {0x5A, 0x00, 0x12, 1, 0x01, 0x01, 0x10}, no},
        {"clock hour 24", 12, {0x00, 0x00, 0x24, 1, 0x01, 0x01, 0x10}, no},
        {"clock 29.02 of a common year", 12, {0, 0, 0x12, 1, 0x29, 0x02, 0x09}, no},
        {"clock weekday 8", 12, {0, 0, 0x12, 8, 0x01, 0x01, 0x10}, no},
        {"clock short", 12, {0, 0, 0x12, 1, 0x01, 0x01}, no},
        {"clock read with data", 11, {0}, silent},
        {"sensor 9", 23, {9}, silent},
        {"sensor write 9", 24, {9, 100, 0, 0, 0}, no},
        {"holidays short", 16, zeros(31), no},
        {"password 10000", 22, {0x10, 0x27, 0, 0}, no},
        {"password short", 22, {0x01, 0x00}, no},
        {"relay control ch2", 27, {1, 1, 1}, silent},
        {"valve action 3", 28, {0, 1, 3}, silent},
        {"erase ch2", 29, {1}, no},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.handle(c.cmd, c.data), c.expected);
    }
    // The refused password and erase writes left the state untouched.
    EXPECT_EQ(s.password, 0);
    EXPECT_EQ(s.ch[0].archiveErases + s.ch[1].archiveErases, 0u);

    // Commands nobody sends: no answer.
    for (int cmd : {0, 1, 2, 21, 31, 64, 255})
        for (const Bytes& data : {Bytes{}, Bytes{0}}) {
            SCOPED_TRACE(cmd);
            // Unknown commands stay silent with or without data.
            EXPECT_EQ(s.handle(static_cast<uint8_t>(cmd), data), silent);
        }
}

TEST(ControllerState, ManualRelayAndValve)
{
    ControllerState s(2, 1, "", "", 1);
    auto& m = s.ch[0];
    m.rele.Mode = 0;  // automatic: always off
    s.tick(1000);
    ASSERT_EQ(m.state.Rele, 0);

    // Data is {channel, manual flag, value}; the reply echoes the value, and {0, 0, 0} hands the
    // relay back to the automatic rule.
    EXPECT_EQ(s.handle(27, {0, 1, 1}), Reply(Bytes{1}));
    EXPECT_EQ(m.state.Rele, 1);
    s.tick(5000);
    EXPECT_EQ(m.state.Rele, 1) << "manual relay held against the automatic rule";
    EXPECT_EQ(s.handle(27, {0, 0, 0}), Reply(Bytes{0}));
    EXPECT_EQ(m.state.Rele, 0);

    // A valve action of 1 opens (bit 0x02) and 2 closes (bit 0x04); one full stroke from 500
    // reaches the open end (0x08).
    m.valvePos = 500;
    EXPECT_EQ(s.handle(28, {0, 1, 1}), Reply(Bytes{1}));
    EXPECT_EQ(m.state.ValveBits, 0x02);
    s.tick(zlsim::kValveStrokeSeconds * 1000);
    EXPECT_EQ(m.state.ValveBits, 0x08) << "open end reached";
    EXPECT_EQ(s.handle(28, {0, 1, 2}), Reply(Bytes{2}));
    EXPECT_EQ(m.state.ValveBits, 0x04);
    // Closing from the open end takes a whole stroke; the extra second makes sure the closed end
    // (0x10) is reached.
    s.tick(zlsim::kValveStrokeSeconds * 1000 + 1000);
    EXPECT_EQ(m.state.ValveBits, 0x10) << "closed end reached";
    EXPECT_EQ(s.handle(28, {0, 1, 0}), Reply(Bytes{0}));
    s.tick(10000);
    EXPECT_EQ(m.valvePos, 0) << "stopped by hand: stays put";
    // 0x18 covers both end bits.
    EXPECT_EQ(s.ch[1].state.ValveBits & 0x18, 0) << "other channel untouched";

    // Back to the regulator: a cold supply far below its set point opens the valve.
    EXPECT_EQ(s.handle(28, {0, 0, 0}), Reply(Bytes{0}));
    EXPECT_FALSE(m.manualValve);
    // Action 0 with the manual flag clear returns the valve to the regulator, which opens it from
    // 0 within 30 seconds.
    s.tick(30000);
    EXPECT_GT(m.valvePos, 0);
}

// The weekday wraps 7 to 1, 2008 and 2000 are leap years, and year 0x99 carries into 0x00.
TEST(ControllerState, ClockCarries)
{
    struct Case {
        const char* what;
        zl::TClock from;
        int64_t ms;
        zl::TClock to;
    };
    const Case cases[] = {
        {"new year", clockOf(0x23, 0x59, 0x59, 7, 0x31, 0x12, 0x09), 1000,
         clockOf(0x00, 0x00, 0x00, 1, 0x01, 0x01, 0x10)},
        {"leap day", clockOf(0x23, 0x59, 0x59, 4, 0x28, 0x02, 0x08), 1000,
         clockOf(0x00, 0x00, 0x00, 5, 0x29, 0x02, 0x08)},
        {"after leap day", clockOf(0x23, 0x59, 0x59, 5, 0x29, 0x02, 0x08), 1000,
         clockOf(0x00, 0x00, 0x00, 6, 0x01, 0x03, 0x08)},
        {"common February", clockOf(0x23, 0x59, 0x59, 6, 0x28, 0x02, 0x09), 1000,
         clockOf(0x00, 0x00, 0x00, 7, 0x01, 0x03, 0x09)},
        {"year 2000 is leap", clockOf(0x12, 0x00, 0x00, 1, 0x28, 0x02, 0x00), 86'400'000,
         clockOf(0x12, 0x00, 0x00, 2, 0x29, 0x02, 0x00)},
        {"30 days", clockOf(0x23, 0x00, 0x00, 3, 0x30, 0x04, 0x21), 3'600'000,
         clockOf(0x00, 0x00, 0x00, 4, 0x01, 0x05, 0x21)},
        {"century", clockOf(0x23, 0x59, 0x59, 5, 0x31, 0x12, 0x99), 1000,
         clockOf(0x00, 0x00, 0x00, 6, 0x01, 0x01, 0x00)},
        {"minutes and hours", clockOf(0x09, 0x58, 0x30, 2, 0x10, 0x10, 0x24), 3'661'000,
         clockOf(0x10, 0x59, 0x31, 2, 0x10, 0x10, 0x24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerState s(2, 1, "", "", 1);
        // Frozen live values leave the clock running, so only the carry is tested here.
        s.frozen = true;
        s.clock = c.from;
        s.tick(c.ms);
        Bytes got(7), want(7);
        zl::encode(s.clock, got.data());
        zl::encode(c.to, want.data());
        EXPECT_EQ(got, want);
    }

    // Fractions of a second add up rather than get lost.
    ControllerState s(2, 1, "", "", 1);
    s.clock = clockOf(0x10, 0x00, 0x00, 1, 0x01, 0x01, 0x10);
    for (int i = 0; i < 40; ++i)
        s.tick(250);
    // 40 ticks of 250 ms make 10 seconds, so the BCD seconds read 0x10; truncating each tick to
    // whole seconds would leave 0x00.
    EXPECT_EQ(s.clock.Sec, 0x10);
}

// `frozen` holds the live values, `clockStopped` the clock; each leaves
// the other running.
TEST(ControllerState, FrozenStateAndStoppedClockHoldStillApart)
{
    // hourAfter is 0x14 when the clock runs: 08:00 plus six hours is 14 in BCD; a stopped clock
    // keeps 0x08.
    const struct Case {
        const char* what;
        bool frozen, clockStopped;
        bool valuesMove;
        uint8_t hourAfter;
    } cases[] = {
        {"frozen", true, false, false, 0x14},
        {"clock stopped", false, true, true, 0x08},
        {"both", true, true, false, 0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerState s(2, 1, "", "", 7);
        s.frozen = c.frozen;
        s.clockStopped = c.clockStopped;
        // A frozen state must keep this alarm value byte for byte through six hours.
        s.ch[0].state.AlarmBits = 0x09;
        const Bytes a = stateBytes(s, 0), b = stateBytes(s, 1);
        const auto sensors = s.sensors;
        const zl::TClock start = clockOf(0x08, 0x00, 0x00, 1, 0x01, 0x01, 0x10);
        s.clock = start;
        s.tick(6 * 3'600'000);
        if (c.valuesMove) {
            EXPECT_NE(stateBytes(s, 0), a);
        } else {
            EXPECT_EQ(stateBytes(s, 0), a);
            EXPECT_EQ(stateBytes(s, 1), b);
            for (size_t i = 0; i < sensors.size(); ++i)
                EXPECT_EQ(s.sensors[i].Value, sensors[i].Value);
        }
        EXPECT_EQ(s.clock.Hour, c.hourAfter);
        if (c.clockStopped) {
            EXPECT_EQ(s.clock, start);
        }
    }
}

TEST(ControllerState, LiveValuesStayPlausibleOverADay)
{
    ControllerState s(2, 1, "", "", 3);
    s.clock = clockOf(0x00, 0x00, 0x00, 1, 0x12, 0x01, 0x10);
    int alarmSteps = 0, steps = 0;
    int16_t minOut = 32767, maxOut = -32768;
    long sumDev = 0;
    // 8640 steps of 10 seconds make one day, so day 0x12 turns into 0x13.
    for (int i = 0; i < 24 * 360; ++i) {  // 10 s steps
        s.tick(10'000);
        for (int c = 0; c < 2; ++c) {
            const auto& st = s.ch[c].state;
            SCOPED_TRACE(testing::Message() << "channel " << c << " step " << i);
            ASSERT_GE(st.TOut, -400);
            ASSERT_LE(st.TOut, 300);
            ASSERT_GE(st.TDir, 50);
            ASSERT_LE(st.TDir, 1000);
            ASSERT_LT(st.TRet, st.TDir);
            ASSERT_GT(st.TRet, st.TDir - 200);
            ASSERT_GE(st.TVozd, 500);
            ASSERT_LE(st.TVozd, 3500);
            ASSERT_EQ(st.Delta, st.TSet - st.TDir);
            alarmSteps += st.AlarmBits != 0;
            ++steps;
            if (i > 360)  // after the first hour
                sumDev += std::abs(st.TSet - st.TDir);
        }
        minOut = std::min(minOut, s.ch[0].state.TOut);
        maxOut = std::max(maxOut, s.ch[0].state.TOut);
        ASSERT_EQ(s.ch[0].state.TOut, s.ch[1].state.TOut);
    }
    EXPECT_GT(maxOut - minOut, 10) << "the outside temperature moves";
    // Deviation is summed for i from 361 to 8639, 8279 steps per channel, over both channels.
    EXPECT_LT(sumDev / (2 * (24 * 360 - 361)), 40) << "supply keeps near its set point";
    EXPECT_GT(alarmSteps, 0) << "alarms come now and then";
    // steps ends at 17280, so alarms may show in at most 1727 channel-steps.
    EXPECT_LT(alarmSteps, steps / 10) << "but rarely";
    EXPECT_EQ(s.clock.Day, 0x13);
}

TEST(ControllerState, SwitchedOffChannelIdles)
{
    ControllerState s(2, 1, "", "", 5);
    Bytes kf(37, 0);
    // Starts from channel 2's own coefficients so only the first byte, the mode, changes to 0.
    zl::encode(s.ch[1].kf, kf.data());
    kf[0] = 0;
    ASSERT_EQ(s.handle(26, cat({1}, kf)), Reply(Bytes{0}));
    // One tick lets the mode change take hold before the hour-long comparison.
    s.tick(1000);
    const auto before = s.ch[1].state;
    s.tick(3'600'000);
    const auto& after = s.ch[1].state;
    EXPECT_EQ(after.Mode, 0);
    EXPECT_EQ(after.TDir, before.TDir);
    EXPECT_EQ(after.TRet, before.TRet);
    // Neither the opening (0x02) nor the closing (0x04) bit may be set.
    EXPECT_EQ(after.ValveBits & 0x06, 0);
    EXPECT_EQ(after.Rele, 0);
    EXPECT_EQ(after.AlarmBits, 0);
}

// The viewer's device-information writes, each followed by the read that
// shows whether the controller took it.
TEST(ControllerState, ViewerWritesAreReadBack)
{
    // An address write is the two guard bytes, then the address; only 1 to 127 is accepted.
    const uint8_t g0 = zl::kAddrWriteGuardDefault[0], g1 = zl::kAddrWriteGuardDefault[1];
    // 31 spaces: preceded by a zero they make the 32-byte field of "empty text", and alone the
    // write is refused.
    const Bytes blanks31(31, 0x20);
    const std::string place5 = zl::cp1251::fromUtf8("Цех 5");
    struct Case {
        const char* what;
        uint8_t wcmd;
        Bytes wdata;
        Bytes wreply;
        uint8_t rcmd;
        Bytes readBack;
    };
    const Case cases[] = {
        {"address 5", 4, {g0, g1, 5}, {0}, 5, {5}},
        {"address 127", 4, {g0, g1, 127}, {0}, 5, {127}},
        {"address 0 refused", 4, {g0, g1, 0}, {1}, 5, {127}},
        {"address 128 refused", 4, {g0, g1, 128}, {1}, 5, {127}},
        {"wrong guard refused", 4, {g1, g0, 9}, {1}, 5, {127}},
        {"guard alone refused", 4, {g0, g1}, {1}, 5, {127}},
        {"serial 0x1234", 8, {0x34, 0x12}, {0}, 7, {0x34, 0x12}},
        {"serial 65535", 8, {0xFF, 0xFF}, {0}, 7, {0xFF, 0xFF}},
        {"serial of 3 bytes refused", 8, {1, 2, 3}, {1}, 7, {0xFF, 0xFF}},
        {"text with zero and blanks",
         10,
         cat(cat(Bytes(place5.begin(), place5.end()), {0}), Bytes(26, 0x20)),
         {0},
         9,
         cat(Bytes(place5.begin(), place5.end()), {0})},
        {"empty text", 10, cat({0}, blanks31), {0}, 9, {0}},
        {"32 bytes without a zero", 10, counting(32, 0x41), {0}, 9, cat(counting(32, 0x41), {0})},
        {"31-byte field refused", 10, blanks31, {1}, 9, cat(counting(32, 0x41), {0})},
        {"33-byte field refused", 10, cat({0}, Bytes(32, 0x20)), {1}, 9, cat(counting(32, 0x41), {0})},
    };
    // Cases run in order on one state, so after each refused write the read still shows the last
    // accepted value, e.g. address 127 and the 32 letters.
    ControllerState s(2, 1234, "", kPlace, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.handle(c.wcmd, c.wdata), Reply(c.wreply));
        // The text read returns the field up to its first zero plus a zero, or all 32 bytes plus a
        // zero when there is none.
        EXPECT_EQ(s.handle(c.rcmd, {}), Reply(c.readBack));
    }
    // Reads with data stay unanswered, as every read of the controller.
    EXPECT_EQ(s.handle(5, {0}), Reply());

    // Another guard code, as an installer may set one.
    ControllerState other(1, 1, "", "", 1);
    // With addrGuard replaced, the default guard bytes are refused and only the new pair is
    // accepted.
    other.addrGuard = {0x12, 0x34};
    EXPECT_EQ(other.handle(4, {g0, g1, 9}), Reply(Bytes{1}));
    EXPECT_EQ(other.handle(4, {0x12, 0x34, 9}), Reply(Bytes{0}));
    EXPECT_EQ(other.address, 9);
}
