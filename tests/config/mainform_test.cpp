// tarmis end to end: the real window offscreen, the real frame library on
// pseudo-terminals, simulated controllers, scripted message boxes.
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>

#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "codecs.h"
#include "fixture.h"
#include "inifile.h"
#include "livetable.h"
#include "modes.h"
#include "pagecontrol.h"
#include "sim_requests.h"
#include "timeouts.h"

namespace {

using Kind = zl::ScriptedDialogs::Kind;

std::string cp(const std::string& utf8) { return zl::cp1251::fromUtf8(utf8); }

const char* const kForeignDevice = "Теплосчётчик ТС-7 v2.0";

void foreign(zlsim::SimOptions& o) { o.identity = kForeignDevice; }
void oneChannel(zlsim::SimOptions& o) { o.channels = 1; }

using zltest::commands;

// ------------------------------------------------------------- discovery

TEST_F(TarmisTest, FirstStartSearchesFromCom1AndCreatesTheIniAtClose)
{
    for (int com = 1; com <= 6; ++com)
        addSim(com, foreign);
    zlsim::Simulator& ctl = addSim(7, [](zlsim::SimOptions& o) { o.installation = "Котельная №1"; });

    TMainForm& f = makeForm();
    EXPECT_EQ(f.pos(), QPoint(397, 174));
    EXPECT_EQ(link.ActivePort, 7);
    EXPECT_EQ(f.state().ChannelCount, 2);
    EXPECT_EQ(f.state().InfoStr, cp(zlsim::defaultIdentity(2)));
    EXPECT_EQ(f.state().CommentStr, cp("Котельная №1"));
    // Each other device was asked once who it is, at address 1 and at the
    // simulators' 115200 baud (at another speed they would have seen nothing).
    for (int i = 0; i < 6; ++i) {
        const auto reqs = ports.sim(i + 1).requests();
        ASSERT_EQ(reqs.size(), 1u) << "COM" << i + 1;
        EXPECT_EQ(reqs[0].addr, 1);
        EXPECT_EQ(reqs[0].cmd, 3);
    }
    EXPECT_EQ(commands(ctl), (std::vector<int>{3, 9}));

    f.FormShow();
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_EQ(f.tsChannel->cbxChannel->count(), 2);
    EXPECT_EQ(f.panelText(0), "COM7");
    EXPECT_EQ(f.panelText(1), QString::fromStdString(zlsim::defaultIdentity(2)) + " SN:1234");
    EXPECT_EQ(f.state().SerialNumber, 1234);
    // Identity and serial number, then the pages of channel 1 (the order is
    // the next test's).
    EXPECT_EQ(commands(ctl), (std::vector<int>{3, 9, 3, 7, 17, 19, 19, 13, 17, 19, 19, 13, 25}));
    for (const auto& r : ctl.requests())
        EXPECT_EQ(r.addr, 1);

    EXPECT_FALSE(iniExists());
    f.close();
    EXPECT_EQ(readRaw(), "[General]\nLeft=397\nTop=174\nCOM port=7\nDevice address=1\nInterval=1\n");
    EXPECT_EQ(link.ActivePort, 0);
    EXPECT_NE(AccessCOM("COM7"), 0) << "the port is given back at close";
}

// The first showing reads the pages of channel 1 as a change of channel
// does: the week schedule, the graph in two frames and the relay set, then
// the refresh, which reads those three again and then the coefficient set.
TEST_F(TarmisTest, FirstShowingReadsThePagesAsAChangeOfChannelDoes)
{
    const struct Case {
        const char* what;
        int com;
        int channels;
    } cases[] = {
        {"two channels", 1, 2},
        {"one channel", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zlsim::Simulator& sim = addSim(c.com, [&](zlsim::SimOptions& o) { o.channels = c.channels; });
        writeIni("[General]\nCOM port=" + std::to_string(c.com) + "\n");
        TMainForm& f = makeForm();
        ASSERT_EQ(link.ActivePort, c.com);
        f.live().Timer1->stop();  // only the start-up's own requests
        sim.clearRequests();

        f.FormShow();
        EXPECT_TRUE(dialogs.records().empty());
        EXPECT_EQ(f.tsChannel->cbxChannel->count(), c.channels);
        EXPECT_EQ(commands(sim), (std::vector<int>{3, 7, 17, 19, 19, 13, 17, 19, 19, 13, 25}));
        // Every page request names channel 1 (wire channel 0) first.
        for (const auto& r : sim.requests())
            if (r.cmd != 3 && r.cmd != 7) {
                SCOPED_TRACE(r.cmd);
                ASSERT_FALSE(r.data.empty());
                EXPECT_EQ(r.data[0], 0);
            }
        form.reset();
    }
}

TEST_F(TarmisTest, StoredPortIsTheOnlyOneTriedWhenItAnswers)
{
    zlsim::Simulator& other = addSim(2);
    addSim(3, oneChannel);
    writeIni("[General]\nCOM port=3\nLeft=10\nTop=20\n\n[Чужой]\nКлюч=Значение\n");

    TMainForm& f = makeForm();
    EXPECT_EQ(f.pos(), QPoint(10, 20));
    EXPECT_EQ(link.ActivePort, 3);
    EXPECT_EQ(f.state().ChannelCount, 1);
    EXPECT_TRUE(other.requests().empty());

    f.FormShow();
    EXPECT_EQ(f.tsChannel->cbxChannel->count(), 1);
    EXPECT_EQ(f.tsChannel->cbxChannel->itemText(0), "Канал 1");
    EXPECT_EQ(f.panelText(1), QString::fromStdString(zlsim::defaultIdentity(1)) + " SN:1234");

    f.close();
    EXPECT_EQ(readRaw(), cp("[General]\nCOM port=3\nLeft=10\nTop=20\nDevice address=1\nInterval=1\n"
                            "\n[Чужой]\nКлюч=Значение\n"));
    EXPECT_TRUE(other.requests().empty());
}

// A stored place that would hide the window on every screen gives way to
// the default place; a window partly in sight stays where it was put. (The
// rule's edges are windowplace's own test; here, that the window uses it.)
TEST_F(TarmisTest, WindowOutsideEveryScreenComesBackToTheDefaultPlace)
{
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
        EXPECT_EQ(f.pos(), c.kept ? QPoint(int(c.left), int(c.top)) : QPoint(397, 174));
        form.reset();
    }
}

TEST_F(TarmisTest, AnotherDeviceOnTheStoredPortIsLeftForTheSearch)
{
    zlsim::Simulator& stranger = addSim(5, foreign);
    addSim(2);
    writeIni("[General]\nCOM port=5\n");

    TMainForm& f = makeForm();
    EXPECT_EQ(link.ActivePort, 2);
    EXPECT_EQ(f.state().ChannelCount, 2);
    EXPECT_EQ(commands(stranger), std::vector<int>{3});
    EXPECT_NE(AccessCOM("COM5"), 0) << "the rejected port was closed";

    f.close();
    EXPECT_EQ(zl::IniFile(iniPath).ReadInteger("General", "COM port", -1), 2);
}

TEST_F(TarmisTest, NoControllerIsReportedBeforeTheWindowShows)
{
    TMainForm& f = makeForm();
    EXPECT_EQ(link.ActivePort, 0);
    EXPECT_EQ(f.state().ChannelCount, 0);

    QString titleDuringBox;
    dialogs.push({zl::Ok, {}, true, 0, [&] { titleDuringBox = f.live().sgMain->cell(13, 0); }});
    f.FormShow();
    f.show();
    ASSERT_EQ(dialogs.records().size(), 1u);
    const auto& box = dialogs.records()[0];
    EXPECT_EQ(box.text, "Регулятор не обнаружен!");
    EXPECT_EQ(box.caption, "ZL-4170D");
    EXPECT_EQ(box.icon, zl::MsgIcon::None);
    EXPECT_FALSE(box.windowVisible);
    EXPECT_EQ(titleDuringBox, " Дельта");
    EXPECT_EQ(f.panelText(0), "Offline");
    EXPECT_EQ(f.tsChannel->cbxChannel->count(), 2);

    // Without a controller a tick does nothing but keep the period.
    f.live().Timer1Timer();
    EXPECT_EQ(f.live().Timer1->interval(), 1000);
    EXPECT_EQ(f.panelText(2), "Дата: ");
    EXPECT_EQ(dialogs.records().size(), 1u);

    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(zl::IniFile(iniPath).ReadInteger("General", "COM port", -1), 0);
}

TEST_F(TarmisTest, NotFoundMessageNamesAPortHeldByAnotherProgram)
{
    // Another program holds the line the controller is on.
    addSim(2);
    const int other = ::open(ports.portPath(2).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    writeIni("[General]\nCOM port=2\n");

    TMainForm& f = makeForm();
    EXPECT_EQ(link.ActivePort, 0);
    dialogs.pushButton(zl::Ok);
    f.FormShow();
    ::close(other);
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].text, "Регулятор не обнаружен!\n\nCOM2: Порт занят другой программой");
}

