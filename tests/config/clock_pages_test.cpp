// The holidays and date-time pages against the simulated controller: what
// they show, what they send, and what they refuse to send.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "fixture.h"
#include "holidayspage.h"
#include "grid_checks.h"
#include "page_fixture.h"
#include "stringgrid.h"
#include "timedatepage.h"
#include "sim_requests.h"

namespace {

using tarmis::HolidaysPage;
using tarmis::TimeDatePage;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kHolidaysWr = 16, kClockWr = 12;

using zltest::sent;

QStringList column(const zl::StringGrid& g, int col)
{
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        out << g.cell(col, r);
    return out;
}

const zl::TClock kExample{0x45, 0x07, 0x09, 7, 0x05, 0x11, 0x10};

// The simulated clock runs in real time; a test that compares what was read
// after some work stops it where it wants it.
void stopClockAt(zlsim::Simulator& sim, const zl::TClock& c)
{
    sim.withState([&](zlsim::ControllerState& s) {
        s.clockStopped = true;
        s.clock = c;
    });
}

// ------------------------------------------------------------- holidays

TEST_F(PageTest, HolidaysShowTheControllersTableAndWriteItBack)
{
    zlsim::Simulator& sim = connectSim();
    auto& p = adopt(new HolidaysPage(ctx));
    p.tsHolidaysShow();
    zl::StringGrid& g = *p.sgHoll;
    EXPECT_EQ(column(g, 0), QStringList({"№", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12",
                                         "13", "14", "15", "16"}));
    EXPECT_EQ(g.cell(1, 0), "Число");
    EXPECT_EQ(g.cell(2, 0), "Месяц");
    expectColumns(g, {18, 54, 54});
    EXPECT_EQ(g.rowHeight(1), 18);
    EXPECT_EQ(column(g, 1).mid(1, 8), QStringList({"1", "7", "8", "1", "9", "12", "4", "0"}));
    EXPECT_EQ(column(g, 2).mid(1, 8), QStringList({"1", "1", "3", "5", "5", "6", "11", "0"}));
    EXPECT_TRUE(g.item(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(g.item(1, 0)->flags() & Qt::ItemIsEditable);

    // The limits are accepted, a leading blank too; 07 reads back as 7.
    const struct {
        int row;
        const char* day;
        const char* month;
    } entries[] = {{1, "31", "12"}, {2, "0", "0"}, {3, "07", "3"}, {16, " 5", "+9"}};
    for (const auto& e : entries) {
        g.setCell(1, e.row, e.day);
        g.setCell(2, e.row, e.month);
    }
    sim.clearRequests();
    p.btWriteHolidays->click();
    EXPECT_TRUE(dialogs.records().empty());
    const Bytes expected{31, 12, 0, 0, 7, 3, 1, 5, 9, 5, 12, 6, 4, 11, 0, 0,
                         0,  0,  0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  5, 9};
    EXPECT_EQ(sent(sim, kHolidaysWr), std::vector<Bytes>{expected});
    EXPECT_EQ(sim.requestCount(zl::Cmd::HolidaysRd), 1u) << "read back after the write";
    EXPECT_EQ(g.cell(1, 3), "7");
    EXPECT_EQ(g.cell(1, 16), "5");
    EXPECT_EQ(g.cell(2, 16), "9");
    sim.withState([](zlsim::ControllerState& s) {
        EXPECT_EQ(s.holidays[0], (zl::THoliday{31, 12}));
        EXPECT_EQ(s.holidays[15], (zl::THoliday{5, 9}));
    });
}

TEST_F(PageTest, AnyBadHolidayCellBlocksTheWholeWrite)
{
    const struct {
        int row, col;
        const char* text;
    } cases[] = {
        {1, 1, "32"}, {1, 1, "-1"}, {1, 1, "256"}, {1, 2, "13"},  {1, 2, "-1"},
        {16, 1, ""},  {16, 2, "x"}, {8, 1, "5 "},  {8, 2, "1.5"}, {8, 2, "99999999999"},
    };
    zlsim::Simulator& sim = connectSim();
    auto& p = adopt(new HolidaysPage(ctx));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        p.tsHolidaysShow();
        p.sgHoll->setCell(c.col, c.row, c.text);
        sim.clearRequests();
        dialogs.clear();
        p.btWriteHolidays->click();
        EXPECT_TRUE(sim.requests().empty());
        ASSERT_EQ(dialogs.records().size(), 1u);
        EXPECT_EQ(dialogs.records()[0].text, "Проверьте данные в таблице!");
        EXPECT_EQ(p.sgHoll->cell(c.col, c.row), c.text) << "the user's entry stays";
        EXPECT_EQ(p.sgHoll->currentRow(), c.row);
        EXPECT_EQ(p.sgHoll->currentColumn(), c.col);
    }
}

TEST_F(PageTest, HolidayLinkFailuresKeepTheCells)
{
    zlsim::Simulator& sim = connectSim();
    auto& p = adopt(new HolidaysPage(ctx));
    p.tsHolidaysShow();
    p.sgHoll->setCell(1, 1, "2");

    zlsim::Faults shortReply;
    shortReply.lengthDelta = -1;
    shortReply.count = 1;
    sim.setFaults(shortReply);
    p.tsHolidaysShow();
    EXPECT_EQ(p.sgHoll->cell(1, 1), "2");

    sim.setFaults(shortReply);
    p.btWriteHolidays->click();
    EXPECT_EQ(p.sgHoll->cell(1, 1), "2");
    EXPECT_EQ(sim.requestCount(zl::Cmd::HolidaysRd), 2u) << "no read-back after a failed write";

    ASSERT_EQ(dialogs.records().size(), 2u);
    EXPECT_EQ(dialogs.records()[0].text, "Ошибка связи! (ZL_Holidays_Rd)");
    EXPECT_EQ(dialogs.records()[1].text, "Ошибка связи! (ZL_Holidays_Wr)");
}

TEST_F(PageTest, HolidaysWithoutAControllerShowOnlyTitlesAndSendNothing)
{
    zlsim::Simulator& sim = ports.addSim(1);
    auto& p = adopt(new HolidaysPage(ctx));
    p.tsHolidaysShow();
    EXPECT_EQ(p.sgHoll->cell(0, 16), "16");
    EXPECT_EQ(p.sgHoll->cell(1, 1), "");
    p.sgHoll->setCell(1, 1, "5");
    p.btWriteHolidays->click();
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(dialogs.records().empty());
}

// ------------------------------------------------------------ date-time

TEST_F(PageTest, ClockShowsItsBcdBytesAsDigits)
{
    const struct {
        const char* what;
        zl::TClock clock;
        const char* date;
        const char* time;
        int day;
    } cases[] = {
        {"a Sunday", kExample, "05.11.10", "09:07", 6},
        {"a Monday at midnight", {0, 0, 0, 1, 0x31, 0x12, 0x99}, "31.12.99", "00:00", 0},
        {"no weekday", {0, 0x59, 0x23, 0, 0x01, 0x01, 0x00}, "01.01.00", "23:59", -1},
        {"weekday 8", {0, 0x30, 0x12, 8, 0x15, 0x06, 0x24}, "15.06.24", "12:30", -1},
    };
    zlsim::Simulator& sim = connectSim();
    auto& p = adopt(new TimeDatePage(ctx));
    EXPECT_EQ(p.cbxDay->currentText(), "Воскресенье") << "the selection at start";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stopClockAt(sim, c.clock);
        p.tsTimeDateShow();
        EXPECT_EQ(p.medDate->displayText(), c.date);
        EXPECT_EQ(p.medTime->displayText(), c.time);
        EXPECT_EQ(p.cbxDay->currentIndex(), c.day);
    }
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(PageTest, ClockWriteSendsBcdWithSecondsZeroAndTheChosenWeekday)
{
    zlsim::Simulator& sim = connectSim();
    stopClockAt(sim, kExample);
    auto& p = adopt(new TimeDatePage(ctx));
    const struct {
        const char* date;
        const char* time;
        int day;
        Bytes bytes;
    } cases[] = {
        {"29.02.24", "13:45", 3, {0x00, 0x45, 0x13, 4, 0x29, 0x02, 0x24}},
        {"31.12.99", "23:59", 6, {0x00, 0x59, 0x23, 7, 0x31, 0x12, 0x99}},
        {"01.01.00", "00:00", 0, {0x00, 0x00, 0x00, 1, 0x01, 0x01, 0x00}},
        {"29.02.00", "7:05", 1, {0x00, 0x05, 0x07, 2, 0x29, 0x02, 0x00}},  // 2000 is a leap year
        {"5.3.10", "09:07", 4, {0x00, 0x07, 0x09, 5, 0x05, 0x03, 0x10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        p.medDate->setText(c.date);
        p.medTime->setText(c.time);
        p.cbxDay->setCurrentIndex(c.day);
        sim.clearRequests();
        p.btClockWrite->click();
        EXPECT_EQ(sent(sim, kClockWr), std::vector<Bytes>{c.bytes});
        EXPECT_EQ(sim.requests().size(), 1u) << "no read-back";
        Bytes now(zl::TClock::kSize);
        sim.withState([&](zlsim::ControllerState& s) { zl::encode(s.clock, now.data()); });
        EXPECT_EQ(now, c.bytes) << "the controller's clock is set";
    }
    EXPECT_TRUE(dialogs.records().empty());

    // Round trip: what was written shows when the tab is opened again.
    p.medDate->setText("07.08.25");
    p.medTime->setText("16:20");
    p.cbxDay->setCurrentIndex(3);
    p.btClockWrite->click();
    p.medDate->setText("");
    p.medTime->setText("");
    p.cbxDay->setCurrentIndex(0);
    p.tsTimeDateShow();
    EXPECT_EQ(p.medDate->displayText(), "07.08.25");
    EXPECT_EQ(p.medTime->displayText(), "16:20");
    EXPECT_EQ(p.cbxDay->currentIndex(), 3);
}

TEST_F(PageTest, ClockWriteRefusesAnImpossibleMomentAndSendsNothing)
{
    const struct {
        const char* what;
        const char* date;
        const char* time;
        int day;
        const char* focus;
    } cases[] = {
        {"February 31st", "31.02.10", "12:00", 0, "medDate"},
        {"February 29th of a common year", "29.02.23", "12:00", 0, "medDate"},
        {"day 0", "00.05.10", "12:00", 0, "medDate"},
        {"month 0", "05.00.10", "12:00", 0, "medDate"},
        {"month 13", "05.13.10", "12:00", 0, "medDate"},
        {"day 32", "32.01.10", "12:00", 0, "medDate"},
        {"month missing", "05.__.10", "12:00", 0, "medDate"},
        {"year incomplete", "05.11.1_", "12:00", 0, "medDate"},
        {"empty date", "", "12:00", 0, "medDate"},
        {"hour 24", "05.11.10", "24:00", 0, "medTime"},
        {"minute 60", "05.11.10", "12:60", 0, "medTime"},
        {"hour 25 and minute 61", "05.11.10", "25:61", 0, "medTime"},
        {"hour missing", "05.11.10", "__:30", 0, "medTime"},
        {"minutes incomplete", "05.11.10", "12:3_", 0, "medTime"},
        {"no weekday", "05.11.10", "12:00", -1, "cbxDay"},
    };
    zlsim::Simulator& sim = connectSim();
    auto& p = adopt(new TimeDatePage(ctx));
    sim.clearRequests();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.medDate->setText(c.date);
        p.medTime->setText(c.time);
        p.cbxDay->setCurrentIndex(c.day);
        const QString date = p.medDate->displayText(), time = p.medTime->displayText();
        dialogs.clear();
        p.btClockWrite->click();
        ASSERT_EQ(dialogs.records().size(), 1u);
        EXPECT_EQ(dialogs.records()[0].text, "Неверные данные!");
        EXPECT_EQ(dialogs.records()[0].caption, "Ошибка");
        EXPECT_EQ(p.focusWidget()->objectName(), c.focus);
        EXPECT_EQ(p.medDate->displayText(), date);
        EXPECT_EQ(p.medTime->displayText(), time);
    }
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(PageTest, ClockLinkFailuresKeepTheFields)
{
    zlsim::Simulator& sim = connectSim();
    stopClockAt(sim, kExample);
    auto& p = adopt(new TimeDatePage(ctx));
    p.tsTimeDateShow();
    p.medTime->setText("10:15");

    zlsim::Faults shortReply;
    shortReply.lengthDelta = -1;
    shortReply.count = 1;
    sim.setFaults(shortReply);
    p.tsTimeDateShow();
    sim.setFaults(shortReply);
    p.btClockWrite->click();
    EXPECT_EQ(p.medDate->displayText(), "05.11.10");
    EXPECT_EQ(p.medTime->displayText(), "10:15");
    ASSERT_EQ(dialogs.records().size(), 2u);
    EXPECT_EQ(dialogs.records()[0].text, "Ошибка связи! (ZL_Clock_Rd)");
    EXPECT_EQ(dialogs.records()[1].text, "Ошибка связи!");
    EXPECT_EQ(sent(sim, kClockWr).size(), 1u);
}

TEST_F(PageTest, ClockWithoutAControllerSendsNothing)
{
    zlsim::Simulator& sim = ports.addSim(1);
    auto& p = adopt(new TimeDatePage(ctx));
    p.medDate->setText("05.11.10");
    p.tsTimeDateShow();
    p.medTime->setText("12:00");
    p.btClockWrite->click();
    EXPECT_EQ(p.medDate->displayText(), "05.11.10");
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(dialogs.records().empty());
}

// ---------------------------------------------------------- whole window

TEST_F(TarmisTest, OuterTabsReadTheirPagesEachTimeTheyAreSelected)
{
    zlsim::Simulator& sim = addSim(1);
    stopClockAt(sim, kExample);
    TMainForm& f = makeForm();
    f.FormShow();
    f.live().Timer1->stop();
    sim.clearRequests();

    f.PageControl2->setCurrentWidget(f.tsTimeDate);
    EXPECT_EQ(f.tsTimeDate->medDate->displayText(), "05.11.10");
    f.PageControl2->setCurrentWidget(f.tsHolidays);
    EXPECT_EQ(f.tsHolidays->sgHoll->cell(2, 7), "11");
    f.PageControl2->setCurrentWidget(f.tsTimeDate);
    EXPECT_EQ(sim.requestCount(zl::Cmd::ClockRd), 2u);
    EXPECT_EQ(sim.requestCount(zl::Cmd::HolidaysRd), 1u);
    EXPECT_TRUE(dialogs.records().empty());
}

}  // namespace
