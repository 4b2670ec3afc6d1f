// The manual page: click sequences against the frames the simulated
// controller receives, and what the page enables and reports.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include "fixture.h"
#include "manualpage.h"
#include "page_fixture.h"

namespace {

using tarmis::ManualPage;
using Bytes = std::vector<uint8_t>;

struct Frame {
    uint8_t cmd;
    Bytes data;
    bool operator==(const Frame&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Frame& f)
{
    os << int(f.cmd) << ":";
    for (uint8_t b : f.data)
        os << ' ' << int(b);
    return os;
}

std::vector<Frame> frames(const zlsim::Simulator& sim)
{
    std::vector<Frame> out;
    for (const auto& r : sim.requests())
        out.push_back({r.cmd, r.data});
    return out;
}

constexpr uint8_t kRele = 27, kValve = 28;

// One user step on the page; Ch1 and Ch2 pick the channel selector's entry.
enum Step { ChManual, Open, Close, Stop, ReleManual, ReleControl, Ch1, Ch2 };

class ManualPageTest : public PageTest {
protected:
    ManualPage& page()
    {
        ctx.channel = [this] { return channel_; };
        return adopt(new ManualPage(ctx));
    }

    void run(ManualPage& p, const std::vector<Step>& steps)
    {
        for (Step s : steps) {
            switch (s) {
            case ChManual: p.cbChManual->click(); break;
            case Open: p.btOpen->click(); break;
            case Close: p.btClose->click(); break;
            case Stop: p.btStop->click(); break;
            case ReleManual: p.cbReleManual->click(); break;
            case ReleControl: p.cbReleControl->click(); break;
            case Ch1: channel_ = 0; break;
            case Ch2: channel_ = 1; break;
            }
        }
    }

    static bool valveButtons(const ManualPage& p)
    {
        EXPECT_EQ(p.btOpen->isEnabled(), p.btStop->isEnabled());
        EXPECT_EQ(p.btClose->isEnabled(), p.btStop->isEnabled());
        return p.btStop->isEnabled();
    }

    uint8_t channel_ = 0;
};

TEST_F(ManualPageTest, ClickSequencesSendExactlyTheirFrames)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<Frame> sent;
        bool buttonsEnabled;
        bool releControlEnabled;
    };
    const Case cases[] = {
        {"checking the valve box only unlocks the buttons", {ChManual}, {}, true, false},
        {"the first press carries manual mode", {ChManual, Open}, {{kValve, {0, 1, 1}}}, true, false},
        {"open, close, stop",
         {ChManual, Open, Close, Stop},
         {{kValve, {0, 1, 1}}, {kValve, {0, 1, 2}}, {kValve, {0, 1, 0}}},
         true,
         false},
        {"unchecking stops and leaves manual mode, pressed or not",
         {ChManual, ChManual},
         {{kValve, {0, 0, 0}}},
         false,
         false},
        {"the channel is taken at each click",
         {ChManual, Open, Ch2, Close},
         {{kValve, {0, 1, 1}}, {kValve, {1, 1, 2}}},
         true,
         false},
        {"buttons do nothing before manual mode", {Open, Close, Stop}, {}, false, false},
        {"relay manual mode starts with the relay off", {ReleManual}, {{kRele, {0, 1, 0}}}, false, true},
        {"relay on and off by hand",
         {ReleManual, ReleControl, ReleControl},
         {{kRele, {0, 1, 0}}, {kRele, {0, 1, 1}}, {kRele, {0, 1, 0}}},
         false,
         true},
        {"leaving relay manual mode with the relay on sends one frame",
         {Ch2, ReleManual, ReleControl, ReleManual},
         {{kRele, {1, 1, 0}}, {kRele, {1, 1, 1}}, {kRele, {1, 0, 0}}},
         false,
         false},
        {"relay box does nothing before manual mode", {ReleControl}, {}, false, false},
    };
    zlsim::Simulator& sim = connectSim();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        channel_ = 0;
        ManualPage& p = page();
        sim.clearRequests();
        run(p, c.steps);
        EXPECT_EQ(frames(sim), c.sent);
        EXPECT_EQ(valveButtons(p), c.buttonsEnabled);
        EXPECT_EQ(p.cbReleControl->isEnabled(), c.releControlEnabled);
        if (!c.releControlEnabled) {
            EXPECT_FALSE(p.cbReleControl->isChecked());
        }
        EXPECT_TRUE(dialogs.records().empty());
        delete &p;
    }
}

