// korsel's start-up end to end: the real window offscreen, the real frame
// library on pseudo-terminals, simulated controllers, scripted boxes.
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>

#include <climits>

#include "fixture.h"
#include "inifile.h"
#include "archivegrid.h"
#include "sim_requests.h"

namespace {

// An identity that is not the controller's, so a simulator given it stands for another device that
// the search must pass over.
const char* const kForeignDevice = "Теплосчётчик ТС-7 v2.0";

// Tweak for addSim that gives a simulator the foreign identity while its other options keep their
// defaults.
void foreign(zlsim::SimOptions& o) { o.identity = kForeignDevice; }

using zltest::commands;

// ------------------------------------------------------------- discovery

TEST_F(KorselTest, FirstStartSearchesEveryPortUpToCom19AndCreatesTheIniAtClose)
{
    // With no INI file the search starts at COM1, so the foreign devices on 1, 2 and 18 must each
    // be passed before the controller on 19 is reached.
    for (int com : {1, 2, 18})
        addSim(com, foreign);
    // The controller is the last port searched; its serial and installation text come back in the
    // information group checked below.
    zlsim::Simulator& ctl = addSim(19, [](zlsim::SimOptions& o) {
        o.serial = 4321;
        o.installation = "Котельная №1";
    });

    TMainForm& f = makeForm();
    EXPECT_TRUE(dialogs.records().empty());
    // With no stored place the window takes the default 386,59, which is also what gets written at
    // close.
    EXPECT_EQ(f.pos(), QPoint(386, 59));
    EXPECT_EQ(link.ActivePort, 19);
    // The simulator's default identity here yields two channels, and two channels yield 4220
    // records; the identity table further down shows one channel yielding 8444.
    EXPECT_EQ(link.ChannelCount, 2);
    EXPECT_EQ(link.RecordCount, 4220u);
    // Each other device was asked once who it is, at address 1 and at the
    // simulators' 115200 baud.
    for (int com : {1, 2, 18}) {
        // SCOPED_TRACE adds the port number to any failure inside this loop.
        SCOPED_TRACE(com);
        const auto reqs = ports.sim(com).requests();
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs[0].addr, 1);
        EXPECT_EQ(reqs[0].cmd, 3);
    }
    // The identity, then the device information: serial, address, text, identity.
    EXPECT_EQ(commands(ctl), (std::vector<int>{3, 7, 5, 9, 3}));
    EXPECT_EQ(f.panelText(0), "COM19");
    EXPECT_EQ(f.panelText(1), QString::fromStdString(zlsim::defaultIdentity(2)));
    EXPECT_EQ(f.GroupBox2->speSerial->value(), 4321);
    EXPECT_EQ(f.GroupBox2->speAddr->value(), 1);
    EXPECT_EQ(f.GroupBox2->edComment->text(), "Котельная №1");

    // Start-up only reads settings; the INI file appears only when the window closes.
    EXPECT_FALSE(iniExists());
    f.close();
    // Keys come out in the order they were set: place, then port, then address.
    EXPECT_EQ(readIni(), "[General]\nLeft=386\nTop=59\nCOM port=19\nDevice address=1\n");
    // Closing gives up the port: ActivePort returns to 0 and COM19 can be opened again from
    // outside.
    EXPECT_EQ(link.ActivePort, 0);
    EXPECT_NE(AccessCOM("COM19"), 0) << "the port is given back at close";
}

// A stored port that answers as the controller ends discovery at once, so the controller on COM2
// is never asked anything, not even at close.
TEST_F(KorselTest, StoredPortThatAnswersIsTheOnlyOneTriedAndOtherSettingsStay)
{
    zlsim::Simulator& other = addSim(2);
    addSim(3, [](zlsim::SimOptions& o) { o.channels = 1; });
    // Keys the viewer does not set and a foreign section must survive the save unchanged and in
    // their order.
    writeIni(
        "[General]\nCOM port=3\nLeft=10\nTop=20\nCOM speed=115200\nInterval=5\n\n"
        "[Чужой]\nКлюч=Значение\n");

    TMainForm& f = makeForm();
    EXPECT_EQ(f.pos(), QPoint(10, 20));
    EXPECT_EQ(link.ActivePort, 3);
    EXPECT_TRUE(other.requests().empty());

    f.close();
    // Only the missing Device address key is appended to the end of [General]; the blank line and
    // the foreign section follow as they were.
    EXPECT_EQ(readIni(),
              "[General]\nCOM port=3\nLeft=10\nTop=20\nCOM speed=115200\nInterval=5\n"
              "Device address=1\n\n[Чужой]\nКлюч=Значение\n");
    EXPECT_TRUE(other.requests().empty());
}

