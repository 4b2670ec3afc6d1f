// The channel tab end to end on a simulated controller: its pages are read
// on show and on a change of channel, the write-all sends what was typed and
// reads it back, the week schedule goes to one day or to all, and every
// failure stops where it happens, with the live table kept out of the way.
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <functional>

#include "archivepage.h"
#include "codecs.h"
#include "fixture.h"
#include "channeltab.h"
#include "locales.h"
#include "manualpage.h"
#include "modepage.h"
#include "page_fixture.h"
#include "parampage.h"
#include "pidpage.h"
#include "qt_helpers.h"
#include "relepage.h"
#include "retgraphpage.h"
#include "stringgrid.h"
#include "threepospage.h"
#include "weekgraphpage.h"
#include "sim_requests.h"

namespace {

using tarmis::ChannelTab;
using zlsim::ControllerState;

// What each channel of the simulated controller holds at the start.
zl::TChannelKf sampleKf(int c)
{
    // Mode, Kp, Point2 and Out depend on the channel index, so a page showing the other channel's
    // set is caught. Index 0 gives Mode 4, Kp 10, Point2 200 and Out 0; index 1 gives Mode 5, Kp
    // 11, Point2 201 and Out 1.
    zl::TChannelKf k;
    k.Mode = uint8_t(4 + c);
    k.RegType = 1;
    k.Kp = int16_t(10 + c);
    k.Ki = 5;
    k.Kd = -3;
    k.DeadTime = 50;
    k.ArcPeriod = 6;
    k.ArcRewrite = 1;
    k.CycleTime = 10;
    k.ConstTime = 120;
    k.DeadZone = 20;
    k.K1 = 10;
    k.K2 = 12;
    k.Kc = 100;
    k.Point1 = 80;
    k.Point2 = int16_t(200 + c);
    k.TRetMax = 700;
    k.TDirMin = 300;
    k.TDirMax = 950;
    k.Out = uint8_t(c);
    return k;
}

// Only the second field differs per channel (100 or 101), which is enough to tell channel 1's
// relay set from channel 2's.
zl::TReleKf sampleRele(int c) { return zl::TReleKf{2, int16_t(100 + c), 0, 450, 30, 5}; }

zl::TRetGraf sampleGraf(int c)
{
    zl::TRetGraf g;
    // The points fall by 8 per index from 700, shifted by the channel. For channel 0, index 0 is
    // 700 and index 50 is 300; channel 1 adds 1 to each.
    for (size_t k = 0; k < g.Points.size(); ++k)
        g.Points[k] = int16_t(700 - 8 * int(k) + c);
    return g;
}

zl::TDaySchedule sampleDay(int c, int d)
{
    zl::TDaySchedule day;
    for (size_t i = 0; i < day.size(); ++i)
        day[i] =
            zl::TUstavka{int8_t(4 * i + c), int8_t(d * 5), int16_t(200 + 10 * d + int(i)), uint8_t(i % 2)};
    return day;
}

// Members are public: the case tables reach them through a reference.
class ChannelPages : public PageTest {
public:
    // The simulator holds known values on both channels and all days before the tab is built, so
    // every read the tests trigger can be compared with the sample functions.
    void SetUp() override
    {
        sim = &connectSim();
        sim->withState([](ControllerState& s) {
            s.frozen = true;
            for (int c = 0; c < 2; ++c) {
                s.ch[size_t(c)].kf = sampleKf(c);
                s.ch[size_t(c)].rele = sampleRele(c);
                s.ch[size_t(c)].graf = sampleGraf(c);
                for (int d = 0; d < zlsim::kDays; ++d)
                    s.ch[size_t(c)].week[size_t(d)] = sampleDay(c, d);
            }
        });
        tab = &adopt(new ChannelTab(ctx));
    }

    // The day index of each week-schedule request, in order.
    std::vector<int> days() const
    {
        std::vector<int> out;
        // Commands 17 and 18 carry the channel in byte 0 and the day in byte 1. Only the day is
        // gathered here.
        for (const auto& r : sim->requests())
            if (r.cmd == 17 || r.cmd == 18)
                out.push_back(r.data.at(1));
        return out;
    }
    zlsim::ChannelModel model(int c)
    {
        zlsim::ChannelModel m;
        // The model is copied out inside withState, so the test can compare it after the simulator
        // has moved on.
        sim->withState([&](ControllerState& s) { m = s.ch[size_t(c)]; });
        return m;
    }
    // Every page shows what the controller holds, no request or box left over.
    void refresh()
    {
        // The show reads every page, then requests and boxes are cleared, so each case counts only
        // what its own action caused.
        tab->tsChannelShow();
        sim->clearRequests();
        dialogs.clear();
    }
    void selectChannel(int c)
    {
        tab->cbxChannel->setCurrentIndex(c);
        // setCurrentIndex alone does not emit activated in Qt. The signal is emitted by hand so
        // the tab reacts as it would to a user's choice.
        emit tab->cbxChannel->activated(c);
    }
    void selectDay(int d)
    {
        // The signal is emitted by hand here too, since the page reads a day only on activated.
        tab->tsWeekGraph->cbxWeekDay->setCurrentIndex(d);
        emit tab->tsWeekGraph->cbxWeekDay->activated(d);
    }
    void retype(QLineEdit* e, const QString& keys)
    {
        // Selecting first makes the typed keys replace the whole text instead of being inserted
        // into it.
        e->selectAll();
        typeKeys(e, keys);
    }
    zl::StringGrid* week() { return tab->tsWeekGraph->sgGraf; }
    zl::StringGrid* graph() { return tab->tsRetGraph->sgRet; }

    // What the pages hold, collected the way the write-all collects it.
    void expectPagesShow(int c, int day)
    {
        SCOPED_TRACE("channel " + std::to_string(c + 1));
        zl::TChannelKf kf;
        // Each of the five pages fills its own fields of one TChannelKf. Comparing the whole
        // struct with sampleKf checks that together they hold the full coefficient set.
        tarmis::RecordPage<zl::TChannelKf>* pages[] = {tab->tsMode, tab->tsPID, tab->tsArc, tab->ts3x,
                                                       tab->tsParam};
        for (auto* p : pages)
            ASSERT_TRUE(p->collect(kf));
        EXPECT_EQ(kf, sampleKf(c));
        zl::TReleKf rele;
        ASSERT_TRUE(tab->tsRele->collect(rele));
        EXPECT_EQ(rele, sampleRele(c));
        zl::TRetGraf graf;
        ASSERT_TRUE(tab->tsRetGraph->collect(graf));
        EXPECT_EQ(graf, sampleGraf(c));
        expectWeekShows(sampleDay(c, day));
    }
    void expectWeekShows(const zl::TDaySchedule& day)
    {
        // Row 0 holds the titles, so the six set points sit in rows 1 to 6. Columns 1 to 4 are
        // hour, minute, temperature and relay.
        for (int r = 1; r <= 6; ++r) {
            const zl::TUstavka& p = day[size_t(r - 1)];
            EXPECT_EQ(week()->cell(1, r), QString::number(p.Hour)) << r;
            EXPECT_EQ(week()->cell(2, r), QString::number(p.Min)) << r;
            EXPECT_EQ(week()->cell(3, r), QString::fromStdString(zl::TempToStr(p.Temp))) << r;
            EXPECT_EQ(week()->cell(4, r), p.Rele ? "Вкл." : "Выкл.") << r;
        }
    }
    // The one box a failure shows, as an error box of the pages, and that
    // the live table was off while it was open.
    void expectOneErrorBox(const QString& text)
    {
        ASSERT_EQ(dialogs.records().size(), 1u);
        const auto& r = dialogs.records()[0];
        EXPECT_EQ(r.text, text);
        EXPECT_EQ(r.caption, "Ошибка");
        EXPECT_EQ(r.icon, zl::MsgIcon::Error);
        // A value of false means the box came up while the live table's timer was stopped, so no
        // tick could run between the failure and its report.
        EXPECT_EQ(r.timerActive, std::optional<bool>(false));
    }