// A speed no port can take is named in the not-found box, instead of a
// search that sends nothing and says nothing.
TEST_F(TarmisTest, SpeedThePortCannotTakeIsNamedInTheNotFoundBox)
{
    addSim(1);
    for (const char* speed : {"12345", "-115200"}) {
        SCOPED_TRACE(speed);
        dialogs.clear();
        writeIni(std::string("[General]\nCOM speed=") + speed + "\n");
        TMainForm& f = makeForm();
        EXPECT_EQ(link.ActivePort, 0);
        f.FormShow();
        ASSERT_EQ(dialogs.records().size(), 1u);
        const QString text = dialogs.records()[0].text;
        EXPECT_TRUE(text.startsWith("Регулятор не обнаружен!")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString("Скорость обмена %1").arg(speed))) << text.toStdString();
        form.reset();
    }
}

TEST_F(TarmisTest, SpeedComesFromTheIniFile)
{
    zlsim::Simulator& sim = addSim(1, [](zlsim::SimOptions& o) { o.speed = 9600; });
    writeIni("[General]\nCOM speed=9600\n");
    {
        TMainForm& f = makeForm();
        EXPECT_EQ(link.ComSpeed, 9600);
        EXPECT_EQ(link.ActivePort, 1);
        f.close();
        // Read, never written: the key stays as it was.
        EXPECT_EQ(readRaw(),
                  "[General]\nCOM speed=9600\nLeft=397\nTop=174\nCOM port=1\n"
                  "Device address=1\nInterval=1\n");
        form.reset();
    }
    // The same controller is not found at the default speed.
    writeIni("[General]\n");
    sim.clearRequests();
    TMainForm& f = makeForm();
    EXPECT_EQ(link.ComSpeed, 115200);
    EXPECT_EQ(link.ActivePort, 0);
    EXPECT_TRUE(sim.requests().empty());
    f.close();
    EXPECT_EQ(zl::IniFile(iniPath).ReadValue("General", "COM speed"), std::nullopt);
}