TEST_F(KorselTest, AnotherDeviceOnTheStoredPortLeadsToTheSearch)
{
    // The stored port holds a foreign device, so it is rejected and the full search runs, finding
    // COM6.
    zlsim::Simulator& stranger = addSim(5, foreign);
    addSim(6);
    writeIni("[General]\nCOM port=5\n");

    TMainForm& f = makeForm();
    EXPECT_EQ(link.ActivePort, 6);
    // Asked once as the stored port; the search passes it again in its turn.
    EXPECT_EQ(commands(stranger), (std::vector<int>{3, 3}));
    // After its rejection COM5 is closed again, so it can be opened from outside.
    EXPECT_NE(AccessCOM("COM5"), 0) << "the rejected port was closed";

    f.close();
    // The port the search found replaces the stored 5.
    EXPECT_EQ(zl::IniFile(iniPath).ReadInteger("General", "COM port", -1), 6);
}

// The channel count comes from the identity; both pages stay whatever it is.
TEST_F(KorselTest, ChannelCountAndRecordCountFollowTheIdentity)
{
    // Each row pairs an identity with the channel and record counts it must give. The two-channel
    // mark counts only when written with Cyrillic К; the same text with a Latin K counts as one
    // channel.
    const struct Case {
        const char* identity;
        int channels;
        uint32_t records;
    } cases[] = {
        {"Тавс ЗL-41 v1.07", 1, 8444},
        {"Тавс ЗL-41-2К v1.07", 2, 4220},
        {"Модель: Тавс ЗL-4170Д-2К", 2, 4220},
        {"Тавс ЗL-41-2K (Latin K)", 1, 8444},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        addSim(1, [&](zlsim::SimOptions& o) { o.identity = c.identity; });
        TMainForm& f = makeForm();
        EXPECT_EQ(link.ChannelCount, c.channels);
        EXPECT_EQ(link.RecordCount, c.records);
        // Both channel tabs exist even for a one-channel identity.
        ASSERT_EQ(f.PageControl1->count(), 2);
        EXPECT_EQ(f.PageControl1->tabText(0), "Канал 1");
        EXPECT_EQ(f.PageControl1->tabText(1), "Канал 2");
        EXPECT_EQ(f.PageControl1->currentIndex(), 0);
        EXPECT_EQ(f.panelText(1), QString::fromUtf8(c.identity));
        // Destroying the window and stopping the simulator frees COM1 before the next round adds
        // its own simulator there.
        form.reset();
        ports.sim(1).stop();
    }
}

// With no simulator on any port, the box comes before the window and the stored port 4 is replaced
// by 0 at close.
TEST_F(KorselTest, NoControllerIsReportedBeforeTheWindowAndPort0IsStored)
{
    writeIni("[General]\nCOM port=4\nDevice address=7\n");
    TMainForm& f = makeForm();
    ASSERT_EQ(dialogs.records().size(), 1u);
    const auto& box = dialogs.records()[0];
    EXPECT_EQ(box.text, "Регулятор не обнаружен!");
    EXPECT_EQ(box.caption, "ЗЛ-4170Д");
    EXPECT_EQ(box.icon, zl::MsgIcon::None);
    EXPECT_EQ(box.buttons, zl::Ok);
    // windowVisible false records that the box appeared while the window was still hidden.
    EXPECT_FALSE(box.windowVisible);
    EXPECT_EQ(link.ActivePort, 0);
    EXPECT_EQ(link.ChannelCount, 0);
    EXPECT_EQ(link.RecordCount, 0u);
    EXPECT_EQ(f.panelText(0), "");
    EXPECT_EQ(f.panelText(1), "");
    // The stored address 7 is still shown without a controller.
    EXPECT_EQ(f.GroupBox2->speAddr->value(), 7);
    // The titles are written all the same.
    EXPECT_EQ(f.StringGrid3->cell(12, 0), "tвозд");

    f.close();
    // Existing keys keep their places: port 0 overwrites 4 in place, and the window place is
    // appended after the address.
    EXPECT_EQ(readIni(), "[General]\nCOM port=0\nDevice address=7\nLeft=386\nTop=59\n");
}

