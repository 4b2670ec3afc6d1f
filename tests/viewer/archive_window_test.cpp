// The archive read from korsel's window, end to end on the simulator: the
// grids against the simulator's memory row by row, the buttons and progress
// during a read, failures and a close in the middle.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "archive_image.h"
#include "archivegrid.h"
#include "fixture.h"
#include "records.h"
#include "sim_requests.h"
#include "timeouts.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Row = std::vector<QString>;

constexpr int kPort = 5;

QString hex(uint8_t b)
{
    char s[3];
    std::snprintf(s, sizeof s, "%02X", b);
    return QString::fromLatin1(s);
}

QString dateAt(const Bytes& img, uint32_t off)
{
    return hex(img[off + 4]) + "." + hex(img[off + 5]) + "." + hex(img[off + 6]);
}

QString timeAt(const Bytes& img, uint32_t off)
{
    return hex(img[off + 2]) + ":" + hex(img[off + 1]) + ":" + hex(img[off + 0]);
}

Row rowOf(const korsel::ArchiveGrid* g, int row)
{
    Row r;
    for (int c = 0; c < g->table().colCount(); ++c)
        r.push_back(g->cell(c, row));
    return r;
}

Row row(std::initializer_list<const char*> cells)
{
    Row r;
    for (const char* c : cells)
        r.push_back(QString::fromUtf8(c));
    return r;
}

bool isEmpty(const Row& r)
{
    return std::all_of(r.begin(), r.end(), [](const QString& s) { return s.isEmpty(); });
}

// Every row of one channel's two grids against the simulator's memory: a row
// is empty exactly where the plan puts no valid record; any other row carries
// its number, the stamp of the slot at its offset, and a missing value just
// where the plan has one.
void expectChannelMatches(const korsel::ArchiveGrid* data, const korsel::ArchiveGrid* settings,
                          const Bytes& img, int channel, int channels)
{
    const zlsim::ArchivePlan p = zlsim::archivePlan(channel, channels);
    ASSERT_EQ(data->table().rowCount(), int(p.records) + 1);
    int bad = 0;
    for (uint32_t slot = 0; slot < p.records && bad < 5; ++slot) {
        const int r = int(slot) + 1;
        const uint32_t off = zl::archiveRecordOffset(channel, channels, slot);
        const bool erased = (slot + p.records - p.erasedFrom) % p.records < p.erasedCount;
        const bool valid = !erased && slot != p.torn && slot != p.badMarker;
        const Row cells = rowOf(data, r);
        if (!valid) {
            if (!isEmpty(cells)) {
                ADD_FAILURE() << "row " << r << " should be empty";
                ++bad;
            }
            continue;
        }
        const bool tdirMissing = slot == p.tdirMissing;
        const bool tp2Missing = slot >= p.tp2MissingFrom && slot < p.tp2MissingFrom + p.tp2MissingCount;
        if (cells[0] != QString::number(r) || cells[1] != dateAt(img, off) || cells[2] != timeAt(img, off) ||
            (cells[3] == "???,?") != tdirMissing || (cells[6] == "???,?") != tp2Missing ||
            cells[13].isEmpty()) {
            ADD_FAILURE() << "row " << r << ": " << cells[0].toStdString() << ' ' << cells[1].toStdString()
                          << ' ' << cells[2].toStdString() << ' ' << cells[3].toStdString() << ' '
                          << cells[6].toStdString();
            ++bad;
        }
    }
    ASSERT_EQ(settings->table().rowCount(), 5);
    for (uint32_t j = 0; j < 4; ++j) {
        const uint32_t off = zl::archiveSettingsOffset(channel, channels, j);
        const int r = int(j) + 1;
        EXPECT_EQ(settings->cell(0, r), QString::number(r));
        EXPECT_EQ(settings->cell(1, r), dateAt(img, off));
        EXPECT_EQ(settings->cell(2, r), timeAt(img, off));
    }
}

uint32_t offsetOf(const std::vector<uint8_t>& request)
{
    return uint32_t(request[0] | request[1] << 8 | request[2] << 16 | uint32_t(request[3]) << 24);
}