    zlsim::Simulator* sim = nullptr;
    ChannelTab* tab = nullptr;
};

// ------------------------------------------------------------------ reads

TEST_F(ChannelPages, PagesAreReadOnShowOnChannelChangeAndWhenTheirTabComesUp)
{
    tab->tsChannelShow();
    // The reads go in this order: 17 for the week day, 19 and 19 for the graph's two frames, 13
    // for the relay set, 25 for the coefficient set. Every one is for channel index 0.
    EXPECT_EQ(zltest::commands(*sim), (std::vector<int>{17, 19, 19, 13, 25}));
    EXPECT_EQ(days(), std::vector<int>{8}) << "the holiday is the day shown at first";
    for (const auto& r : sim->requests())
        EXPECT_EQ(r.data.at(0), 0);
    expectPagesShow(0, 8);

    // A change of channel reads the three pages, then refreshes them all.
    sim->clearRequests();
    selectChannel(1);
    // The first four requests read the week, graph and relay pages for the new channel. The
    // following five are the full refresh, and only that refresh reads the coefficient set.
    EXPECT_EQ(zltest::commands(*sim), (std::vector<int>{17, 19, 19, 13, 17, 19, 19, 13, 25}));
    for (const auto& r : sim->requests())
        EXPECT_EQ(r.data.at(0), 1);
    expectPagesShow(1, 8);

    // The week, relay and graph pages read again each time they come up.
    const struct {
        QWidget* page;
        std::vector<int> cmds;
    } shows[] = {
        {tab->tsRele, {13}}, {tab->tsRetGraph, {19, 19}}, {tab->tsWeekGraph, {17}},
        {tab->tsMode, {}},   {tab->tsParam, {}},          {tab->tsManual, {}},
    };
    // Only the three pages listed with commands read on coming up. The mode, parameter and manual
    // pages show what was already read.
    for (const auto& s : shows) {
        SCOPED_TRACE(s.page->objectName().toStdString());
        sim->clearRequests();
        tab->PageControl1->setCurrentWidget(s.page);
        EXPECT_EQ(zltest::commands(*sim), s.cmds);
    }

    // Another day is read when chosen.
    sim->clearRequests();
    // Day index 3 gives a single week read for that day, and the cells then show channel 2's day
    // 3.
    selectDay(3);
    EXPECT_EQ(zltest::commands(*sim), std::vector<int>{17});
    EXPECT_EQ(days(), std::vector<int>{3});
    expectWeekShows(sampleDay(1, 3));
    EXPECT_TRUE(dialogs.records().empty());
}

// In the whole window: the first showing reads channel 1's pages (the main
// window's test sees that), and so does every return to the channel tab.
TEST_F(TarmisTest, ReturningToTheChannelTabReadsItsPagesAgain)
{
    zlsim::Simulator& sim = addSim(1);
    TMainForm& f = makeForm();
    f.FormShow();
    f.live().Timer1->stop();
    f.PageControl2->setCurrentIndex(1);
    sim.clearRequests();
    f.PageControl2->setCurrentWidget(f.tsChannel);
    EXPECT_EQ(zltest::commands(sim), (std::vector<int>{17, 19, 19, 13, 25}));
}

TEST_F(ChannelPages, GridsKeepTheirTitlesAndPointsSitAgainstTheirTemperatures)
{
    tab->tsChannelShow();
    EXPECT_EQ(graph()->cell(0, 0), "Тнар.");
    EXPECT_EQ(graph()->cell(1, 0), "Тобр.");
    // The row labels run from 15 down to -35, one degree per row (label = 16 - row). Row 1 shows
    // Points[50] and row 51 shows Points[0], so the point order is the reverse of the rows.
    EXPECT_EQ(graph()->cell(0, 1), "15");
    EXPECT_EQ(graph()->cell(0, 16), "0");
    EXPECT_EQ(graph()->cell(0, 17), "-1");
    EXPECT_EQ(graph()->cell(0, 51), "-35");
    EXPECT_EQ(graph()->cell(1, 1), QString::fromStdString(zl::TempToStr(sampleGraf(0).Points[50])));
    EXPECT_EQ(graph()->cell(1, 51), QString::fromStdString(zl::TempToStr(sampleGraf(0).Points[0])));
    for (int r = 0; r < 52; ++r)
        EXPECT_EQ(graph()->rowHeight(r), 15);

    const QStringList titles = {" №", " Часы", " Минуты", " Темп., °C", " Реле"};
    const int widths[] = {20, 54, 54, 72, 54};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(week()->cell(c, 0), titles[c]);
        EXPECT_EQ(week()->colWidth(c), widths[c]);
    }
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(week()->cell(0, r), QString::number(r));
    EXPECT_EQ(week()->width(), 263);
    // Index 0 is the all-days entry and 8 the holiday. The days 1 to 8 are the ones the all-days
    // apply writes one by one.
    EXPECT_EQ(tab->tsWeekGraph->cbxWeekDay->count(), 9);
    EXPECT_EQ(tab->tsWeekGraph->cbxWeekDay->itemText(0), "Уст. на все дни");
    EXPECT_EQ(tab->tsWeekGraph->cbxWeekDay->itemText(8), "Праздничный день");
}