TEST_F(KorselTest, AnIdentityLaterThan200MsIsNotRecognised)
{
    // This simulator answers correctly, but only after the delay set below.
    zlsim::Simulator& slow = addSim(2);
    // With the program's own wait: late by seconds, far more than a stall
    // of a busy machine.
    zlsim::Faults late;
    late.delayMs = zltest::kLateMs;
    slow.setFaults(late);
    // A default Timing replaces the long wait set in the fixture's constructor, so the viewer's
    // own 200-ms wait applies and the late reply counts as lost.
    link.timing = zl::Timing{};

    makeForm();
    EXPECT_EQ(link.ActivePort, 0);
    EXPECT_EQ(boxTexts(), std::vector<QString>{"Регулятор не обнаружен!"});
    // A single identity request: the lost reply is not asked for again.
    EXPECT_EQ(commands(slow), std::vector<int>{3});
}

// The stored address is taken as its low byte and shown within the field's
// range; it is written back as taken, not as shown.
TEST_F(KorselTest, StoredAddressIsTakenAsItsLowByte)
{
    // Each row holds the stored text, the address taken and the address shown. For example, 300 is
    // 256 + 44, so the low byte is 44; -1 becomes 255 and is shown clamped to the field's maximum
    // of 127; 0 stays 0 but is shown as the minimum of 1; a non-number gives 1.
    const struct Case {
        const char* value;
        int devAddr;
        int shown;
    } cases[] = {{"300", 44, 44}, {"0", 0, 1}, {"200", 200, 127}, {"abc", 1, 1}, {"-1", 255, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        writeIni(std::string("[General]\nDevice address=") + c.value + "\n");
        TMainForm& f = makeForm();
        EXPECT_EQ(link.DevAddr, c.devAddr);
        EXPECT_EQ(f.GroupBox2->speAddr->value(), c.shown);
        f.close();
        // The file gets back the address as taken, not the clamped value shown.
        EXPECT_EQ(zl::IniFile(iniPath).ReadInteger("General", "Device address", -1), c.devAddr);
        form.reset();
        // Every round shows the "not found" box; clearing the records keeps the rounds apart.
        dialogs.clear();
    }
}

// The window uses windowplace's rule (whose edges are tested there).
TEST_F(KorselTest, WindowOutsideEveryScreenComesBackToTheDefaultPlace)
{
    // The cases are built from the primary screen's geometry, so they hold whatever its size and
    // origin.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const struct Case {
        const char* what;
        long long left, top;
        bool kept;
    } cases[] = {
        {"inside", screen.x() + 10, screen.y() + 20, true},
        {"partly off the left and top", screen.x() - 500, screen.y() - 200, true},
        {"wholly right of and below it", screen.right() + 3000, screen.bottom() + 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeIni("[General]\nLeft=" + std::to_string(c.left) + "\nTop=" + std::to_string(c.top) + "\n");
        TMainForm& f = makeForm();
        // A window only partly off the screen keeps its stored place; only one wholly outside
        // every screen falls back to 386,59.
        EXPECT_EQ(f.pos(), c.kept ? QPoint(int(c.left), int(c.top)) : QPoint(386, 59));
        form.reset();
    }
}

// ------------------------------------------------------------- layout

TEST_F(KorselTest, EveryControlSitsAtItsPlaceWithItsCaption)
{
    TMainForm& f = makeForm();
    f.show();
    EXPECT_EQ(f.windowTitle(), "Тавс ЗЛ-4170Д");
    EXPECT_EQ(f.size(), QSize(649, 614));
    // Equal minimum and maximum sizes make the window fixed-size.
    EXPECT_EQ(f.minimumSize(), f.maximumSize()) << "not resizable";
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);

    // ProgressBar1's top, 614 - 19 - 16 = 579, puts its 16 pixels just above the 19-pixel status
    // bar at the bottom of the 614-pixel window.
    const struct Case {
        QWidget* w;
        QRect place;
        const char* caption;
    } cases[] = {
        {f.GroupBox2, {8, 8, 633, 89}, " Информация "},
        {f.GroupBox2->speSerial, {24, 39, 89, 22}, nullptr},
        {f.GroupBox2->speAddr, {128, 39, 81, 22}, nullptr},
        {f.GroupBox2->edComment, {224, 40, 289, 21}, nullptr},
        {f.GroupBox2->btReadInfo, {424, 40, 75, 25}, "Прочитать"},
        {f.GroupBox2->btWriteInfo, {536, 38, 75, 25}, "Изменить"},
        {f.PageControl1, {8, 112, 633, 409}, nullptr},
        {f.StringGrid1, {24, 20, 577, 224}, nullptr},
        {f.StringGrid3, {24, 20, 577, 224}, nullptr},
        {f.bt_DF_Read, {16, 536, 185, 25}, "Прочитать данные из регулятора"},
        {f.btSaveToTxt, {208, 536, 185, 25}, "Сохранить в текстовый файл"},
        {f.btExportToExel, {400, 536, 113, 25}, "Экспорт в Excel"},
        {f.btExportToOOo, {520, 536, 113, 25}, "Экспорт в OOCalc"},
        {f.ProgressBar1, {0, 614 - 19 - 16, 649, 16}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w->objectName().toStdString());
        EXPECT_EQ(c.w->geometry(), c.place);
        // Buttons also have their captions checked and must fit them; group boxes have their
        // titles checked; other widgets are checked by geometry only.
        if (auto* b = qobject_cast<QPushButton*>(c.w)) {
            EXPECT_EQ(b->text(), QString::fromUtf8(c.caption));
            // The caption's width plus 8 pixels must fit inside the button, or the caption counts
            // as cut.
            EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width()) << "caption cut";
        }
        if (auto* g = qobject_cast<QGroupBox*>(c.w)) {
            EXPECT_EQ(g->title(), QString::fromUtf8(c.caption));
        }
    }
    // Labels are checked by top-left corner only, since their width follows the caption; Label5
    // and Label7 share a place because they sit on different tabs.
    const struct Label {
        QLabel* l;
        QPoint at;
        const char* caption;
    } labels[] = {
        {f.GroupBox2->lbSerial, {24, 24}, "Серийный номер:"},
        {f.GroupBox2->Label1, {128, 24}, "Сетевой адрес:"},
        {f.GroupBox2->lbComment, {222, 24}, "Место установки регулятора:"},
        {f.Label5, {24, 5}, "Данные"},
        {f.Label6, {24, 253}, "Настройки"},
        {f.Label7, {24, 5}, "Данные"},
        {f.Label8, {24, 253}, "Настройки"},
        {f.lbTXE, {24, 568}, "lbTXE"},
        {f.lbRXE, {112, 568}, "lbRXE"},
    };
    for (const Label& c : labels) {
        SCOPED_TRACE(c.l->objectName().toStdString());
        EXPECT_EQ(c.l->pos(), c.at);
        EXPECT_EQ(c.l->text(), QString::fromUtf8(c.caption));
        EXPECT_GE(c.l->width(), c.l->sizeHint().width()) << "caption cut";
    }
    // Labels of the first row do not run into the field to their right.
    EXPECT_LE(f.GroupBox2->lbSerial->geometry().right(), f.GroupBox2->Label1->x());
    EXPECT_LE(f.GroupBox2->Label1->geometry().right(), f.GroupBox2->lbComment->x());

    // These widgets exist but are hidden within the window.
    EXPECT_FALSE(f.GroupBox2->btReadInfo->isVisibleTo(&f));
    EXPECT_FALSE(f.lbTXE->isVisibleTo(&f));
    EXPECT_FALSE(f.lbRXE->isVisibleTo(&f));
    EXPECT_TRUE(f.GroupBox2->speSerial->isReadOnly());
    EXPECT_FALSE(f.GroupBox2->speAddr->isReadOnly());
    EXPECT_EQ(f.GroupBox2->speSerial->minimum(), 1);
    EXPECT_EQ(f.GroupBox2->speSerial->maximum(), 65535);
    EXPECT_EQ(f.GroupBox2->speAddr->minimum(), 1);
    EXPECT_EQ(f.GroupBox2->speAddr->maximum(), 127);
    EXPECT_EQ(f.ProgressBar1->minimum(), 0);
    EXPECT_EQ(f.ProgressBar1->maximum(), 100);
    EXPECT_EQ(f.StatusBar->height(), 19);
    EXPECT_EQ(f.StatusBar->geometry().bottom(), f.height() - 1);
    // A tab page's parent is the tab widget's internal stack, so two parent steps are needed to
    // reach PageControl1.
    EXPECT_EQ(f.TabSheet1->parentWidget()->parentWidget(), f.PageControl1);
    EXPECT_EQ(f.StringGrid1->parentWidget(), f.TabSheet1);
    EXPECT_EQ(f.StringGrid3->parentWidget(), f.TabSheet2);
}