TEST_F(TarmisTest, DeviceAddressKeepsItsLowEightBits)
{
    zlsim::Simulator& sim = addSim(1, [](zlsim::SimOptions& o) { o.address = 44; });
    writeIni("[General]\nDevice address=300\n");
    TMainForm& f = makeForm();
    EXPECT_EQ(link.DevAddr, 44);
    EXPECT_EQ(link.ActivePort, 1);
    ASSERT_FALSE(sim.requests().empty());
    for (const auto& r : sim.requests())
        EXPECT_EQ(r.addr, 44);
    f.close();
    EXPECT_EQ(zl::IniFile(iniPath).ReadInteger("General", "Device address", -1), 44);
}

TEST_F(TarmisTest, StatisticsIntervalSetsTimer2)
{
    const struct {
        const char* text;
        bool active;
        int interval;
        int stored;  // written back as read
    } cases[] = {
        {"1", true, 60000, 1},
        {"abc", true, 60000, 1},
        {"0", false, 0, 0},
        {"-5", false, 0, -5},
        {"35791", true, 35791 * 60000, 35791},
        {"35792", true, INT_MAX, 35792},
        {"1000000000", true, INT_MAX, 1000000000},
    };
    for (const auto& c : cases) {
        writeIni(std::string("[General]\nInterval=") + c.text + "\n");
        TMainForm& f = makeForm();
        EXPECT_EQ(f.Timer2->isActive(), c.active) << c.text;
        if (c.active) {
            EXPECT_EQ(f.Timer2->interval(), c.interval) << c.text;
        }
        f.close();
        EXPECT_EQ(zl::IniFile(iniPath).ReadInteger("General", "Interval", -1), c.stored) << c.text;
        form.reset();
    }
}

TEST_F(TarmisTest, SettingsThatCannotBeSavedAreReported)
{
    iniPath = ports.file("gone/tarmis.INI");
    TMainForm& f = makeForm();
    f.close();
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].caption, "Ошибка");
    EXPECT_EQ(dialogs.records()[0].icon, zl::MsgIcon::Error);
    EXPECT_TRUE(dialogs.records()[0].text.contains("tarmis.INI"));
}

// ------------------------------------------------------------- address dialog

TEST_F(TarmisTest, AddressDialog)
{
    enum Box { NoBox, Range, Convert };
    const struct {
        const char* text;
        bool accepted;
        int address;
        Box box;
    } cases[] = {
        {"0", true, 5, Range},     {"128", true, 5, Range},   {"300", true, 5, Range},
        {"-255", true, 5, Range},  {"127", true, 127, NoBox}, {"1", true, 1, NoBox},
        {" 42 ", true, 42, NoBox}, {"77", false, 5, NoBox},   {"abc", true, 5, Convert},
        {"", true, 5, Convert},
    };
    TMainForm& f = makeForm();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"" + (c.accepted ? "" : " cancelled"));
        link.DevAddr = 5;
        dialogs.clear();
        dialogs.pushInput(c.text, c.accepted);
        f.N8->trigger();  // through the menu, as the user does
        EXPECT_EQ(link.DevAddr, c.address);
        const auto& recs = dialogs.records();
        ASSERT_EQ(recs.size(), c.box == NoBox ? 1u : 2u);
        EXPECT_EQ(recs[0].kind, Kind::Input);
        EXPECT_EQ(recs[0].caption, "Введите сетевой адрес регулятора");
        EXPECT_EQ(recs[0].text, "1-127");
        EXPECT_EQ(recs[0].initial, "1");
        if (c.box == Range) {
            EXPECT_EQ(recs[1].text, "Адрес должен находиться в диапазоне от 1 до 127!");
            EXPECT_EQ(recs[1].caption, "Ошибка");
            EXPECT_EQ(recs[1].icon, zl::MsgIcon::Error);
        } else if (c.box == Convert) {
            EXPECT_EQ(recs[1].text, QString("'%1' не является целым числом").arg(c.text));
            EXPECT_EQ(recs[1].caption, "ZL-4170D");
            EXPECT_EQ(recs[1].icon, zl::MsgIcon::Error);
        }
    }
}

// ------------------------------------------------------------- statistics