TEST_F(ChannelPages, ValuesOutsideAFieldsRangeShowAtItsEdge)
{
    // Each value lies outside what its widget can show. The test checks that the widget lands on
    // its nearest edge or on no item, and never wraps.
    sim->withState([](ControllerState& s) {
        auto& m = s.ch[0];
        m.kf.Mode = 9;     // no such mode
        m.kf.RegType = 2;  // no such regulator
        m.kf.Out = 1;
        m.kf.Kp = -1234;
        m.kf.ArcPeriod = 1000;  // 10000 s
        // 40000 does not fit int16 and is stored as -25536. The spin box shows 40000 because the
        // page reads Kc as unsigned.
        m.kf.Kc = int16_t(40000 - 65536);
        m.kf.K1 = 15;
        m.kf.DeadZone = -5;
        m.kf.TDirMin = -50;
        m.rele.Mode = 7;  // no such relay mode
        m.rele.TimeMin = 12000;
        m.graf.Points[50] = zl::kMissing;
        m.week[8][0].Hour = -1;
    });
    tab->tsChannelShow();
    EXPECT_EQ(tab->tsMode->cbxMode->currentIndex(), -1);
    EXPECT_EQ(tab->tsMode->cbxType->currentIndex(), -1);
    EXPECT_EQ(tab->tsMode->cbxOut->currentText(), "Б");
    EXPECT_EQ(tab->tsPID->sped_kp->text(), "-1234");
    EXPECT_EQ(tab->tsArc->sped_acr_period->value(), 9999);
    EXPECT_EQ(tab->tsParam->sped_kc->value(), 40000) << "Kc is unsigned";
    // The masked fields show tenths: K1 15 becomes 1,5, DeadZone -5 becomes -,5, and TDirMin -50
    // becomes -5,0 with a leading blank.
    EXPECT_EQ(tab->tsParam->med_k1->displayText(), "1,5");
    EXPECT_EQ(tab->ts3x->med_dead_zone->displayText(), "-,5");
    EXPECT_EQ(tab->tsParam->med_t_dir_min->displayText(), " -5,0");
    EXPECT_EQ(tab->tsRele->cbxReleMode->currentIndex(), -1);
    EXPECT_EQ(tab->tsRele->spenRele_time_min->value(), 9999);
    // kMissing shows as question marks. Row 1 is Points[50], the point this case set.
    EXPECT_EQ(graph()->cell(1, 1), "???,?");
    EXPECT_EQ(week()->cell(1, 1), "-1");

    sim->withState([](ControllerState& s) {
        s.ch[0].kf.ArcPeriod = -3;
        s.ch[0].kf.Out = 5;
        s.ch[0].rele.TimeMin = -3;
    });
    tab->tsChannelShow();
    // A negative archive period or relay time stops at 0, the low edge of its spin box.
    EXPECT_EQ(tab->tsArc->sped_acr_period->value(), 0);
    EXPECT_EQ(tab->tsRele->spenRele_time_min->value(), 0);
    EXPECT_EQ(tab->tsMode->cbxOut->currentText(), "") << "no supply type left over";
}

TEST_F(ChannelPages, AFailedReadIsReportedAndTheOtherReadsGoOn)
{
    const struct {
        const char* name;
        // skip counts the good replies before the one cut short. A cut first graph frame drops the
        // second frame's request, while a cut second frame has already been asked for.
        int skip;  // replies before the failing one
        const char* request;
        std::vector<int> cmds;
    } cases[] = {
        {"week schedule", 0, "ZL_Ustavka_Rd", {17, 19, 19, 13, 25}},
        {"graph, first frame", 1, "ZL_Rd_Graf", {17, 19, 13, 25}},
        {"graph, second frame", 2, "ZL_Rd_Graf", {17, 19, 19, 13, 25}},
        {"relay set", 3, "ZL_Rele_Rd_Kf", {17, 19, 19, 13, 25}},
        {"coefficient set", 4, "ZL_Channel_Rd_Kf", {17, 19, 19, 13, 25}},
    };
    tab->tsChannelShow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller now holds channel 2's values on channel 1.
        sim->withState([](ControllerState& s) { s.ch[0] = s.ch[1]; });
        tab->PageControl1->setCurrentWidget(tab->tsManual);
        sim->clearRequests();
        dialogs.clear();
        zlsim::Faults cut;
        cut.lengthDelta = -1;
        cut.skip = c.skip;
        cut.count = 1;
        sim->setFaults(cut);

        tab->tsChannelShow();
        EXPECT_EQ(zltest::commands(*sim), c.cmds) << "every page was read";
        ASSERT_EQ(dialogs.records().size(), 1u);
        EXPECT_EQ(dialogs.records()[0].text, QString("Ошибка связи! (%1)").arg(c.request));
        EXPECT_EQ(dialogs.records()[0].caption, "Ошибка");
        // The manual page was made current before the show. It stays current, so a failed read
        // does not bring its page forward.
        EXPECT_EQ(tab->PageControl1->currentWidget(), tab->tsManual) << "a read pulls no page forward";

        // The page that failed kept channel 1's old values, whole.
        const std::string req = c.request;
        zl::TChannelKf kf;
        tab->tsMode->collect(kf);
        tab->tsPID->collect(kf);
        // Kp is one of the channel-dependent fields, so it shows whether the coefficient pages
        // took the new reply.
        EXPECT_EQ(kf.Kp, req == "ZL_Channel_Rd_Kf" ? sampleKf(0).Kp : sampleKf(1).Kp);
        zl::TReleKf rele;
        tab->tsRele->collect(rele);
        EXPECT_EQ(rele, req == "ZL_Rele_Rd_Kf" ? sampleRele(0) : sampleRele(1));
        zl::TRetGraf graf;
        tab->tsRetGraph->collect(graf);
        EXPECT_EQ(graf, req == "ZL_Rd_Graf" ? sampleGraf(0) : sampleGraf(1));
        expectWeekShows(req == "ZL_Ustavka_Rd" ? sampleDay(0, 8) : sampleDay(1, 8));

        // Back to channel 1's own values for the next row.
        sim->clearFaults();
        // The channel 1 values are restored and shown again, so the next row starts with every
        // page holding channel 1's own values.
        sim->withState([](ControllerState& s) {
            s.ch[0].kf = sampleKf(0);
            s.ch[0].rele = sampleRele(0);
            s.ch[0].graf = sampleGraf(0);
            s.ch[0].week[8] = sampleDay(0, 8);
        });
        tab->tsChannelShow();
    }
}

TEST_F(ChannelPages, WithoutAControllerNothingIsSentAndNothingChanges)
{
    tab->tsChannelShow();
    // From here the link has no controller. Every button and show below must send nothing and open
    // no box.
    link.PortOpen(0, 0);
    sim->clearRequests();
    // The label is spoiled on purpose: the graph page puts its labels back even without a
    // controller.
    graph()->setCell(0, 1, "x");
    // The timer is stopped here so the check below can prove the buttons start it again.
    live->Timer1->stop();

    tab->tsChannelShow();
    selectChannel(1);
    tab->PageControl1->setCurrentWidget(tab->tsRetGraph);
    tab->btWriteAll->click();
    tab->PageControl1->setCurrentWidget(tab->tsWeekGraph);
    tab->tsWeekGraph->btWgWr->click();
    EXPECT_TRUE(sim->requests().empty());
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_EQ(graph()->cell(0, 1), "15") << "the graph page writes its labels even so";
    EXPECT_TRUE(live->Timer1->isActive()) << "the live table runs again after each button";
    selectChannel(0);
    expectPagesShow(0, 8);
}

// -------------------------------------------------------------- write-all