// Whether the archive requests are one read of every block: each block from
// the first to the last in turn, one asked again only right after itself (a
// retry after a reply lost to a stall, which the read is right to make).
// A second read would start again at the first block.
::testing::AssertionResult oneReadOfEveryBlock(const zlsim::Simulator& sim)
{
    uint32_t next = 0;
    bool any = false;
    uint32_t last = 0;
    for (const auto& data : zltest::sent(sim, zl::code(zl::Cmd::ArcRd))) {
        if (data.size() != 5)
            return ::testing::AssertionFailure() << "a request of " << data.size() << " bytes";
        const uint32_t offset = offsetOf(data);
        if (any && offset == last)
            continue;
        if (offset != next || data[4] != std::min<uint32_t>(zl::kArchiveBlockSize, zl::kArchiveSize - next))
            return ::testing::AssertionFailure()
                   << "asked " << int(data[4]) << " bytes at " << offset << " where " << next << " was due";
        any = true;
        last = offset;
        next = offset + data[4];
    }
    if (next != zl::kArchiveSize)
        return ::testing::AssertionFailure() << "the requests end at " << next;
    return ::testing::AssertionSuccess();
}

class ArchiveWindow : public KorselTest {
protected:
    // Every reply is prompt unless a test spoils it: the long wait takes each.
    zlsim::Simulator& start(int channels)
    {
        link.timing = zltest::replyWaits(zltest::kLongReplyMs);
        sim = &addSim(kPort, [&](zlsim::SimOptions& o) { o.channels = channels; });
        sim->withState([](zlsim::ControllerState& s) { s.frozen = true; });
        makeForm();
        EXPECT_EQ(link.ActivePort, kPort);
        sim->clearRequests();
        return *sim;
    }

    Bytes image() const
    {
        Bytes b;
        sim->withState([&](zlsim::ControllerState& s) { b = s.archive; });
        return b;
    }

    // Runs `f` at every event pump of the read that the next click starts.
    void duringRead(std::function<void()> f)
    {
        auto* t = new QTimer(form.get());
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, form.get(), std::move(f));
        t->start();
    }

    zlsim::Simulator* sim = nullptr;
};

TEST_F(ArchiveWindow, OneChannelFillsChannel1RowByRowAndLeavesChannel2)
{
    start(1);
    TMainForm& f = *form;
    f.bt_DF_Read->click();
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_TRUE(oneReadOfEveryBlock(*sim));

    const Bytes img = image();
    expectChannelMatches(f.StringGrid1, f.StringGrid2, img, 0, 1);
    // Records named byte for byte by the simulator's own tests.
    EXPECT_EQ(rowOf(f.StringGrid1, 1), row({"1", "12.01.24", "12:05:00", "52,1", "43,9", "50,9", "44,7",
                                            "50,9", "4,3", "36,4", "51,4", "51,4", "2062", "1"}));
    EXPECT_EQ(rowOf(f.StringGrid1, 4136), row({"4136", "15.01.24", "09:00:00", "52,1", "43,9", "50,9", "44,7",
                                               "50,9", "3,7", "36,8", "51,8", "51,8", "2044", "1"}));
    EXPECT_TRUE(isEmpty(rowOf(f.StringGrid1, 4137))) << "erased ahead of the newest";
    EXPECT_TRUE(isEmpty(rowOf(f.StringGrid1, 11))) << "torn record";
    EXPECT_EQ(rowOf(f.StringGrid2, 1), row({"1", "13.01.24", "09:00:00", "0", "1", "1,0", "1,0", "8,0",
                                            "20,0", "0", "10", "120", "16", "5", "0", "5,0"}));
    EXPECT_EQ(f.StringGrid1->cell(0, 0), "№");
    EXPECT_EQ(f.StringGrid2->cell(15, 0), "Защ.инт.");

    for (korsel::ArchiveGrid* g : {f.StringGrid3, f.StringGrid4}) {
        SCOPED_TRACE(g->objectName().toStdString());
        EXPECT_EQ(g->table().rowCount(), g == f.StringGrid3 ? 4220 : 5);
        EXPECT_TRUE(isEmpty(rowOf(g, 1)));
        EXPECT_EQ(g->cell(2, 0), "Время");
    }
    // The view shows the table as it now stands, at the layout's sizes.
    EXPECT_EQ(f.StringGrid1->gridModel().rowCount(), 8444);
    EXPECT_EQ(f.StringGrid1->gridModel().headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), "1");
    EXPECT_EQ(f.StringGrid1->gridModel().headerData(11, Qt::Horizontal, Qt::DisplayRole).toString(), "tвозд");
    EXPECT_EQ(f.StringGrid1->gridModel().index(4135, 0).data().toString(), "15.01.24");
    EXPECT_EQ(f.StringGrid1->colWidth(1), 50);
    EXPECT_EQ(f.StringGrid1->colWidth(13), 37);
    EXPECT_EQ(f.StringGrid1->tableRowHeight(8444), 16);
    EXPECT_FALSE(f.StringGrid1->gridModel().flags(f.StringGrid1->gridModel().index(0, 0)) &
                 Qt::ItemIsEditable);
    EXPECT_EQ(f.ProgressBar1->maximum(), 270336);
    EXPECT_EQ(f.ProgressBar1->value(), 270336);
}