TEST_F(TarmisTest, IntervalDialog)
{
    enum Box { NoBox, Range, Convert };
    const struct Case {
        const char* name;
        int32_t before;
        const char* text;
        bool accepted;
        int32_t after;
        Box box;
    } cases[] = {
        {"0 stops logging", 5, "0", true, 0, NoBox},
        {"60 is one line an hour", 5, "60", true, 60, NoBox},
        {"61 is refused", 5, "61", true, 5, Range},
        {"-1 is refused", 5, "-1", true, 5, Range},
        {"letters", 5, "abc", true, 5, Convert},
        {"cancel", 5, "30", false, 5, NoBox},
        {"the same value", 5, " 5", true, 5, NoBox},
        {"a new period after a stop", 0, "3", true, 3, NoBox},
        {"0 again stays stopped", 0, "0", true, 0, NoBox},
        {"cancel with a stored value out of range", 100, "", false, 100, Range},
    };
    TMainForm& f = makeForm();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.state().StatInterval = c.before;
        f.Stats->applyStatInterval();
        // Some time goes by, so a restarted countdown would show.
        QThread::msleep(20);
        const int leftBefore = f.Timer2->remainingTime();
        dialogs.clear();
        dialogs.pushInput(c.text, c.accepted);
        f.N5->trigger();

        EXPECT_EQ(f.state().StatInterval, c.after);
        EXPECT_EQ(f.Timer2->isActive(), c.after > 0);
        if (c.after > 0) {
            EXPECT_EQ(f.Timer2->interval(), c.after * 60000);
        }
        if (c.after == c.before && c.before > 0) {
            EXPECT_LE(f.Timer2->remainingTime(), leftBefore) << "the countdown goes on";
        }
        const auto& recs = dialogs.records();
        ASSERT_EQ(recs.size(), c.box == NoBox ? 1u : 2u);
        EXPECT_EQ(recs[0].kind, Kind::Input);
        EXPECT_EQ(recs[0].caption, "");
        EXPECT_EQ(recs[0].text, "Введите интервал записи статистики в минутах (0-60)");
        EXPECT_EQ(recs[0].initial, QString::number(c.before));
        if (c.box == Range) {
            EXPECT_EQ(recs[1].text, "Неверное значение!");
            EXPECT_EQ(recs[1].caption, "Ошибка");
            EXPECT_EQ(recs[1].icon, zl::MsgIcon::Error);
            EXPECT_EQ(recs[1].buttons, zl::Ok);
        } else if (c.box == Convert) {
            EXPECT_EQ(recs[1].text, QString("'%1' не является целым числом").arg(c.text));
            EXPECT_EQ(recs[1].caption, "ZL-4170D");
            EXPECT_EQ(recs[1].icon, zl::MsgIcon::Error);
        }
    }
    // The dialog leaves the INI file to the close.
    EXPECT_FALSE(iniExists());
}