// One field of the write-all, found by its name: what goes in (item text,
// typed keys, "=n" put in by the program, "0"/"1" for a check box) and what
// it shows once read back.
struct Entry {
    const char* field;
    const char* input;
    const char* shown;
};

void enter(QWidget* w, const QString& input)
{
    // A non-editable box takes the item with that text. An empty or unknown text finds -1, which
    // leaves no item selected; the bad-entry cases rely on this.
    if (auto* box = qobject_cast<QComboBox*>(w)) {
        if (box->isEditable())
            box->setEditText(input);
        else
            box->setCurrentIndex(box->findText(input));
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        if (input.startsWith('='))
            return spin->setValue(input.mid(1).toInt());
        spin->selectAll();
        typeKeys(spin, input);
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        // Check boxes take "1" as checked; any other input clears them.
        check->setChecked(input == "1");
    } else if (auto* edit = qobject_cast<tarmis::MaskEdit*>(w)) {
        edit->selectAll();
        typeKeys(edit, input);
    }
}

QString shown(QWidget* w)
{
    if (auto* box = qobject_cast<QComboBox*>(w))
        return box->currentText();
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return spin->text();
    if (auto* check = qobject_cast<QCheckBox*>(w))
        return check->isChecked() ? "1" : "0";
    // The masked text is trimmed because masked fields pad their value with blanks.
    if (auto* edit = qobject_cast<tarmis::MaskEdit*>(w))
        return edit->maskedText().trimmed();
    // An unknown widget type gives "?", so the comparison fails instead of passing by chance.
    return "?";
}

// The same entries, all typed with commas, run under a dot locale and a comma locale. This shows
// the pages read a comma whatever the system's separator.
class WriteAll : public ChannelPages, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override
    {
        // Where no suitable locale exists the case is skipped, so it cannot fail for reasons
        // outside the pages.
        if (!TestLocale::use(GetParam()))
            GTEST_SKIP() << "no locale with a decimal comma here";
        ChannelPages::SetUp();
    }
    // The locale is reset even after a skip or a failure, so later tests run under the usual one.
    void TearDown() override { TestLocale::reset(); }
};

TEST_P(WriteAll, SendsEveryFieldAsTypedAndReadsItBack)
{
    // The shown column differs from the input where a widget clamps or rounds. Ki 70000 becomes
    // 32767, the archive period 155 becomes 150, and ",5" becomes 0,5.
    const Entry entries[] = {
        {"cbxMode", "ОТП по гр.", "ОТП по гр."},
        {"cbxType", "ПИД", "ПИД"},
        {"cbxOut", "Б", "Б"},
        {"sped_kp", "-1234", "-1234"},
        {"sped_ki", "=70000", "32767"},  // int16 at most, not wrapped
        {"sped_kd", "=-70000", "-32768"},
        {"med_dead_time", "2,5", "2,5"},
        {"sped_acr_period", "155", "150"},  // tens of seconds
        {"cb_arc_rewrite", "0", "0"},
        {"sped_cycle_time", "30", "30"},
        {"sped_const_time", "=-5", "-5"},
        {"med_dead_zone", "-,5", "-,5"},
        {"med_k1", "1,5", "1,5"},
        {"med_k2", ",5", "0,5"},
        {"sped_kc", "=40000", "40000"},  // unsigned 16 bits
        {"med_poin1", "-12,5", "-12,5"},
        {"med_poin2", "5,5", "5,5"},
        {"med_t_ret_max", "999,9", "999,9"},
        {"med_t_dir_min", "-99,9", "-99,9"},
        {"med_t_dir_max", "-5,0", "-5,0"},
        {"cbxReleMode", "пост.включено", "пост.включено"},
        {"medRele_t_outside", "-7,5", "-7,5"},
        {"medRele_t_direct", "60,0", "60,0"},
        {"medRele_t_return", "45,5", "45,5"},
        {"medRele_t_Dreturn", "3,0", "3,0"},
        {"spenRele_time_min", "120", "120"},
    };
    // EXPECT, not ASSERT: a missing name fails the test but gives null, which qobject_cast turns
    // into no branch in enter and "?" in shown.
    auto field = [this](const char* name) {
        QWidget* w = tab->findChild<QWidget*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    };
    refresh();
    for (const Entry& e : entries)
        enter(field(e.field), QString::fromUtf8(e.input));
    // The graph: every point typed, with either separator.
    for (int r = 1; r <= 51; ++r)
        graph()->setCell(1, r, QString("%1%2%3").arg(r).arg(r % 2 ? "," : ".").arg(r % 10));

    tab->btWriteAll->click();
    EXPECT_TRUE(dialogs.records().empty());
    // The first four requests write the coefficient set, the relay set and the two graph frames.
    // The rest are reads.
    EXPECT_EQ(zltest::commands(*sim), (std::vector<int>{26, 14, 20, 20, 17, 19, 19, 13, 25, 13, 19, 19}))
        << "the three sets, then the read-back";
    for (const auto& r : sim->requests())
        EXPECT_EQ(r.data.at(0), 0);

    const zlsim::ChannelModel m = model(0);
    zl::TChannelKf kf;
    kf.Mode = 5;
    kf.RegType = 0;
    kf.Kp = -1234;
    kf.Ki = 32767;
    kf.Kd = -32768;
    // Masked fields go in tenths: 2,5 becomes 25, -12,5 becomes -125, and 999,9 becomes 9999.
    kf.DeadTime = 25;
    // The archive period is sent in tens of seconds with the remainder dropped, so 155 becomes 15.
    kf.ArcPeriod = 15;
    kf.ArcRewrite = 0;
    kf.CycleTime = 30;
    kf.ConstTime = -5;
    kf.DeadZone = -5;
    kf.K1 = 15;
    kf.K2 = 5;
    // 40000 is written through its int16 bit pattern, -25536, the same way the controller reports
    // it.
    kf.Kc = int16_t(40000 - 65536);
    kf.Point1 = -125;
    kf.Point2 = 55;
    kf.TRetMax = 9999;
    kf.TDirMin = -999;
    kf.TDirMax = -50;
    kf.Out = 1;
    EXPECT_EQ(m.kf, kf);
    EXPECT_EQ(m.rele, (zl::TReleKf{6, -75, 600, 455, 30, 120}));
    // The reversed order matches the rows: row 1 is Points[50]. Row 13's "13,3" gives 133.
    for (int r = 1; r <= 51; ++r)
        EXPECT_EQ(m.graf.Points[size_t(51 - r)], r * 10 + r % 10) << "row " << r;
    // The week schedule keeps every sample day, since it is written only by the week page's own
    // apply.
    for (int d = 0; d < zlsim::kDays; ++d)
        EXPECT_EQ(m.week[size_t(d)], sampleDay(0, d)) << "the week schedule is not the write-all's";

    for (const Entry& e : entries)
        EXPECT_EQ(shown(field(e.field)), QString::fromUtf8(e.shown)) << e.field;
    EXPECT_EQ(graph()->cell(1, 1), "1,1");
    EXPECT_EQ(graph()->cell(1, 2), "2,2") << "typed with a full stop, shown with a comma";
    EXPECT_TRUE(live->Timer1->isActive());
}