// The grids' texts fit their columns, and the settings grids, a little
// taller than 88 pixels, show all four records beside their scroll bar.
TEST_F(KorselTest, GridTextsFitTheirColumnsAndAllSettingsRowsShow)
{
    TMainForm& f = makeForm();
    f.show();
    // Each settings grid sits on its own tab, which is made current and given a pass of events so
    // the grid is laid out before it is measured.
    for (korsel::ArchiveGrid* g : {f.StringGrid2, f.StringGrid4}) {
        SCOPED_TRACE(g->objectName().toStdString());
        f.PageControl1->setCurrentWidget(g->parentWidget());
        QCoreApplication::processEvents();
        EXPECT_EQ(g->geometry().topLeft(), QPoint(24, 268));
        EXPECT_EQ(g->width(), 577);
        EXPECT_GE(g->height(), 88);
        EXPECT_LE(g->geometry().bottom(), g->parentWidget()->height());
        // The bottom of row index 3, its top plus the 16-pixel row height, must lie within the
        // viewport.
        EXPECT_LE(g->rowViewportPosition(3) + 16, g->viewport()->height()) << "row 4 cut";
    }
    const struct Case {
        korsel::ArchiveGrid* grid;
        int col;
        const char* text;
    } cases[] = {
        {f.StringGrid1, 1, "31.12.09"}, {f.StringGrid1, 2, "23:59:59"}, {f.StringGrid1, 9, "Тграф"},
        {f.StringGrid1, 10, "-30,0"},   {f.StringGrid1, 0, "8444"},     {f.StringGrid2, 1, "31.12.09"},
        {f.StringGrid2, 2, "23:59:59"}, {f.StringGrid2, 7, "Тнач.от."}, {f.StringGrid2, 15, "Защ.инт."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The sample text plus 3 pixels must fit the column width; 8444, the one-channel record
        // count, is the sample for the number column.
        EXPECT_LE(c.grid->fontMetrics().horizontalAdvance(QString::fromUtf8(c.text)) + 3,
                  c.grid->colWidth(c.col));
    }
}

TEST_F(KorselTest, GridsCarryTheirTitlesAndRows)
{
    TMainForm& f = makeForm();
    for (korsel::ArchiveGrid* g : {f.StringGrid1, f.StringGrid3}) {
        SCOPED_TRACE(g->objectName().toStdString());
        // 14 columns: number, date, time and eleven values, each with its title in row 0.
        EXPECT_EQ(g->table().colCount(), 14);
        EXPECT_EQ(g->table().rowCount(), 4220);
        const char* titles[] = {"№",  "Дата",  "Время", "Тпод", "Тобр",  "Тп1",   "Тп2",
                                "Тп", "Тнар.", "Тграф", "Туст", "Ттреб", "tвозд", "Реле"};
        for (int c = 0; c < 14; ++c)
            EXPECT_EQ(g->cell(c, 0), QString::fromUtf8(titles[c])) << c;
        EXPECT_EQ(g->colWidth(0), 37);
        EXPECT_EQ(g->colWidth(1), 50);
        EXPECT_EQ(g->colWidth(2), 47);
        EXPECT_EQ(g->colWidth(13), 37);
        EXPECT_EQ(g->tableRowHeight(0), 16);
        EXPECT_EQ(g->tableRowHeight(1), 16);
        // No data has been read, so the first data row is empty.
        EXPECT_EQ(g->cell(1, 1), "");
    }
    for (korsel::ArchiveGrid* g : {f.StringGrid2, f.StringGrid4}) {
        SCOPED_TRACE(g->objectName().toStdString());
        EXPECT_EQ(g->table().colCount(), 16);
        // A title row plus four settings records.
        EXPECT_EQ(g->table().rowCount(), 5);
        EXPECT_EQ(g->cell(4, 0), "Тип рег.");
        EXPECT_EQ(g->cell(10, 0), "tц.");
        EXPECT_EQ(g->cell(15, 0), "Защ.инт.");
        EXPECT_EQ(g->colWidth(0), 47);
        EXPECT_EQ(g->colWidth(15), 47);
        EXPECT_EQ(g->tableRowHeight(4), 16);
    }
}

}  // namespace