TEST_F(ArchiveWindow, TwoChannelsFillAllFourGridsFromTheirHalves)
{
    start(2);
    TMainForm& f = *form;
    f.bt_DF_Read->click();
    EXPECT_TRUE(dialogs.records().empty());

    const Bytes img = image();
    {
        SCOPED_TRACE("channel 1");
        expectChannelMatches(f.StringGrid1, f.StringGrid2, img, 0, 2);
    }
    {
        SCOPED_TRACE("channel 2");
        expectChannelMatches(f.StringGrid3, f.StringGrid4, img, 1, 2);
    }
    // Channel 2's first record from 0x21000, its first settings from 0x41F80.
    EXPECT_EQ(rowOf(f.StringGrid3, 1), row({"1", "13.01.24", "07:01:00", "54,2", "49,0", "53,0", "49,8",
                                            "53,0", "-6,4", "42,8", "55,0", "55,0", "2019", "1"}));
    EXPECT_EQ(rowOf(f.StringGrid4, 1), row({"1", "13.01.24", "09:00:00", "0", "0", "1,0", "1,0", "0,0", "0,0",
                                            "0", "5", "60", "26", "10", "2", "3,0"}));
    EXPECT_EQ(f.StringGrid3->cell(3, 201), "???,?") << "supply sensor missing at slot 200";
    EXPECT_TRUE(isEmpty(rowOf(f.StringGrid3, 1501))) << "damaged marker";
    EXPECT_TRUE(isEmpty(rowOf(f.StringGrid3, 3001))) << "erased after the newest";
}

// Buttons that would start another long job are off for the read's time; a
// click the pump delivers starts nothing; the progress moves from the first
// block on.
TEST_F(ArchiveWindow, WhileAReadRunsNothingElseStartsAndTheProgressMoves)
{
    start(1);
    TMainForm& f = *form;
    f.ProgressBar1->setValue(70);
    std::vector<int> shown;
    QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged, form.get(),
                     [&](int v) { shown.push_back(v); });
    bool checked = false;
    duringRead([&] {
        const size_t asked = sim->requestCount(30);
        if (asked == 0) {
            EXPECT_EQ(f.ProgressBar1->value(), 70) << "the position is not reset at the start";
        }
        if (asked < 100 || checked)
            return;
        checked = true;
        EXPECT_TRUE(f.isReading());
        EXPECT_FALSE(f.bt_DF_Read->isEnabled());
        EXPECT_FALSE(f.btExportToExel->isEnabled());
        EXPECT_FALSE(f.btExportToOOo->isEnabled());
        EXPECT_TRUE(f.btSaveToTxt->isEnabled());
        f.bt_DF_Read->click();
        f.bt_DF_ReadClick();
    });
    f.bt_DF_Read->click();
    EXPECT_TRUE(checked);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), 32) << "first set after the first block";
    EXPECT_EQ(shown.back(), 270336);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_TRUE(oneReadOfEveryBlock(*sim)) << "the second click asked nothing";
    EXPECT_FALSE(f.isReading());
    EXPECT_TRUE(f.bt_DF_Read->isEnabled());
    EXPECT_TRUE(f.btExportToExel->isEnabled());
    EXPECT_TRUE(f.btExportToOOo->isEnabled());
}