INSTANTIATE_TEST_SUITE_P(Locales, WriteAll, ::testing::Values("dot", "comma"));

TEST_F(ChannelPages, ArchivePeriodGoesInTensOfSeconds)
{
    // The period is sent divided by 10 and shown multiplied by 10. For example, 15 goes as 1 and
    // shows 10, and 9999 goes as 999 and shows 9990. Anything below 10 goes as 0.
    const struct {
        int typed;
        int16_t sent;
        int shown;
    } cases[] = {{15, 1, 10}, {9999, 999, 9990}, {5, 0, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        refresh();
        tab->tsArc->sped_acr_period->setValue(c.typed);
        tab->btWriteAll->click();
        EXPECT_EQ(model(0).kf.ArcPeriod, c.sent);
        EXPECT_EQ(tab->tsArc->sped_acr_period->value(), c.shown);
    }
}

TEST_F(ChannelPages, AFailedRequestStopsTheWriteAllThereAndKeepsTheEntries)
{
    const struct {
        const char* name;
        // skip is also the index of the write that fails, in the order 26, 14, 20, 20.
        int skip;  // replies before the failing one
        std::vector<int> cmds;
        const char* request;
    } cases[] = {
        {"coefficient set", 0, {26}, "ZL_Channel_Wr_Kf"},
        {"relay set", 1, {26, 14}, "ZL_Rele_Wr_Kf"},
        {"graph, first frame", 2, {26, 14, 20}, "ZL_Wr_Graf"},
        {"graph, second frame", 3, {26, 14, 20, 20}, "ZL_Wr_Graf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refresh();
        tab->PageControl1->setCurrentWidget(tab->tsParam);
        sim->clearRequests();
        // Entries on three different pages, so the test can check that none of them is overwritten
        // by a read after the failure.
        retype(tab->tsParam->med_poin1, "-12,5");
        retype(tab->tsRele->medRele_t_outside, "-7,5");
        graph()->setCell(1, 1, "33,3");
        zlsim::Faults f;
        f.lengthDelta = 1;  // a write answered with two bytes is not accepted
        f.skip = c.skip;
        f.count = 1;
        sim->setFaults(f);
        // The timer runs before the click, so the error box's timerActive check shows the
        // write-all stopped it.
        live->Timer1->start();

        tab->btWriteAll->click();
        EXPECT_EQ(zltest::commands(*sim), c.cmds) << "nothing after the failure, no read-back";
        expectOneErrorBox(QString("Ошибка связи! (%1)").arg(c.request));
        // Whichever write fails, the graph page is current afterwards, even though the parameter
        // page was current before.
        EXPECT_EQ(tab->PageControl1->currentWidget(), tab->tsRetGraph);
        EXPECT_EQ(tab->tsParam->med_poin1->maskedText(), "-12,5");
        // The relay field's masked text keeps its leading blank, unlike the parameter field,
        // because it is compared untrimmed.
        EXPECT_EQ(tab->tsRele->medRele_t_outside->maskedText(), " -7,5");
        EXPECT_EQ(graph()->cell(1, 1), "33,3");
        EXPECT_TRUE(live->Timer1->isActive());
        live->Timer1->stop();
        sim->clearFaults();
    }
}

// One bad entry in each kind of field: its page comes forward as it stands
// (no read over the entries), its message is shown, nothing is sent.
TEST_F(ChannelPages, ABadEntryIsReportedOnItsPageAndNothingIsSent)
{
    struct Spoil {
        const char* field;
        const char* input;  // as `enter` takes it; a grid cell's text
        // col and row are used only when the field is a grid. Other fields go through enter.
        int col = 0, row = 0;
    };
    const struct {
        const char* name;
        std::vector<Spoil> spoils;
        const char* page;
        const char* message;
    } cases[] = {
        {"mode without a selection", {{"cbxMode", ""}}, "tsMode", "Неверные данные!"},
        {"supply type naming no item", {{"cbxOut", "В"}}, "tsMode", "Неверные данные!"},
        {"masked field without a digit",
         {{"med_dead_time", ","}},
         "tsPID",
         "' , ' не является вещественным числом"},
        {"masked field without its last digit",
         {{"med_poin2", "21,"}},
         "tsParam",
         "' 21, ' не является вещественным числом"},
        {"relay mode without a selection", {{"cbxReleMode", ""}}, "tsRele", "Неверные данные!"},
        {"relay threshold blanked",
         {{"medRele_t_Dreturn", " "}},
         "tsRele",
         "'   , ' не является вещественным числом"},
        {"graph point no number",
         {{"sgRet", "abc", 1, 20}},
         "tsRetGraph",
         "'abc' не является вещественным числом"},
        {"graph point beyond 16 bits", {{"sgRet", "5000,0", 1, 20}}, "tsRetGraph", "Неверные данные!"},
        {"graph point missing",
         {{"sgRet", "???,?", 1, 20}},
         "tsRetGraph",
         "'???,?' не является вещественным числом"},
        {"the first bad field decides",
         {{"sgRet", "abc", 1, 20}, {"cbxType", ""}},
         "tsMode",
         "Неверные данные!"},
        {"hour no number", {{"sgGraf", "7h", 1, 3}}, "tsWeekGraph", "'7h' не является целым числом"},
        {"hour beyond a byte", {{"sgGraf", "300", 1, 3}}, "tsWeekGraph", "Неверные данные!"},
        {"minute beyond a byte", {{"sgGraf", "-129", 2, 3}}, "tsWeekGraph", "Неверные данные!"},
        {"set point no number",
         {{"sgGraf", "21,5,", 3, 3}},
         "tsWeekGraph",
         "'21,5,' не является вещественным числом"},
        {"set point beyond 16 bits", {{"sgGraf", "-3300", 3, 3}}, "tsWeekGraph", "Неверные данные!"},
        {"relay in small letters", {{"sgGraf", "вкл.", 4, 3}}, "tsWeekGraph", "Неверные данные!"},
        {"relay without its full stop", {{"sgGraf", "Выкл", 4, 3}}, "tsWeekGraph", "Неверные данные!"},
        {"relay with a trailing blank", {{"sgGraf", "Вкл. ", 4, 3}}, "tsWeekGraph", "Неверные данные!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Week-grid spoils go through the week page's apply button while that page is current. All
        // others go through the write-all from the manual page, so the page check below proves the
        // bad page was brought forward.
        const bool apply = std::string(c.page) == "tsWeekGraph";
        refresh();
        // The static_cast gives both branches of the conditional the same QWidget* type.
        tab->PageControl1->setCurrentWidget(apply ? static_cast<QWidget*>(tab->tsWeekGraph) : tab->tsManual);
        sim->clearRequests();
        for (const Spoil& sp : c.spoils) {
            QWidget* w = tab->findChild<QWidget*>(sp.field);
            ASSERT_TRUE(w) << sp.field;
            if (auto* grid = qobject_cast<zl::StringGrid*>(w))
                grid->setCell(sp.col, sp.row, QString::fromUtf8(sp.input));
            else
                enter(w, QString::fromUtf8(sp.input));
        }
        live->Timer1->start();

        (apply ? tab->tsWeekGraph->btWgWr : tab->btWriteAll)->click();
        EXPECT_TRUE(sim->requests().empty()) << "not a write, not a read";
        expectOneErrorBox(QString::fromUtf8(c.message));
        // When two fields are bad, the one checked first names the page. In the mixed case the
        // mode page wins over the graph.
        EXPECT_EQ(tab->PageControl1->currentWidget(), tab->findChild<QWidget*>(c.page));
        EXPECT_TRUE(live->Timer1->isActive());
        live->Timer1->stop();
    }
    // A refused cell is the current one, so the user sees which.
    refresh();
    // After a grid refusal the bad cell becomes current, so its row and column point the user to
    // it.
    graph()->setCell(1, 20, "abc");
    tab->btWriteAll->click();
    EXPECT_EQ(graph()->currentRow(), 20);
    EXPECT_EQ(graph()->currentColumn(), 1);
}

// ------------------------------------------------------------ week schedule

TEST_F(ChannelPages, ApplySendsTheDayShownOrEveryDayAndReadsItBack)
{
    // Hours and minutes that fit a byte go as typed, whatever the clock says.
    const char* const typed[6][4] = {
        {"24", "75", "21,5", "Вкл."}, {"-1", "0", "-5", "Выкл."},        {"6", "30", "18.4", "Вкл."},
        {"12", "59", "0,0", "Выкл."}, {"127", "-128", "3276,7", "Вкл."}, {" 23 ", "$1F", "-3276,8", "Выкл."},
    };
    // What the typed grid must turn into, point for point. For example, "21,5" becomes 215 and
    // "-5" becomes -50.
    const zl::TDaySchedule sent = {{
        {24, 75, 215, 1},
        {-1, 0, -50, 0},
        {6, 30, 184, 1},
        {12, 59, 0, 0},
        {127, -128, 32767, 1},
        {23, 31, -32768, 0},
    }};
    auto typeDay = [&] {
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 4; ++c)
                week()->setCell(c, r, QString::fromUtf8(typed[r - 1][c - 1]));
    };
    refresh();
    tab->PageControl1->setCurrentWidget(tab->tsWeekGraph);

    selectDay(3);
    sim->clearRequests();
    typeDay();
    tab->tsWeekGraph->btWgWr->click();
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_EQ(zltest::commands(*sim), (std::vector<int>{18, 17}));
    EXPECT_EQ(days(), (std::vector<int>{3, 3}));
    EXPECT_EQ(sim->requests()[0].data.at(0), 0);
    // The request holds byte 0 for the channel, byte 1 for the day, then five bytes per set point
    // from byte 2. The second point's hour is at byte 7.
    EXPECT_EQ(sim->requests()[0].data.at(2), 24);
    EXPECT_EQ(sim->requests()[0].data.at(2 + 5), 255) << "-1 goes as the byte 255";
    const zlsim::ChannelModel one = model(0);
    EXPECT_EQ(one.week[3], sent);
    // Only day 3 changed. An apply for one day leaves the other eight as they were.
    for (int d : {0, 1, 2, 4, 5, 6, 7, 8})
        EXPECT_EQ(one.week[size_t(d)], sampleDay(0, d)) << d;
    expectWeekShows(sent);

    // All days: day 0, then 1 to 8, then day 0 read back.
    selectDay(0);
    sim->clearRequests();
    typeDay();
    tab->tsWeekGraph->btWgWr->click();
    EXPECT_TRUE(dialogs.records().empty());
    // Nine writes of the same grid, day 0 first and then days 1 to 8, followed by one read of day
    // 0, the day shown.
    EXPECT_EQ(zltest::commands(*sim), (std::vector<int>{18, 18, 18, 18, 18, 18, 18, 18, 18, 17}));
    EXPECT_EQ(days(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0}));
    for (const auto& w : model(0).week)
        EXPECT_EQ(w, sent);
    // Channel 2's week is untouched. All-days means every day of the selected channel only.
    EXPECT_EQ(model(1).week[0], sampleDay(1, 0)) << "the other channel is left alone";
    expectWeekShows(sent);
    EXPECT_TRUE(live->Timer1->isActive());
}

TEST_F(ChannelPages, AFailedDayStopsTheApplyThereAndKeepsTheEntries)
{
    const struct {
        int day;   // the day selected
        // skip is also the index, in c.days, of the day whose write fails. With day 0 and skip 5,
        // days 0 to 5 are sent and day 5 fails.
        int skip;  // days sent before the failing one
        std::vector<int> days;
    } cases[] = {
        {0, 0, {0}},
        {0, 5, {0, 1, 2, 3, 4, 5}},
        {0, 8, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {8, 0, {8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("day " + std::to_string(c.day) + ", failing after " + std::to_string(c.skip));
        // Every day starts with its sample values again, so an hour of 13 below can only come from
        // this row's writes.
        sim->withState([](ControllerState& s) {
            for (int d = 0; d < zlsim::kDays; ++d)
                s.ch[0].week[size_t(d)] = sampleDay(0, d);
        });
        refresh();
        tab->PageControl1->setCurrentWidget(tab->tsWeekGraph);
        selectDay(c.day);
        sim->clearRequests();
        dialogs.clear();
        week()->setCell(1, 1, "13");
        zlsim::Faults f;
        f.lengthDelta = 1;
        f.skip = c.skip;
        f.count = 1;
        sim->setFaults(f);
        live->Timer1->start();

        tab->tsWeekGraph->btWgWr->click();
        EXPECT_EQ(days(), c.days) << "no day after the failure, no read-back";
        EXPECT_EQ(zltest::commands(*sim), std::vector<int>(c.days.size(), 18));
        expectOneErrorBox("Ошибка связи! (ZL_Ustavka_Wr)");
        EXPECT_EQ(week()->cell(1, 1), "13");
        // The days before the failing one changed; the simulator takes the
        // failing one itself too, only its answer goes wrong.
        const zlsim::ChannelModel m = model(0);
        for (int d = 0; d < zlsim::kDays; ++d) {
            // A day counts as written when its first hour is 13. The failing day is included
            // because only the simulator's reply to it was spoiled.
            const bool sent = std::find(c.days.begin(), c.days.end(), d) != c.days.end();
            EXPECT_EQ(m.week[size_t(d)][0].Hour == 13, sent) << d;
        }
        EXPECT_TRUE(live->Timer1->isActive());
        live->Timer1->stop();
        sim->clearFaults();
    }
}

// ------------------------------------------------ pages that were not read

// A read that fails leaves the fields as they were: another channel's values,
// or another day's. Nothing is sent from such a page until a read for what
// is selected comes through; the box names the pages to read again.
const char* const kKfPages =
    "«Режим работы», «Настройка 3х-позиц. закона», «Настройка ПИД», «Архивирование», «Другие параметры»";

QString unreadText(const QString& pages, int channel)
{
    // A single page has no "», «" between names, so it gets the singular wording. Several pages
    // get the plural.
    const bool one = !pages.contains("», «");
    return QString(
               one ? "Страница %1 не прочитана из регулятора для канала %2.\n"
                     "Ничего не записано: прочитайте её ещё раз (выберите канал снова) и повторите запись."
                   : "Страницы %1 не прочитаны из регулятора для канала %2.\n"
                     "Ничего не записано: прочитайте их ещё раз (выберите канал снова) и повторите запись.")
        .arg(pages)
        .arg(channel);
}

TEST_F(ChannelPages, AWriteAllSendsNothingFromAPageWhoseReadForTheChannelFailed)
{
    // Choosing channel 2 asks: 17 19 19 13 (the three pages), then 17 19 19 13 25 (the refresh).
    const struct Case {
        const char* name;
        // Requests run 0 to 3 for the channel change's page reads (17, 19, 19, 13) and 4 to 8 for
        // the refresh (17, 19, 19, 13, 25). For example, 8 is the refresh's coefficient read.
        int lost;            // the request whose reply is lost
        const char* failed;  // the box of the failed read
        // With lost 1, the refresh reads both graph frames again after the first read failed. The
        // graph counts as read and the write-all goes ahead.
        QString unread;      // the pages the write-all names; empty: it writes
        std::function<void(ChannelPages&)> readAgain;
    } cases[] = {
        {"channel set, read again by choosing the channel", 8, "ZL_Channel_Rd_Kf", kKfPages,
         [](ChannelPages& f) { f.selectChannel(1); }},
        {"channel set, read again on the tab's return", 8, "ZL_Channel_Rd_Kf", kKfPages,
         [](ChannelPages& f) { f.tab->tsChannelShow(); }},
        {"relay set at its second read", 7, "ZL_Rele_Rd_Kf", "«Управление реле»",
         [](ChannelPages& f) { f.tab->PageControl1->setCurrentWidget(f.tab->tsRele); }},
        {"graph's first frame at its second read", 5, "ZL_Rd_Graf", "«График обратной воды»",
         [](ChannelPages& f) { f.tab->PageControl1->setCurrentWidget(f.tab->tsRetGraph); }},
        {"graph's second frame at its second read", 6, "ZL_Rd_Graf", "«График обратной воды»",
         [](ChannelPages& f) { f.selectChannel(1); }},
        {"graph at its first read only: the second one holds", 1, "ZL_Rd_Graf", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectChannel(0);
        refresh();
        tab->PageControl1->setCurrentWidget(tab->tsManual);
        sim->clearRequests();
        zlsim::Faults lost;
        // Silent drops the reply entirely, so the read fails without any answer.
        lost.silent = true;
        lost.skip = c.lost;
        lost.count = 1;
        sim->setFaults(lost);
        selectChannel(1);
        sim->clearFaults();
        // Exactly one error box appears, for the lost read, and the other reads went through.
        ASSERT_EQ(dialogs.records().size(), 1u);
        EXPECT_EQ(dialogs.records()[0].text, QString("Ошибка связи! (%1)").arg(c.failed));
        const zlsim::ChannelModel before = model(1);

        sim->clearRequests();
        dialogs.clear();
        live->Timer1->start();
        tab->btWriteAll->click();
        EXPECT_TRUE(live->Timer1->isActive());
        live->Timer1->stop();
        if (c.unread.isEmpty()) {
            EXPECT_TRUE(dialogs.records().empty());
            EXPECT_EQ(zltest::commands(*sim),
                      (std::vector<int>{26, 14, 20, 20, 17, 19, 19, 13, 25, 13, 19, 19}));
            expectPagesShow(1, 8);
            continue;
        }
        EXPECT_TRUE(sim->requests().empty()) << "not a single request";
        expectOneErrorBox(unreadText(c.unread, 2));
        const zlsim::ChannelModel after = model(1);
        EXPECT_EQ(after.kf, sampleKf(1));
        EXPECT_EQ(after.rele, sampleRele(1));
        EXPECT_EQ(after.graf, sampleGraf(1));
        // Channel 2's coefficient set is unchanged from before the click. The pages' channel-1
        // leftovers were not written over it.
        EXPECT_EQ(after.kf, before.kf);

        // A read for channel 2 that comes through lets the write go ahead.
        dialogs.clear();
        c.readAgain(*this);
        EXPECT_TRUE(dialogs.records().empty());
        // Point1 is changed so the write that now goes ahead can be seen to carry channel 2's
        // fields with this one edit.
        retype(tab->tsParam->med_poin1, "-12,5");
        sim->clearRequests();
        tab->btWriteAll->click();
        live->Timer1->stop();
        EXPECT_TRUE(dialogs.records().empty());
        const std::vector<int> sent = zltest::commands(*sim);
        ASSERT_GE(sent.size(), 4u);
        // Only the first four requests are checked, the writes in order. All of them carry channel
        // index 1.
        EXPECT_EQ(std::vector<int>(sent.begin(), sent.begin() + 4), (std::vector<int>{26, 14, 20, 20}));
        for (const auto& r : sim->requests())
            EXPECT_EQ(r.data.at(0), 1);
        zl::TChannelKf kf = sampleKf(1);
        kf.Point1 = -125;
        EXPECT_EQ(model(1).kf, kf);
        EXPECT_EQ(model(1).rele, sampleRele(1));
        EXPECT_EQ(model(1).graf, sampleGraf(1));
        EXPECT_EQ(model(0).kf, sampleKf(0)) << "channel 1 is left alone";
        // Channel 2's coefficients are reset, so the next case's before-and-after comparison
        // starts from the samples.
        sim->withState([](ControllerState& s) { s.ch[1].kf = sampleKf(1); });
    }
}

// Before the first refresh the pages hold nothing of the controller's; the
// box names them in tab order.
TEST_F(ChannelPages, AWriteAllBeforeAnyReadSendsNothing)
{
    // No tsChannelShow has run yet, so every page is unread. The box lists all seven in tab order,
    // under channel 1.
    tab->btWriteAll->click();
    EXPECT_TRUE(sim->requests().empty());
    expectOneErrorBox(
        unreadText("«Режим работы», «Настройка 3х-позиц. закона», «Настройка ПИД», «Управление реле», "
                   "«График обратной воды», «Архивирование», «Другие параметры»",
                   1));
}

TEST_F(ChannelPages, AnApplySendsNothingWhenTheDayOrChannelShownWasNotRead)
{
    const struct Case {
        const char* name;
        std::function<void(ChannelPages&)> choose;  // runs with the fault armed
        // With lost 0, the first request the choice makes, its week read, is dropped. For the
        // channel change it is 4, the refresh's week read after the four page reads.
        int lost;
        int channel;
        const char* day;
        std::function<void(ChannelPages&)> readAgain;
        // The day the successful apply must carry in byte 1: 3 for the chosen day, 0 for all days,
        // and 8 for the holiday.
        int dayIndex;
    } cases[] = {
        {"another day", [](ChannelPages& f) { f.selectDay(3); }, 0, 1, "Среда",
         [](ChannelPages& f) { f.selectDay(3); }, 3},
        {"all days", [](ChannelPages& f) { f.selectDay(0); }, 0, 1, "Уст. на все дни",
         [](ChannelPages& f) { f.selectDay(0); }, 0},
        {"another channel, at the week's second read", [](ChannelPages& f) { f.selectChannel(1); }, 4, 2,
         "Праздничный день", [](ChannelPages& f) { f.selectChannel(1); }, 8},
        {"the same day, read again on the page's return",
         [](ChannelPages& f) {
             // Leaving the week page and coming back makes it read its day again, even though the
             // day did not change.
             f.tab->PageControl1->setCurrentWidget(f.tab->tsManual);
             f.tab->PageControl1->setCurrentWidget(f.tab->tsWeekGraph);
         },
         0, 1, "Праздничный день",
         [](ChannelPages& f) {
             f.tab->PageControl1->setCurrentWidget(f.tab->tsManual);
             f.tab->PageControl1->setCurrentWidget(f.tab->tsWeekGraph);
         },
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectChannel(0);
        selectDay(8);
        refresh();
        tab->PageControl1->setCurrentWidget(tab->tsWeekGraph);
        sim->clearRequests();
        zlsim::Faults lost;
        lost.silent = true;
        lost.skip = c.lost;
        lost.count = 1;
        sim->setFaults(lost);
        c.choose(*this);
        sim->clearFaults();
        ASSERT_FALSE(dialogs.records().empty());
        // The last box is checked because a channel change may show boxes for other reads before
        // the week's.
        EXPECT_EQ(dialogs.records().back().text, "Ошибка связи! (ZL_Ustavka_Rd)");
        const zlsim::ChannelModel before = model(c.channel - 1);

        sim->clearRequests();
        dialogs.clear();
        live->Timer1->start();
        tab->tsWeekGraph->btWgWr->click();
        EXPECT_TRUE(sim->requests().empty()) << "not a single request";
        expectOneErrorBox(QString("Недельный график («%1», канал %2) не прочитан из регулятора.\n"
                                  "Ничего не записано: прочитайте его ещё раз (выберите день снова) и "
                                  "нажмите «Применить».")
                              .arg(c.day)
                              .arg(c.channel));
        EXPECT_TRUE(live->Timer1->isActive());
        live->Timer1->stop();
        // The whole week of the channel shown is unchanged. The refused apply wrote no day.
        EXPECT_EQ(model(c.channel - 1).week, before.week);

        // Read again, the day shown goes out.
        dialogs.clear();
        c.readAgain(*this);
        EXPECT_TRUE(dialogs.records().empty());
        week()->setCell(1, 1, "13");
        sim->clearRequests();
        tab->tsWeekGraph->btWgWr->click();
        live->Timer1->stop();
        EXPECT_TRUE(dialogs.records().empty());
        ASSERT_FALSE(sim->requests().empty());
        EXPECT_EQ(sim->requests()[0].cmd, 18);
        // The write goes to the channel and day that were read again. The simulator's first hour
        // then shows the 13 typed.
        EXPECT_EQ(sim->requests()[0].data.at(0), c.channel - 1);
        EXPECT_EQ(sim->requests()[0].data.at(1), c.dayIndex);
        EXPECT_EQ(model(c.channel - 1).week[size_t(c.dayIndex)][0].Hour, 13);
        // Both channels' weeks are restored, so the next case's comparisons start from the
        // samples.
        sim->withState([](ControllerState& s) {
            for (int ch = 0; ch < 2; ++ch)
                for (int d = 0; d < zlsim::kDays; ++d)
                    s.ch[size_t(ch)].week[size_t(d)] = sampleDay(ch, d);
        });
    }
}

// -------------------------------------------------------- the live table

// While a box of a write is open long enough for the live table's tick, no
// state request comes; a read's box lets it come, which shows the test can see it.
TEST_F(ChannelPages, NoStateRequestFallsInsideAWriteAllOrAnApply)
{
    const struct {
        const char* name;
        std::function<void(ChannelPages&)> run;
        // Only the read case expects a state request while its box is open. It is there to show
        // the test can see such a request at all.
        bool stateRequestsInside;
    } cases[] = {
        {"write-all failing at the graph",
         [](ChannelPages& f) {
             zlsim::Faults fault;
             fault.lengthDelta = 1;
             fault.skip = 3;
             fault.count = 1;
             f.sim->setFaults(fault);
             f.tab->btWriteAll->click();
         },
         false},
        {"write-all with a bad entry",
         [](ChannelPages& f) {
             f.graph()->setCell(1, 5, "x");
             f.tab->btWriteAll->click();
         },
         false},
        {"apply to all days failing at day 4",
         [](ChannelPages& f) {
             f.selectDay(0);
             f.sim->clearRequests();
             zlsim::Faults fault;
             fault.lengthDelta = 1;
             fault.skip = 4;
             fault.count = 1;
             f.sim->setFaults(fault);
             f.tab->tsWeekGraph->btWgWr->click();
         },
         false},
        {"refresh failing at the relay set",
         [](ChannelPages& f) {
             zlsim::Faults fault;
             fault.lengthDelta = -1;
             fault.skip = 3;
             fault.count = 1;
             f.sim->setFaults(fault);
             f.tab->tsChannelShow();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refresh();
        // The box stays open past the live table's second, or until its
        // request comes where one may.
        zl::ScriptedDialogs::Answer slow;
        // The box stays open by running its own event loop, so the live table's timer could fire
        // during it. The loop polls for a state request (command 6) every 20 ms.
        slow.during = [this, &c] {
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (sim->requestCount(6) > 0)
                    loop.quit();
            });
            poll.start(20);
            // 1300 ms is past the live table's second for the write cases. The read case may wait
            // up to 5000 ms, but ends as soon as its state request comes.
            QTimer::singleShot(c.stateRequestsInside ? 5000 : 1300, &loop, &QEventLoop::quit);
            loop.exec();
        };
        dialogs.push(slow);
        live->Timer1->start();

        c.run(*this);
        sim->clearFaults();
        ASSERT_EQ(dialogs.records().size(), 1u);
        // A state request appears only in the read case. The writes kept the table quiet until
        // their box closed.
        EXPECT_EQ(sim->requestCount(6) > 0, c.stateRequestsInside);
        // In every case the live table runs again once the action ends, whether it was a write or
        // a read.
        EXPECT_TRUE(live->Timer1->isActive());
        live->Timer1->stop();
    }
}

}  // namespace