// The logger of the main window writes what the live table last read.
TEST_F(TarmisTest, Timer2LogsWhatTheLiveTableRead)
{
    zlsim::Simulator& sim = addSim(1, [](zlsim::SimOptions& o) {
        o.serial = 4170;
        o.installation = "Котельная №1";
    });
    sim.withState([](zlsim::ControllerState& s) {
        s.frozen = true;
        s.clockStopped = true;  // FormShow's reads may take longer than a second
        s.ch[0].state.Mode = 1;
        s.ch[0].state.TVozd = 1234;
        s.ch[1].state.Mode = 7;
        s.ch[1].state.Valve = -3;
        s.clock = zl::TClock{0x50, 0x34, 0x12, 6, 0x15, 0x06, 0x24};
    });
    TMainForm& f = makeForm();
    f.FormShow();
    f.live().Timer1Timer();
    const QString dat = QString::fromStdString(ports.file("dat"));
    ASSERT_TRUE(QDir().mkpath(dat));
    f.Stats->setDatDir(dat);
    f.Stats->setClock([] { return QDateTime(QDate(2024, 6, 15), QTime(12, 35, 1)); });
    sim.clearRequests();
    f.Stats->Timer2Timer();
    EXPECT_TRUE(sim.requests().empty()) << "the logger asks the controller nothing";

    const struct Case {
        const char* file;
        const char* line;
    } cases[] = {
        {"4170_1K_2024_06.dat", "15.06.2024\t12:35:01\t15.06.24\t12:34:50\tГВС\t"},
        {"4170_2K_2024_06.dat", "15.06.2024\t12:35:01\t15.06.24\t12:34:50\tРучной\t-3\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(dat + "/" + c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        ASSERT_EQ(lines.size(), 7);  // header, titles, one line, the empty rest
        EXPECT_EQ(lines[0], "#SERIAL_NUMBER=4170");
        EXPECT_EQ(lines[1], "#DEV_ADDR=1");
        EXPECT_EQ(lines[2].toStdString(), "#INFO_STR=" + f.state().InfoStr);
        EXPECT_EQ(lines[3].toStdString(), cp("#COMMENT_STR=Котельная №1"));
        EXPECT_EQ(lines[5].toStdString().rfind(cp(c.line), 0), 0u) << lines[5].toStdString();
        EXPECT_EQ(lines[5].count('\t'), 16);
    }
}

TEST_F(TarmisTest, StatisticsWindowOpensFromTheMenuAndClosesWithTheProgram)
{
    TMainForm& f = makeForm();
    f.N6->trigger();  // no window given: nothing happens
    zl::Guard guard(dialogs, TMainForm::kAppTitle);
    tarmis::TfmStat fm(dialogs, guard, QString::fromStdString(ports.file("dat")));
    f.setStatWindow(&fm);
    f.show();
    EXPECT_FALSE(fm.isVisible());
    f.N6->trigger();
    EXPECT_TRUE(fm.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(f.live().Timer1->isActive()) << "the main window goes on";

    const QString shown = QString::fromStdString(ports.file("shown.txt"));
    {
        QFile file(shown);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("title\nkept\n");
    }
    fm.loadFile(shown);
    fm.showMinimized();
    f.N6->trigger();
    EXPECT_FALSE(fm.isMinimized());
    fm.close();
    EXPECT_FALSE(fm.isVisible());
    f.N6->trigger();
    EXPECT_TRUE(fm.isVisible());
    EXPECT_EQ(fm.StringGrid1->cell(0, 1), "kept") << "hiding keeps the rows";

    f.close();
    EXPECT_FALSE(fm.isVisible()) << "the program ends with its main window";
}

// The live table goes on inside a modal box, and the first tick after the
// dialog uses the new address.
TEST_F(TarmisTest, LiveTableKeepsPollingWhileTheAddressDialogIsOpen)
{
    zlsim::Simulator& sim = addSim(1);
    TMainForm& f = makeForm();
    f.FormShow();
    sim.clearRequests();
    zl::ScriptedDialogs::Answer a;
    a.text = "9";
    a.loopMs = 1200;  // longer than one period of Timer1
    dialogs.push(a);
    f.N8->trigger();
    const size_t duringBox = sim.requestCount(6);
    EXPECT_GE(duringBox, 2u) << "both channels were read while the box was open";
    EXPECT_EQ(link.DevAddr, 9);
    EXPECT_EQ(dialogs.records().size(), 1u);
    sim.withState([](zlsim::ControllerState& s) { s.address = 9; });
    f.live().Timer1Timer();
    EXPECT_EQ(dialogs.records().size(), 1u) << "the controller answered at its new address";
    const auto reqs = sim.requests();
    ASSERT_GT(reqs.size(), duringBox);
    EXPECT_EQ(reqs.back().addr, 9);
}

// ------------------------------------------------------------- live table

QImage gridShot(TMainForm& f)
{
    return f.live().sgMain->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect cellRect(TMainForm& f, int col, int row)
{
    return f.live().sgMain->visualRect(f.live().sgMain->model()->index(row, col));
}

bool redFrame(const QImage& img, const QRect& r)
{
    const QRgb red = qRgb(255, 0, 0);
    const QPoint c = r.center();
    return img.pixel(r.left(), c.y()) == red && img.pixel(r.right(), c.y()) == red &&
           img.pixel(c.x(), r.top()) == red && img.pixel(c.x(), r.bottom()) == red;
}

// Every black pixel of the picture is black in the shot at `at`.
bool pictureAt(const QImage& img, const QImage& pic, QPoint at)
{
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            if (pic.pixel(x, y) == qRgb(0, 0, 0) && img.pixel(at + QPoint(x, y)) != qRgb(0, 0, 0))
                return false;
    return true;
}

int blackPixels(const QImage& img, const QRect& r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.pixel(x, y) == qRgb(0, 0, 0);
    return n;
}

TEST_F(TarmisTest, LiveTableShowsBothChannelsAndTheClock)
{
    zlsim::Simulator& sim = addSim(1);
    sim.withState([](zlsim::ControllerState& s) {
        s.frozen = true;
        s.clockStopped = true;
        zl::TChannelState& a = s.ch[0].state;
        a.Mode = 4, a.ValveBits = 0x12, a.Rele = 1, a.AlarmBits = 0;
        a.TSet = 235, a.TDir = -3000, a.TRet = 412, a.TOut = -57, a.Tp1 = 0, a.Tp2 = 1000, a.TReq = 600,
        a.TVozd = 1234, a.Delta = -5;
        zl::TChannelState& b = s.ch[1].state;
        b.Mode = 9, b.ValveBits = 0, b.Rele = 0, b.AlarmBits = 0x09;
        b.TSet = 550, b.TDir = 548, b.TRet = 301, b.TOut = -57, b.Tp1 = -3000, b.Tp2 = 1, b.TReq = 550,
        b.TVozd = -3000, b.Delta = 2;
        s.clock = zl::TClock{0x50, 0x34, 0x12, 6, 0x15, 0x06, 0x24};
    });
    TMainForm& f = makeForm();
    f.FormShow();
    f.show();
    f.live().Timer1Timer();
    EXPECT_TRUE(dialogs.records().empty());

    const QString dp = QLocale::system().decimalPoint();
    const QStringList row1 = {"1",    "ОТП",  "",    "Вкл.",  "Норма", "23,5",           "???,?",
                              "41,2", "-5,7", "0,0", "100,0", "60,0",  "12" + dp + "34", "-0,5"};
    const QStringList row2 = {"2",    "",      "",    "Выкл.", "ЗАМ. Тобр.",      "55,0", "54,8", "30,1",
                              "-5,7", "???,?", "0,1", "55,0",  "-30" + dp + "00", "0,2"};
    for (int c = 0; c < tarmis::livetable::kCols; ++c) {
        EXPECT_EQ(f.live().sgMain->cell(c, 1), row1[c]) << "column " << c;
        EXPECT_EQ(f.live().sgMain->cell(c, 2), row2[c]) << "column " << c;
    }
    EXPECT_EQ(f.panelText(2), "Дата: 15.06.24");
    EXPECT_EQ(f.panelText(3), "Время: 12:34:50");

    // Pictures of the valve bits side by side; a red frame round an alarm.
    QImage img = gridShot(f);
    const QRect valve1 = cellRect(f, tarmis::livetable::kValveCol, 1);
    EXPECT_TRUE(pictureAt(img, f.live().ImageList1.image(0), valve1.topLeft() + QPoint(4, 2)));
    EXPECT_TRUE(pictureAt(img, f.live().ImageList1.image(3), valve1.topLeft() + QPoint(16, 2)));
    EXPECT_EQ(blackPixels(img, QRect(valve1.left() + 30, valve1.top(), 14, 19)), 0);
    EXPECT_EQ(blackPixels(img, cellRect(f, tarmis::livetable::kValveCol, 2)), 0);
    EXPECT_FALSE(redFrame(img, cellRect(f, tarmis::livetable::kAlarmCol, 1)));
    EXPECT_TRUE(redFrame(img, cellRect(f, tarmis::livetable::kAlarmCol, 2)));

    // The alarm texts take turns, the higher one staying a tick more; back
    // to "Норма" and no frame once it clears.
    f.live().Timer1Timer();
    EXPECT_EQ(f.live().sgMain->cell(tarmis::livetable::kAlarmCol, 2), "ЗАМ. Тобр.");
    EXPECT_EQ(f.state().AlarmCursor[1], 7);
    f.live().Timer1Timer();
    EXPECT_EQ(f.live().sgMain->cell(tarmis::livetable::kAlarmCol, 2), "НЕТ Тпод.");
    f.live().Timer1Timer();
    EXPECT_EQ(f.live().sgMain->cell(tarmis::livetable::kAlarmCol, 2), "ЗАМ. Тобр.");
    sim.withState([](zlsim::ControllerState& s) { s.ch[1].state.AlarmBits = 0; });
    f.live().Timer1Timer();
    EXPECT_EQ(f.live().sgMain->cell(tarmis::livetable::kAlarmCol, 2), "Норма");
    EXPECT_FALSE(redFrame(gridShot(f), cellRect(f, tarmis::livetable::kAlarmCol, 2)));
    EXPECT_EQ(f.state().AlarmCursor[1], 3);
}

TEST_F(TarmisTest, LiveTableOfAOneChannelController)
{
    zlsim::Simulator& sim = addSim(1, oneChannel);
    sim.withState([](zlsim::ControllerState& s) {
        s.frozen = true;
        s.ch[0].state.AlarmBits = 0x01;
        s.ch[0].state.ValveBits = 0x04;
    });
    TMainForm& f = makeForm();
    f.FormShow();
    f.show();
    // Stale data for a second channel must not show.
    f.state().ChState[1].AlarmBits = 0xFF;
    f.state().ChState[1].ValveBits = 0x1E;
    sim.clearRequests();
    f.live().Timer1Timer();
    EXPECT_EQ(commands(sim), (std::vector<int>{6, 11}));
    // From program start the first scan begins above bit 0 and finds
    // nothing: the cell keeps its text for a tick.
    EXPECT_EQ(f.live().sgMain->cell(tarmis::livetable::kAlarmCol, 1), "");
    f.live().Timer1Timer();
    EXPECT_EQ(f.live().sgMain->cell(tarmis::livetable::kAlarmCol, 1), "НЕТ Тпод.");
    EXPECT_EQ(f.live().sgMain->cell(0, 2), "2");
    for (int c = 1; c < tarmis::livetable::kCols; ++c)
        EXPECT_EQ(f.live().sgMain->cell(c, 2), "") << "column " << c;

    const QImage img = gridShot(f);
    EXPECT_TRUE(redFrame(img, cellRect(f, tarmis::livetable::kAlarmCol, 1)));
    EXPECT_TRUE(pictureAt(img, f.live().ImageList1.image(1),
                          cellRect(f, tarmis::livetable::kValveCol, 1).topLeft() + QPoint(4, 2)));
    EXPECT_FALSE(redFrame(img, cellRect(f, tarmis::livetable::kAlarmCol, 2)));
    EXPECT_EQ(blackPixels(img, cellRect(f, tarmis::livetable::kValveCol, 2)), 0);
}

TEST_F(TarmisTest, SilentControllerBacksOffToTenSeconds)
{
    zlsim::Simulator& sim = addSim(1);
    TMainForm& f = makeForm();
    f.FormShow();
    ASSERT_TRUE(f.live().Timer1->isActive());

    // Both state reads go unanswered, the clock read is answered. Each box
    // stays open a moment, with its event loop running.
    zlsim::Faults silent;
    silent.silent = true;
    silent.count = 2;
    sim.setFaults(silent);
    link.timing = zltest::replyWaits(zltest::kSteadyReplyMs);
    dialogs.setDefaultLoopMs(30);
    sim.clearRequests();
    f.live().Timer1Timer();

    ASSERT_EQ(dialogs.records().size(), 2u) << "one box per failing channel";
    for (const auto& box : dialogs.records()) {
        EXPECT_EQ(box.caption, "Ошибка");
        EXPECT_EQ(box.icon, zl::MsgIcon::Error);
        EXPECT_TRUE(box.text.startsWith("Ошибка связи! (ZL_State_Rd)")) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains("10 секунд"));
        EXPECT_EQ(box.timerActive, false);
        EXPECT_EQ(box.timerInterval, 10000);
    }
    EXPECT_TRUE(f.live().Timer1->isActive());
    EXPECT_EQ(f.live().Timer1->interval(), 10000);
    EXPECT_EQ(commands(sim), (std::vector<int>{6, 6, 11}));
    EXPECT_TRUE(f.panelText(2).size() > QString("Дата: ").size()) << "the clock still came";

    // The next tick that comes through restores the period.
    f.live().Timer1Timer();
    EXPECT_EQ(dialogs.records().size(), 2u);
    EXPECT_EQ(f.live().Timer1->interval(), 1000);
    EXPECT_TRUE(f.live().Timer1->isActive());
    EXPECT_EQ(f.live().sgMain->cell(0, 1), "1");
    EXPECT_FALSE(f.live().sgMain->cell(3, 1).isEmpty());
}

// ------------------------------------------------------------- window

// Every text a live-table cell can hold, in the grid's own font, against its
// column less the grid line and the cell's margins (two pixels left, one
// right); the columns together within the fixed grid.
TEST_F(TarmisTest, EveryLiveTableTextShowsWholeInItsColumn)
{
    TMainForm& f = makeForm();
    f.FormShow();
    f.show();
    const zl::StringGrid* g = f.live().sgMain;
    EXPECT_GE(QFontInfo(g->font()).pixelSize(), 9) << "still readable";
    const QFontMetrics fm(g->font());

    // The widest of a set of texts, and which one it is.
    using Widest = std::pair<int, QString>;
    auto widest = [&fm](const QStringList& texts) {
        Widest w{0, QString()};
        for (const QString& t : texts)
            w = std::max(w, Widest{fm.horizontalAdvance(t), t});
        return w;
    };
    QStringList tenths, hundredths;
    for (int v = INT16_MIN; v <= INT16_MAX; ++v) {
        tenths << QString::fromStdString(zl::TempToStr(v));
        for (const QString& point :
             {QStringLiteral(","), QStringLiteral("."), QLocale::system().decimalPoint()})
            hundredths << tarmis::livetable::hundredthsText(v, point);
    }
    QStringList modes, alarms{"Норма"};
    for (const char* m : zl::kModeNames)
        modes << QString::fromUtf8(m);
    for (int bit = 0; bit < 8; ++bit)
        alarms << tarmis::livetable::alarmText(bit);
    const Widest number = widest(tenths), fixed = widest(hundredths);
    const Widest cells[tarmis::livetable::kCols] = {
        widest({"1", "2"}),
        widest(modes),
        {0, ""},
        widest({"Вкл.", "Выкл."}),
        widest(alarms),
        number,
        number,
        number,
        number,
        number,
        number,
        number,
        fixed,
        number,
    };

    int total = 0;
    for (int c = 0; c < tarmis::livetable::kCols; ++c) {
        SCOPED_TRACE("column " + std::to_string(c));
        const int room = g->columnWidth(c) - 4;
        total += g->columnWidth(c);
        const Widest title = widest({g->cell(c, 0)});
        EXPECT_LE(title.first, room) << title.second.toStdString();
        EXPECT_LE(cells[c].first, room) << cells[c].second.toStdString();
    }
    EXPECT_GE(g->columnWidth(tarmis::livetable::kValveCol), 4 + 2 * 12 + 16 + 1) << "three valve pictures";
    EXPECT_LE(total, g->viewport()->width()) << "no column cut at the right";
}

TEST_F(TarmisTest, WindowLayoutMenusAndStatusBar)
{
    TMainForm& f = makeForm();
    f.FormShow();
    f.show();
    EXPECT_EQ(f.windowTitle(), "ЗЛ-4170Д");
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_EQ(f.width(), 609);
    EXPECT_EQ(f.centralWidget()->height() + f.StatusBar->height(), 462);
    EXPECT_EQ(f.StatusBar->height(), 19);

    EXPECT_EQ(f.live().sgMain->geometry(), QRect(16, 8, 578, 67));
    EXPECT_EQ(f.PageControl2->geometry(), QRect(16, 91, 577, 337));
    EXPECT_EQ(f.tsChannel->cbxChannel->pos(), QPoint(24, 16));
    EXPECT_EQ(f.tsChannel->cbxChannel->width(), 121);
    EXPECT_EQ(f.tsChannel->btWriteAll->geometry(), QRect(480, 16, 75, 25));
    EXPECT_EQ(f.tsChannel->btWriteAll->text(), "Записать");
    EXPECT_EQ(f.tsChannel->PageControl1->geometry(), QRect(16, 56, 537, 233));

    // Pages in order, findable by name, every caption whole and in sight.
    auto checkPages = [&](QTabWidget* tabs, const std::vector<std::pair<const char*, const char*>>& pages) {
        ASSERT_EQ(tabs->count(), int(pages.size()));
        EXPECT_EQ(tabs->currentIndex(), 0);
        auto* bar = static_cast<zl::PageControl*>(tabs)->rowTabBar();
        for (int i = 0; i < tabs->count(); ++i) {
            EXPECT_EQ(tabs->widget(i)->objectName(), pages[size_t(i)].first);
            EXPECT_EQ(tabs->widget(i), f.findChild<QWidget*>(pages[size_t(i)].first));
            EXPECT_EQ(tabs->tabText(i), pages[size_t(i)].second);
            const QRect r = bar->rowTabRect(i);
            EXPECT_GE(r.width(), bar->fontMetrics().horizontalAdvance(tabs->tabText(i)) + 4) << i;
            EXPECT_TRUE(QRect(QPoint(0, 0), bar->size()).contains(r)) << i;
        }
    };
    checkPages(f.PageControl2, {{"tsChannel", "Настройка канала"},
                                {"tsHolidays", "Даты праздничных дней"},
                                {"tsTimeDate", "Время и дата"},
                                {"tsPassword", "Смена пароля"},
                                {"tsTS", "Датчики температуры"}});
    checkPages(f.tsChannel->PageControl1, {{"tsManual", "Ручное управление"},
                                           {"tsMode", "Режим работы"},
                                           {"tsWeekGraph", "Недельный график"},
                                           {"ts3x", "Настройка 3х-позиц. закона"},
                                           {"tsPID", "Настройка ПИД"},
                                           {"tsRele", "Управление реле"},
                                           {"tsRetGraph", "График обратной воды"},
                                           {"tsArc", "Архивирование"},
                                           {"tsParam", "Другие параметры"}});
    // Clicking a tab on the upper row selects it and brings its row down.
    auto* bar = static_cast<zl::PageControl*>(f.tsChannel->PageControl1)->rowTabBar();
    ASSERT_GE(bar->rowCount(), 2);
    const QRect before = bar->rowTabRect(8);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(before.center()),
                      bar->mapToGlobal(QPointF(before.center())), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
    EXPECT_EQ(f.tsChannel->PageControl1->currentWidget(), f.tsChannel->tsParam);
    EXPECT_GT(bar->rowTabRect(8).top(), before.top());

    const QStringList modes = {"Отключен", "ГВС",        "ГВС по гр.", "ГВС по зн.",
                               "ОТП",      "ОТП по гр.", "ОТП по ГО",  "Ручной"};
    ASSERT_EQ(f.tsChannel->tsMode->cbxMode->count(), modes.size());
    for (int i = 0; i < modes.size(); ++i)
        EXPECT_EQ(f.tsChannel->tsMode->cbxMode->itemText(i), modes[i]);
    EXPECT_EQ(f.tsChannel->tsMode->lbMode->text(), "Режим канала");
    EXPECT_EQ(f.tsChannel->tsMode->cbxMode->parentWidget(), f.tsChannel->tsMode);
    EXPECT_EQ(f.tsChannel->cbxChannel->currentText(), "Канал 1");

    // The live table: titles with their blanks, widths, fixed rows.
    EXPECT_EQ(f.live().sgMain->columnCount(), 14);
    EXPECT_EQ(f.live().sgMain->rowCount(), 3);
    for (int c = 0; c < tarmis::livetable::kCols; ++c) {
        EXPECT_EQ(f.live().sgMain->cell(c, 0),
                  QString::fromUtf8(tarmis::livetable::kColumns[size_t(c)].title));
    }
    EXPECT_EQ(f.live().sgMain->cell(0, 0), "Канал");
    EXPECT_EQ(f.live().sgMain->cell(4, 0), "  Авария");
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(f.live().sgMain->rowHeight(r), 20);
    EXPECT_EQ(f.live().sgMain->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(f.live().sgMain->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(f.live().sgMain->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    const int widths[4] = {50, 300, 130, 130};
    const QStringList texts = {"Offline", "", "Дата: ", "Время: "};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.Panels[size_t(i)]->width(), widths[i]);
        EXPECT_EQ(f.Panels[size_t(i)]->text(), texts[i]);
        EXPECT_EQ(f.Panels[size_t(i)]->alignment(), Qt::AlignCenter);
        EXPECT_EQ(f.Panels[size_t(i)]->textFormat(), Qt::PlainText);
    }

    // Menus.
    auto titles = [](const QList<QAction*>& actions) {
        QStringList out;
        for (QAction* a : actions)
            out << (a->isSeparator() ? QString("-") : a->text());
        return out;
    };
    EXPECT_EQ(titles(f.MainMenu1->actions()), QStringList({"Файл", "Регулятор", "Статистика", "Помощь"}));
    EXPECT_EQ(titles(f.N1->actions()), QStringList{"Выход"});
    EXPECT_EQ(titles(f.N7->actions()),
              QStringList({"Сетевой адрес", "-", "Скорость обмена 9600", "Скорость обмена 115200"}));
    EXPECT_EQ(titles(f.N3->actions()), QStringList({"Интервал записи", "Просмотр"}));
    EXPECT_TRUE(f.N2->actions().isEmpty());
    for (const char* name : {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9", "s9600", "s115200"})
        EXPECT_NE(f.findChild<QObject*>(name), nullptr) << name;
    EXPECT_TRUE(f.s115200->isChecked());
    f.s9600->trigger();
    EXPECT_TRUE(f.s9600->isChecked());
    EXPECT_FALSE(f.s115200->isChecked());
    EXPECT_EQ(link.ComSpeed, 115200) << "the speed items only move their mark";

    EXPECT_TRUE(f.live().Timer1->isActive());
    EXPECT_EQ(f.live().Timer1->interval(), 1000);

    // "Выход" closes the window and saves.
    f.N4->trigger();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(iniExists());
    EXPECT_FALSE(f.live().Timer1->isActive());
}

}  // namespace