// A failed read shows its box and leaves the grids with what the last good
// read put there.
TEST_F(ArchiveWindow, TheTwentyFirstMissingReplyEndsTheReadAndTheGridsStay)
{
    start(1);
    TMainForm& f = *form;
    f.bt_DF_Read->click();
    ASSERT_TRUE(dialogs.records().empty());
    const Row first = rowOf(f.StringGrid1, 1);
    ASSERT_FALSE(isEmpty(first));

    // What a second read would show differently, had it finished.
    sim->withState([](zlsim::ControllerState& s) { std::fill_n(s.archive.begin(), 32, uint8_t{0xFF}); });
    // Silent at block 3000, armed by what is asked. A pump before every
    // block gives that block's attempts the short wait and every other the
    // long one, so a stall elsewhere adds no failure.
    bool armed = false;
    sim->setRequestHook([&armed](const zlsim::LoggedRequest& r, zlsim::Faults& faults) {
        if (!armed && r.cmd == zl::code(zl::Cmd::ArcRd) && r.data.size() == 5 &&
            offsetOf(r.data) == 3000 * zl::kArchiveBlockSize) {
            faults = {.silent = true, .count = 21};
            armed = true;
        }
    });
    uint32_t block = 0;
    f.adjustReadEvents = [&](korsel::ArchiveReader::Events& ev) {
        ev.interval = std::chrono::milliseconds::zero();
        ev.pump = [&, pump = ev.pump] {
            link.timing.viewerReplyMs = block++ == 3000 ? zltest::kShortReplyMs : zltest::kLongReplyMs;
            pump();
        };
    };
    f.bt_DF_Read->click();
    f.adjustReadEvents = {};
    sim->setRequestHook({});
    link.timing.viewerReplyMs = zltest::kLongReplyMs;

    ASSERT_EQ(boxTexts(), std::vector<QString>{"RX Error"});
    const auto& box = dialogs.records()[0];
    EXPECT_EQ(box.caption, "ЗЛ-4170Д");
    EXPECT_EQ(box.icon, zl::MsgIcon::None);
    EXPECT_EQ(box.buttons, zl::Ok);
    EXPECT_EQ(rowOf(f.StringGrid1, 1), first);
    EXPECT_EQ(f.StringGrid1->table().rowCount(), 8445);
    EXPECT_EQ(f.lbRXE->text(), "21");
    EXPECT_EQ(f.lbTXE->text(), "lbTXE");
    EXPECT_FALSE(f.lbRXE->isVisibleTo(&f));
    EXPECT_EQ(f.ProgressBar1->value(), 3000 * 32) << "stays where the read stopped";
    EXPECT_TRUE(f.bt_DF_Read->isEnabled());
    EXPECT_TRUE(f.btExportToExel->isEnabled());
    EXPECT_TRUE(f.btExportToOOo->isEnabled());

    // The next read starts its counts afresh and shows the change.
    dialogs.clear();
    f.bt_DF_Read->click();
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_TRUE(isEmpty(rowOf(f.StringGrid1, 1))) << "filled by one read, empty after the next";
    EXPECT_EQ(rowOf(f.StringGrid1, 2)[0], "2");
}

TEST_F(ArchiveWindow, WithoutAControllerTheReadEndsWithTxError)
{
    makeForm();
    ASSERT_EQ(boxTexts(), std::vector<QString>{"Регулятор не обнаружен!"});
    dialogs.clear();
    TMainForm& f = *form;
    f.bt_DF_Read->click();
    EXPECT_EQ(boxTexts(), std::vector<QString>{"TX Error"});
    EXPECT_EQ(f.lbTXE->text(), "21");
    EXPECT_EQ(f.lbRXE->text(), "20");
    EXPECT_EQ(f.StringGrid1->table().rowCount(), 4220);
    EXPECT_TRUE(f.bt_DF_Read->isEnabled());
}

// The window closes in the middle of a read: the read ends without a word,
// the settings are written and the port is free at once.
TEST_F(ArchiveWindow, ClosingTheWindowEndsTheReadQuietly)
{
    start(2);
    TMainForm& f = *form;
    size_t askedAtClose = 0;
    duringRead([&] {
        if (sim->requestCount(30) >= 1000 && !f.isClosed()) {
            askedAtClose = sim->requestCount(30);
            f.close();
        }
    });
    f.bt_DF_Read->click();
    EXPECT_TRUE(f.isClosed());
    EXPECT_FALSE(f.isReading());
    EXPECT_TRUE(dialogs.records().empty()) << "no TX Error after the close";
    EXPECT_GE(askedAtClose, 1000u);
    EXPECT_EQ(sim->requestCount(30), askedAtClose) << "nothing asked after the close";
    EXPECT_EQ(link.ActivePort, 0);
    EXPECT_NE(AccessCOM("COM5"), 0);
    EXPECT_NE(readIni().find("COM port=5"), std::string::npos) << readIni();
    EXPECT_TRUE(isEmpty(rowOf(f.StringGrid1, 1))) << "nothing decoded";
}

}  // namespace
