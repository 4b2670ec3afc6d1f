// The live table on a bad line, end to end on the simulator: many ticks with
// faults drawn at random (seeded) over the three requests of each tick, and
// a spell of silence. The controller shows new values every tick, so a cell
// can only show what this tick's reply held or what it showed before.
#include <QLocale>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codecs.h"
#include "fixture.h"
#include "livetable.h"
#include "modes.h"
#include "timeouts.h"

namespace {

using Row = std::vector<QString>;

uint8_t bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

// Values of tick `k` on channel `ch`, unlike those of any other tick or
// channel; one alarm bit, so the alarm cell shows its text, or keeps the
// text it had when the bit lies at or below the rotation's cursor.
zl::TChannelState snapshot(int k, int ch)
{
    const int base = 10 * k + ch;
    zl::TChannelState s;
    s.Mode = int8_t((k + ch) % 8);
    s.ValveBits = uint8_t(2 << (k % 4));
    s.Rele = int8_t((k + ch) % 2);
    s.AlarmBits = uint8_t(1 << ((k + ch) % 8));
    s.TSet = int16_t(200 + base);
    s.TDir = int16_t(600 + base);
    s.TRet = int16_t(400 + base);
    s.TOut = int16_t(-100 - base);
    s.Tp1 = int16_t(500 + base);
    s.Tp2 = int16_t(-50 - base);
    s.TReq = int16_t(700 + base);
    s.TVozd = int16_t(1000 + 7 * base);
    s.Delta = int16_t(-base);
    return s;
}

zl::TClock clockOf(int k)
{
    return zl::TClock{0x00, 0x30, bcd(k % 24), 1, bcd(k % 28 + 1), bcd(k % 12 + 1), bcd(30 + k % 50)};
}

int alarmBit(const zl::TChannelState& s)
{
    int bit = 0;
    while (!(s.AlarmBits & (1 << bit)))
        ++bit;
    return bit;
}

// Row ch + 1 as the live table writes it from `s`, with `alarm` in the alarm cell.
Row rowOf(const zl::TChannelState& s, int ch, const QString& alarm)
{
    auto temp = [](int16_t v) { return QString::fromStdString(zl::TempToStr(v)); };
    return {QString::number(ch + 1),
            QString::fromStdString(zl::modeName(s.Mode)),
            QString(),
            s.Rele ? QStringLiteral("Вкл.") : QStringLiteral("Выкл."),
            alarm,
            temp(s.TSet),
            temp(s.TDir),
            temp(s.TRet),
            temp(s.TOut),
            temp(s.Tp1),
            temp(s.Tp2),
            temp(s.TReq),
            tarmis::livetable::hundredthsText(s.TVozd, QLocale::system().decimalPoint()),
            temp(s.Delta)};
}

std::string show(const Row& r)
{
    std::string out;
    for (const QString& c : r)
        out += "[" + c.toStdString() + "]";
    return out;
}

// A fault, whether a read that meets it fails, and the tick's reply wait:
// the tool's own 1900 ms where every reply must be taken, the steady wait
// where some are lost. A reply thirty short waits late comes during a later
// request and must not be taken for it; meanwhile the controller answers
// nothing, so that tick fails from its first request on. A reply longer
// than the record still holds it whole.
struct Kind {
    const char* what;
    zlsim::Faults fault;
    bool fails;
    int weight;
    int32_t replyMs = zltest::kSteadyReplyMs;
    bool holdsUp = false;  // spoils the tick from its first request on
};
constexpr int32_t kToolWait = zl::Timing{}.replyMs;
const Kind kKinds[] = {
    {"none", {}, false, 4, kToolWait},
    {"noise", {.noiseBytes = 200}, false, 2, kToolWait},
    {"late within the time-out", {.delayMs = 300}, false, 1, kToolWait},
    {"long", {.lengthDelta = 5}, false, 1, kToolWait},
    {"short", {.lengthDelta = -1}, true, 2},
    {"empty", {.lengthDelta = -28}, true, 1},
    {"lost", {.silent = true}, true, 1},
    {"bad CRC", {.badCrc = true}, true, 1},
    {"another address", {.foreignAddress = true}, true, 1},
    {"late past the time-out", {.delayMs = zltest::kLateMs}, true, 1, zltest::kShortReplyMs, true},
};
const Kind kSilence{"silence", {.silent = true}, true, 0};

class LiveTableSoak : public TarmisTest {
protected:
    Row row(int r) const
    {
        Row out;
        for (int c = 0; c < tarmis::livetable::kCols; ++c)
            out.push_back(form->live().sgMain->cell(c, r));
        return out;
    }
};

// Each tick asks state 1, state 2 and the clock, in this order; a fault
// spoils `count` replies from the `skip`-th on. Ticks 12 and 13 meet a
// controller that answers nothing.
TEST_F(LiveTableSoak, UnderRandomFaultsACellShowsOnlyWhatTheControllerSentAndSilenceBacksOff)
{
    zlsim::Simulator& sim = addSim(1);
    sim.withState([](zlsim::ControllerState& s) {
        s.frozen = true;
        s.clockStopped = true;  // each tick's date is compared after the tick
    });
    TMainForm& f = makeForm();
    f.FormShow();
    ASSERT_TRUE(dialogs.records().empty());
    ASSERT_EQ(f.state().ChannelCount, 2);

    // Kinds come from a shuffled deck, each as often as its weight, so
    // every kind is met.
    std::mt19937 rng(13);
    std::vector<const Kind*> deck;
    auto draw = [&]() -> const Kind& {
        if (deck.empty()) {
            for (const Kind& k : kKinds)
                deck.insert(deck.end(), size_t(k.weight), &k);
            std::shuffle(deck.begin(), deck.end(), rng);
        }
        const Kind* k = deck.back();
        deck.pop_back();
        return *k;
    };
    std::uniform_int_distribution<int> pickSkip(0, 2), pickCount(1, 2);

    constexpr int kTicks = 30;
    constexpr int kSilentFrom = 12, kSilentTo = 13;
    std::array<Row, 2> shown{row(1), row(2)};
    QString datePanel = f.panelText(2);
    int failedTicks = 0;
    std::set<std::string> met;
    for (int k = 0; k < kTicks; ++k) {
        const bool silence = k >= kSilentFrom && k <= kSilentTo;
        const Kind& kind = silence ? kSilence : draw();
        met.insert(kind.what);
        zlsim::Faults fault = kind.fault;
        fault.skip = silence ? 0 : pickSkip(rng);
        if (kind.holdsUp)
            fault.skip = 0;  // no reply of the tick must be taken at the short wait
        fault.count = silence ? 0 : pickCount(rng);
        auto spoilt = [&](int request) {
            return kind.fails && request >= fault.skip &&
                   (fault.count == 0 || kind.holdsUp || request < fault.skip + fault.count);
        };
        SCOPED_TRACE("tick " + std::to_string(k) + ": " + kind.what + ", skip " + std::to_string(fault.skip) +
                     ", count " + std::to_string(fault.count));

        sim.withState([&](zlsim::ControllerState& s) {
            s.ch[0].state = snapshot(k, 0);
            s.ch[1].state = snapshot(k, 1);
            s.clock = clockOf(k);
        });
        sim.setFaults(fault);
        link.timing.replyMs = kind.replyMs;
        const size_t boxesBefore = dialogs.records().size();
        const auto cursors = f.state().AlarmCursor;
        f.live().Timer1Timer();
        sim.clearFaults();
        // A late reply holds the controller up: one more request, given all
        // the time it needs, is answered only once the controller has caught up.
        zl::TClock probe;
        link.timing.replyMs = zltest::kLongReplyMs;
        ASSERT_TRUE(link.ZL_Clock_Rd(probe));

        int failed = 0;
        for (int ch = 0; ch < 2; ++ch) {
            SCOPED_TRACE("channel " + std::to_string(ch + 1));
            const Row now = row(ch + 1);
            if (spoilt(ch)) {
                ++failed;
                EXPECT_EQ(show(now), show(shown[size_t(ch)])) << "a failed read changes nothing";
            } else {
                // The scan starts one past the cursor (at 0 past 7) and stops at bit 7.
                const int bit = alarmBit(snapshot(k, ch));
                const int c = cursors[size_t(ch)];
                const QString alarm = bit > c || c >= 7 ? tarmis::livetable::alarmText(bit)
                                                        : shown[size_t(ch)][tarmis::livetable::kAlarmCol];
                EXPECT_EQ(show(now), show(rowOf(snapshot(k, ch), ch, alarm)));
                EXPECT_EQ(f.state().ChState[size_t(ch)], snapshot(k, ch));
            }
            shown[size_t(ch)] = now;
        }
        const QString date = f.panelText(2);
        if (spoilt(2))
            EXPECT_EQ(date, datePanel);
        else
            EXPECT_EQ(date, QString::fromStdString("Дата: " + zl::ClockDateText(clockOf(k))));
        datePanel = date;

        // One box per failing channel, shown with the timer off and set to
        // ten seconds; after the tick the timer runs, at ten seconds only
        // when a state read failed.
        ASSERT_EQ(dialogs.records().size(), boxesBefore + size_t(failed));
        for (size_t i = boxesBefore; i < dialogs.records().size(); ++i) {
            const auto& box = dialogs.records()[i];
            EXPECT_TRUE(box.text.startsWith("Ошибка связи! (ZL_State_Rd)")) << box.text.toStdString();
            EXPECT_EQ(box.timerActive, false);
            EXPECT_EQ(box.timerInterval, 10000);
        }
        EXPECT_TRUE(f.live().Timer1->isActive());
        EXPECT_EQ(f.live().Timer1->interval(), failed ? 10000 : 1000);
        failedTicks += failed > 0;
    }
    // The draw met every kind of fault, and both outcomes often enough.
    EXPECT_EQ(met.size(), std::size(kKinds) + 1);
    EXPECT_GE(failedTicks, 6);
    EXPECT_LE(failedTicks, kTicks - 6);
}

}  // namespace