TEST_F(ManualPageTest, TheSimulatorKeepsWhatThePageSent)
{
    zlsim::Simulator& sim = connectSim();
    ManualPage& p = page();
    run(p, {ChManual, Open, Ch2, Close, ReleManual, ReleControl});
    sim.withState([](zlsim::ControllerState& s) {
        EXPECT_TRUE(s.ch[0].manualValve) << "channel 1 was sent nothing after the switch";
        EXPECT_EQ(s.ch[0].lastValveAction, 1);
        EXPECT_TRUE(s.ch[1].manualValve);
        EXPECT_EQ(s.ch[1].lastValveAction, 2);
        EXPECT_FALSE(s.ch[0].manualRele);
        EXPECT_TRUE(s.ch[1].manualRele);
        EXPECT_EQ(s.ch[1].state.Rele, 1);
    });
    run(p, {ChManual, ReleManual});
    sim.withState([](zlsim::ControllerState& s) {
        EXPECT_FALSE(s.ch[1].manualValve);
        EXPECT_FALSE(s.ch[1].manualRele);
        EXPECT_TRUE(s.ch[0].manualValve);
    });
}

TEST_F(ManualPageTest, WithoutAControllerNothingIsSentOrUnlocked)
{
    zlsim::Simulator& sim = ports.addSim(1);  // there, but no port is open
    ManualPage& p = page();
    run(p, {ChManual, Open, ReleManual, ReleControl});
    EXPECT_TRUE(p.cbChManual->isChecked());
    EXPECT_TRUE(p.cbReleManual->isChecked());
    EXPECT_FALSE(valveButtons(p));
    EXPECT_FALSE(p.cbReleControl->isEnabled());
    run(p, {ChManual, ReleManual});
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(ManualPageTest, FailedRequestsAreReportedOncePerClickAndNothingIsRolledBack)
{
    zlsim::Simulator& sim = connectSim();
    ManualPage& p = page();
    run(p, {ChManual, ReleManual});
    sim.clearRequests();

    // A reply of two bytes fails the control test.
    zlsim::Faults f;
    f.lengthDelta = 1;
    sim.setFaults(f);
    const struct {
        Step step;
        const char* message;
    } cases[] = {
        {Open, "Ошибка связи! (ZL_Ch_Control)"},
        {ReleControl, "Ошибка связи! (ZL_Rele_Control)"},
        {ChManual, "Ошибка связи! (ZL_Ch_Control)"},
        {ReleManual, "Ошибка связи! (ZL_Rele_Control)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.clear();
        run(p, {c.step});
        ASSERT_EQ(dialogs.records().size(), 1u);
        EXPECT_EQ(dialogs.records()[0].text, c.message);
        EXPECT_EQ(dialogs.records()[0].caption, "Ошибка");
        EXPECT_EQ(dialogs.records()[0].icon, zl::MsgIcon::Error);
    }
    EXPECT_EQ(sim.requests().size(), 4u);
    EXPECT_FALSE(p.cbChManual->isChecked());
    EXPECT_FALSE(valveButtons(p)) << "manual mode was left in the tool";
    EXPECT_FALSE(p.cbReleManual->isChecked());
    EXPECT_FALSE(p.cbReleControl->isEnabled());
}

TEST_F(TarmisTest, ManualPageDrivesTheChannelChosenOnTheChannelTab)
{
    zlsim::Simulator& sim = addSim(1);
    TMainForm& f = makeForm();
    f.FormShow();
    f.live().Timer1->stop();
    ManualPage& p = *f.tsChannel->tsManual;
    EXPECT_EQ(f.tsChannel->PageControl1->currentWidget(), &p) << "the first inner page";
    sim.clearRequests();
    p.cbChManual->click();
    p.btOpen->click();
    f.tsChannel->cbxChannel->setCurrentIndex(1);
    p.btClose->click();
    p.cbReleManual->click();
    EXPECT_EQ(frames(sim),
              (std::vector<Frame>{{kValve, {0, 1, 1}}, {kValve, {1, 1, 2}}, {kRele, {1, 1, 0}}}));
    EXPECT_TRUE(dialogs.records().empty());
}

}  // namespace
