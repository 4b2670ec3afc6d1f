// The sensor and password pages against the simulated controller, and the
// text conversions their cells go through.
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

#include "fields.h"
#include "livetable.h"
#include "grid_checks.h"
#include "page_fixture.h"
#include "passwordpage.h"
#include "sensorspage.h"
#include "stringgrid.h"
#include "sim_requests.h"

namespace {

using tarmis::PasswordPage;
using tarmis::SensorsPage;
using tarmis::fields::Entry;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kPasswordWr = 22, kTsRd = 23, kTsWr = 24;

using zltest::commands;
using zltest::sent;

QStringList cells(const zl::StringGrid& g)
{
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        for (int c = 0; c < g.columnCount(); ++c)
            out << g.cell(c, r);
    return out;
}

// The gain as the page shows it, with this machine's decimal separator.
QString gain(const char* comma) { return QString(comma).replace(',', QLocale::system().decimalPoint()); }

Bytes tsWr(uint8_t index, int16_t kb, int16_t kc)
{
    return {index, uint8_t(kb & 0xFF), uint8_t(uint16_t(kb) >> 8), uint8_t(kc & 0xFF),
            uint8_t(uint16_t(kc) >> 8)};
}

// ------------------------------------------------------------- conversions

TEST(FieldText, IntegersAsThePagesTakeThem)
{
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {{"7", 7},   {"07", 7}, {" 5", 5},   {"+9", 9}, {"-1", -1},  {"", {}},
                 {"5 ", {}}, {"x", {}}, {"1.5", {}}, {"-", {}}, {"1 2", {}}, {"99999999999", INT32_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(tarmis::fields::toInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(FieldText, MaskedPartsDropTheMasksBlanks)
{
    const struct {
        const char* display;
        int from;
        std::optional<int> value;
    } cases[] = {{"05.11.10", 0, 5},  {"5_.11.10", 0, 5},  {"_5.11.10", 0, 5},
                 {"__.11.10", 0, {}}, {"05.__.10", 3, {}}, {"05.11.10", 6, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(tarmis::fields::maskedInt(c.display, c.from, 2), c.value) << c.display;
}

TEST(FieldText, DecimalsAreCutTowardZeroAndCheckedAgainstTheirRange)
{
    const struct {
        const char* text;
        int decimals;
        Entry result;
        int16_t value;
    } cases[] = {
        {"0,57", 2, Entry::Ok, 57},
        {"1,05", 2, Entry::Ok, 105},
        {"1,06", 2, Entry::Ok, 106},
        {"1,009", 2, Entry::Ok, 100},
        {"1.1", 2, Entry::Ok, 110},
        {" 1 ", 2, Entry::Ok, 100},
        {"-0,55", 1, Entry::Ok, -5},
        {"-5,0", 1, Entry::Ok, -50},
        {"5", 1, Entry::Ok, 50},
        {"20,1", 1, Entry::OutOfRange, 0},
        {"-20,1", 1, Entry::OutOfRange, 0},
        {"500", 2, Entry::OutOfRange, 0},
        {"99999999", 1, Entry::OutOfRange, 0},
        {"", 1, Entry::NotNumber, 0},
        {"abc", 2, Entry::NotNumber, 0},
        {"1,2,3", 1, Entry::NotNumber, 0},
        {",", 1, Entry::NotNumber, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int16_t v = 12345;
        EXPECT_EQ(tarmis::fields::toFixed(c.text, c.decimals, -200, 200, v), c.result);
        if (c.result == Entry::Ok) {
            EXPECT_EQ(v, c.value);
        } else {
            EXPECT_EQ(v, 12345) << "left as it was";
        }
    }
}

// ---------------------------------------------------------------- sensors

class SensorsTest : public PageTest {
protected:
    // A controller whose sensors stand still, each with its own values.
    zlsim::Simulator& controller(int channels)
    {
        zlsim::Simulator& sim = connectSim(1, [&](zlsim::SimOptions& o) { o.channels = channels; });
        sim.withState([](zlsim::ControllerState& s) {
            s.frozen = true;
            for (size_t i = 0; i < zl::kSensorCount; ++i)
                s.sensors[i] = {int16_t(200 + i), int16_t(95 + i), int16_t(-4 + int(i)), uint8_t(i)};
            s.sensors[1].Value = zl::kMissing;
        });
        return sim;
    }

    SensorsPage& page() { return adopt(new SensorsPage(ctx)); }

    void enter(SensorsPage& p, int row, const char* kb, const char* kc)
    {
        p.sgTS->setCell(4, row, gain(kb));
        p.sgTS->setCell(5, row, kc);
    }
};

TEST_F(SensorsTest, TwoChannelsShowNineNamedSensors)
{
    controller(2);
    SensorsPage& p = page();
    p.tsTSShow();
    zl::StringGrid& g = *p.sgTS;
    expectColumns(*p.sgTS, {18, 108, 54, 54, 36, 36});
    EXPECT_EQ(g.rowHeight(1), 18);
    EXPECT_EQ(g.viewport()->height(), 10 * 18) << "every row in sight";
    // One row of the grid a line.
    // clang-format off
    const QStringList expected = {
        "№", " Название",         " Значение", " Ошибок", " Kb",        " Kc,C°",
        "1", "Тсм.(ГВС) Канал 1", "20,0 C°",   "0",       gain("0,95"), "-0,4",
        "2", "Тобр. Канал 1",     "???,?",     "1",       gain("0,96"), "-0,3",
        "3", "Тп.1 Канал 1",      "20,2 C°",   "2",       gain("0,97"), "-0,2",
        "4", "Тп.2 Канал 1",      "20,3 C°",   "3",       gain("0,98"), "-0,1",
        "5", "Тсм.(ГВС) Канал 2", "20,4 C°",   "4",       gain("0,99"), "0,0",
        "6", "Тобр. Канал 2",     "20,5 C°",   "5",       gain("1,00"), "0,1",
        "7", "Тп.1 Канал 2",      "20,6 C°",   "6",       gain("1,01"), "0,2",
        "8", "Тп.2 Канал 2",      "20,7 C°",   "7",       gain("1,02"), "0,3",
        "9", "Тнар.",             "20,8 C°",   "8",       gain("1,03"), "0,4",
    };
    // clang-format on
    EXPECT_EQ(cells(g), expected);
    EXPECT_TRUE(g.item(1, 4)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(g.item(1, 3)->flags() & Qt::ItemIsEditable);
}

TEST_F(SensorsTest, OneChannelShowsFiveSensorsAndNumbersAllNineRows)
{
    zlsim::Simulator& sim = controller(1);
    SensorsPage& p = page();
    p.tsTSShow();
    EXPECT_EQ(sim.requestCount(zl::Cmd::TsRd), 9u) << "all nine are read";
    // One row of the grid a line.
    // clang-format off
    const QStringList expected = {
        "№", " Название",         " Значение", " Ошибок", " Kb",        " Kc,C°",
        "1", "Тсм.(ГВС) Канал 1", "20,0 C°",   "0",       gain("0,95"), "-0,4",
        "2", "Тобр. Канал 1",     "???,?",     "1",       gain("0,96"), "-0,3",
        "3", "Тп.1 Канал 1",      "20,2 C°",   "2",       gain("0,97"), "-0,2",
        "4", "Тп.2 Канал 1",      "20,3 C°",   "3",       gain("0,98"), "-0,1",
        "5", "Тнар.",             "20,4 C°",   "4",       gain("0,99"), "0,0",
        "6", "", "", "", "", "",
        "7", "", "", "", "", "",
        "8", "", "", "", "", "",
        "9", "", "", "", "", "",
    };
    // clang-format on
    EXPECT_EQ(cells(*p.sgTS), expected);
}

TEST_F(SensorsTest, AReadFailingAtAnyFrameChangesNoCell)
{
    zlsim::Simulator& sim = controller(2);
    SensorsPage& p = page();
    p.tsTSShow();
    const QStringList before = cells(*p.sgTS);
    sim.withState([](zlsim::ControllerState& s) {
        for (auto& t : s.sensors)
            t = {300, 105, 7, 9};
    });
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        zlsim::Faults f;
        f.lengthDelta = -1;  // one byte short: the read fails
        f.skip = k;
        f.count = 1;
        sim.setFaults(f);
        sim.clearRequests();
        dialogs.clear();
        p.tsTSShow();
        EXPECT_EQ(sim.requests().size(), size_t(k + 1)) << "the reads stop at the failing one";
        ASSERT_EQ(dialogs.records().size(), 1u);
        EXPECT_EQ(dialogs.records()[0].text, "Ошибка связи! (ZL_TS_Rd)");
        EXPECT_EQ(cells(*p.sgTS), before);
    }
}

TEST_F(SensorsTest, WriteSendsNineFramesAndReadsBack)
{
    zlsim::Simulator& sim = controller(2);
    SensorsPage& p = page();
    p.tsTSShow();
    enter(p, 1, "0,90", "-5,0");
    enter(p, 2, "1,10", "5,0");
    enter(p, 3, "1,009", "-0,55");
    enter(p, 4, "1,05", "0");
    enter(p, 5, "1,06", " 2,5 ");
    sim.clearRequests();
    p.btTSwr->click();
    EXPECT_TRUE(dialogs.records().empty());
    const std::vector<Bytes> expected = {
        tsWr(0, 90, -50), tsWr(1, 110, 50), tsWr(2, 100, -5), tsWr(3, 105, 0), tsWr(4, 106, 25),
        tsWr(5, 100, 1),  tsWr(6, 101, 2),  tsWr(7, 102, 3),  tsWr(8, 103, 4),
    };
    EXPECT_EQ(sent(sim, kTsWr), expected);
    EXPECT_EQ(commands(sim),
              (std::vector<int>{24, 24, 24, 24, 24, 24, 24, 24, 24, 23, 23, 23, 23, 23, 23, 23, 23, 23}));
    const zl::StringGrid& g = *p.sgTS;
    EXPECT_EQ((QStringList{g.cell(4, 3), g.cell(5, 3), g.cell(4, 4), g.cell(4, 5), g.cell(5, 5)}),
              (QStringList{gain("1,00"), "-0,5", gain("1,05"), gain("1,06"), "2,5"}));
}

TEST_F(SensorsTest, ABadCellSendsNothingAndTheGridIsReadBack)
{
    const struct {
        int row, col;
        const char* text;
        const char* message;
    } cases[] = {
        {1, 4, "0,89", "Проверьте данные в таблице!"},
        {9, 4, "1,11", "Проверьте данные в таблице!"},
        {2, 5, "-5,1", "Проверьте данные в таблице!"},
        {8, 5, "5,1", "Проверьте данные в таблице!"},
        {3, 4, "0,57", "Проверьте данные в таблице!"},
        {3, 4, "500", "Проверьте данные в таблице!"},
        {4, 4, "abc", "Неверные данные!"},
        {6, 5, "", "Неверные данные!"},
    };
    zlsim::Simulator& sim = controller(2);
    SensorsPage& p = page();
    p.tsTSShow();
    const QStringList before = cells(*p.sgTS);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        p.sgTS->setCell(c.col, c.row, gain(c.text));
        sim.clearRequests();
        dialogs.clear();
        p.btTSwr->click();
        EXPECT_EQ(sim.requestCount(zl::Cmd::TsWr), 0u);
        EXPECT_EQ(sim.requestCount(zl::Cmd::TsRd), 9u);
        ASSERT_EQ(dialogs.records().size(), 1u);
        EXPECT_EQ(dialogs.records()[0].text, c.message);
        EXPECT_EQ(cells(*p.sgTS), before) << "the controller's values are shown again";
        EXPECT_EQ(p.sgTS->currentRow(), c.row);
        EXPECT_EQ(p.sgTS->currentColumn(), c.col);
    }
}

TEST_F(SensorsTest, AWriteFailingAtTheFourthFrameKeepsTheFirstThreeAndStillReadsBack)
{
    zlsim::Simulator& sim = controller(2);
    SensorsPage& p = page();
    p.tsTSShow();
    for (int r = 1; r <= 9; ++r)
        enter(p, r, "1,10", "1,5");
    zlsim::Faults f;
    f.lengthDelta = 1;  // a reply of two bytes fails the write test
    f.skip = 3;
    f.count = 1;
    sim.setFaults(f);
    sim.clearRequests();
    p.btTSwr->click();
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].text, "Ошибка связи!");
    EXPECT_EQ(commands(sim), (std::vector<int>{24, 24, 24, 24, 23, 23, 23, 23, 23, 23, 23, 23, 23}));
    sim.withState([](zlsim::ControllerState& s) {
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ((std::pair{s.sensors[i].Kb, s.sensors[i].Kc}), (std::pair<int16_t, int16_t>{110, 15}));
        for (size_t i = 4; i < 9; ++i)
            EXPECT_EQ(s.sensors[i].Kb, int16_t(95 + i));
    });
    EXPECT_EQ(p.sgTS->cell(4, 3), gain("1,10"));
    EXPECT_EQ(p.sgTS->cell(4, 5), gain("0,99")) << "read back from the controller";
}

TEST_F(SensorsTest, ASilentControllerReportsTheWriteAndThenTheReadBack)
{
    zlsim::Simulator& sim = controller(2);
    SensorsPage& p = page();
    p.tsTSShow();
    zlsim::Faults f;
    f.lengthDelta = -1;  // every reply short: writes and reads fail
    sim.setFaults(f);
    p.btTSwr->click();
    ASSERT_EQ(dialogs.records().size(), 2u);
    EXPECT_EQ(dialogs.records()[0].text, "Ошибка связи!");
    EXPECT_EQ(dialogs.records()[1].text, "Ошибка связи! (ZL_TS_Rd)");
}

TEST_F(SensorsTest, OneChannelChecksTheShownRowsAndSendsTheOthersAsRead)
{
    zlsim::Simulator& sim = controller(1);
    // An unused input may hold anything, even values the page would refuse.
    sim.withState([](zlsim::ControllerState& s) { s.sensors[7] = {0, 0, -99, 0}; });
    SensorsPage& p = page();
    p.tsTSShow();
    enter(p, 1, "1,01", "0,5");
    enter(p, 5, "0,99", "-1,0");
    sim.clearRequests();
    p.btTSwr->click();
    EXPECT_TRUE(dialogs.records().empty());
    const std::vector<Bytes> expected = {
        tsWr(0, 101, 5), tsWr(1, 96, -3), tsWr(2, 97, -2), tsWr(3, 98, -1), tsWr(4, 99, -10),
        tsWr(5, 100, 1), tsWr(6, 101, 2), tsWr(7, 0, -99), tsWr(8, 103, 4),
    };
    EXPECT_EQ(sent(sim, kTsWr), expected);
    for (int r = 6; r <= 9; ++r)
        EXPECT_EQ(p.sgTS->cell(4, r), "") << "rows not shown stay empty";
    EXPECT_EQ(p.sgTS->cell(4, 1), gain("1,01"));
}

TEST_F(SensorsTest, OneChannelSendsNothingWhileItsHiddenSensorsWereNeverRead)
{
    zlsim::Simulator& sim = controller(1);
    SensorsPage& p = page();
    zlsim::Faults f;
    f.lengthDelta = -1;
    f.count = 1;
    sim.setFaults(f);
    p.tsTSShow();
    for (int r = 1; r <= 5; ++r)
        enter(p, r, "1,00", "0,0");
    sim.clearRequests();
    p.btTSwr->click();
    EXPECT_EQ(sim.requestCount(zl::Cmd::TsWr), 0u);
    EXPECT_EQ(sim.requestCount(zl::Cmd::TsRd), 9u) << "read back as after any press";
    ASSERT_EQ(dialogs.records().size(), 2u);
    EXPECT_EQ(dialogs.records()[1].text, "Ошибка связи! (ZL_TS_Rd)");
}

TEST_F(SensorsTest, WithoutAControllerNothingIsSentAndTheCellsStay)
{
    zlsim::Simulator& sim = ports.addSim(1);
    SensorsPage& p = page();
    p.sgTS->setCell(4, 1, "1,00");
    p.btTSwr->click();
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_EQ(p.sgTS->cell(4, 1), "1,00");
    EXPECT_EQ(p.sgTS->cell(5, 0), " Kc,C°");
    EXPECT_EQ(p.sgTS->cell(0, 1), "") << "no channel count, no numbers";
}

// --------------------------------------------------------------- password

class PasswordTest : public PageTest {
protected:
    PasswordPage& page() { return adopt(new PasswordPage(ctx)); }

    // Keys as the user types them, so the field's undo history holds them.
    static void type(QLineEdit* e, const QString& text)
    {
        e->setFocus();
        e->setCursorPosition(0);
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (ch.unicode() - '0'), Qt::NoModifier, ch);
            QCoreApplication::sendEvent(e, &press);
        }
    }
};

TEST_F(PasswordTest, ACompleteEntryIsSentAfterConfirmationAndForgotten)
{
    const struct {
        const char* entry;
        Bytes bytes;
        uint16_t stored;
    } cases[] = {
        {"0042", {0x2A, 0, 0, 0}, 42},
        {"9999", {0x0F, 0x27, 0, 0}, 9999},
        {"0000", {0, 0, 0, 0}, 0},
    };
    zlsim::Simulator& sim = connectSim();
    PasswordPage& p = page();
    EXPECT_EQ(p.medPswd->toolTip(), "Новый пароль (0000-9999)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        type(p.medPswd, c.entry);
        EXPECT_EQ(p.medPswd->displayText(), QString(4, QChar(0x2022)));
        ASSERT_TRUE(p.medPswd->isUndoAvailable());
        // Bytes 2-3 are zero whatever an earlier request left there.
        link.TxBuf[2] = 0x55;
        link.TxBuf[3] = 0xAA;
        sim.clearRequests();
        dialogs.clear();
        dialogs.pushButton(zl::Yes);
        p.btPasswordWrite->click();
        ASSERT_EQ(dialogs.records().size(), 1u);
        EXPECT_EQ(dialogs.records()[0].text, "Вы уверены, что хотите записать новый пароль?");
        EXPECT_EQ(dialogs.records()[0].caption, "Внимание!");
        EXPECT_EQ(dialogs.records()[0].icon, zl::MsgIcon::Question);
        EXPECT_EQ(dialogs.records()[0].buttons, zl::MsgButtons(zl::Yes | zl::No));
        EXPECT_EQ(sent(sim, kPasswordWr), std::vector<Bytes>{c.bytes});
        EXPECT_EQ(sim.requests().size(), 1u) << "nothing read back";
        sim.withState([&](zlsim::ControllerState& s) { EXPECT_EQ(s.password, c.stored); });

        EXPECT_EQ(p.medPswd->text(), "");
        EXPECT_FALSE(p.medPswd->isUndoAvailable()) << "no undo brings the password back";
        EXPECT_EQ((std::pair{link.TxBuf[0], link.TxBuf[1]}), (std::pair<uint8_t, uint8_t>{0, 0}));
    }
}

TEST_F(PasswordTest, NoIncompleteEntryAndNoControllerSendNothing)
{
    zlsim::Simulator& sim = connectSim();
    PasswordPage& p = page();
    struct Case {
        const char* what;
        const char* entry;
        zl::MsgButton answer;
        QStringList boxes;
        const char* left;
    };
    const Case cases[] = {
        {"answered No", "1234", zl::No, {"Вы уверены, что хотите записать новый пароль?"}, "1234"},
        {"empty", "", zl::Yes, {"Вы уверены, что хотите записать новый пароль?", "Неверные данные!"}, ""},
        {"incomplete",
         "12",
         zl::Yes,
         {"Вы уверены, что хотите записать новый пароль?", "Неверные данные!"},
         "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        p.medPswd->setText(c.entry);
        dialogs.clear();
        dialogs.pushButton(c.answer);
        p.btPasswordWrite->click();
        QStringList boxes;
        for (const auto& r : dialogs.records())
            boxes << r.text;
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(p.medPswd->text(), c.left);
    }
    EXPECT_TRUE(sim.requests().empty());

    // Without a controller not even the question is asked.
    link.ClosePort();
    p.medPswd->setText("1234");
    dialogs.clear();
    p.btPasswordWrite->click();
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_TRUE(sim.requests().empty());
}

TEST_F(PasswordTest, AFailedWriteIsReportedAndTheEntryIsStillForgotten)
{
    zlsim::Simulator& sim = connectSim();
    PasswordPage& p = page();
    zlsim::Faults f;
    f.lengthDelta = 1;
    sim.setFaults(f);
    p.medPswd->setText("4321");
    dialogs.pushButton(zl::Yes);
    p.btPasswordWrite->click();
    ASSERT_EQ(dialogs.records().size(), 2u);
    EXPECT_EQ(dialogs.records()[1].text, "Ошибка связи!");
    EXPECT_EQ(p.medPswd->text(), "");
}

}  // namespace
