// The archive page's two buttons on the whole tarmis window: the erase of a
// channel's archive and the hand-over to korsel, on the simulator.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QThread>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <thread>

#include "fixture.h"
#include "processes.h"
#include "pages/archivepage.h"
#include "sim_requests.h"

namespace {

void pumpEvents() { QCoreApplication::processEvents(); }

constexpr int kPort = 3;

std::optional<Qt::CursorShape> overrideShape()
{
    const QCursor* c = QApplication::overrideCursor();
    return c ? std::optional(c->shape()) : std::nullopt;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Running and not yet a zombie waiting for a parent that never reaps it.
bool alive(qint64 pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

class ArchivePageTest : public TarmisTest {
protected:
    tarmis::ArchivePage& start(const std::function<void(zlsim::SimOptions&)>& tweak = {})
    {
        sim = &addSim(kPort, tweak);
        makeForm();
        form->FormShow();
        EXPECT_EQ(link.ActivePort, kPort);
        link.sleepMs = [this](int32_t ms) { slept.push_back(ms); };
        dialogs.clear();
        sim->clearRequests();
        return page();
    }
    tarmis::ArchivePage& page() { return *form->tsChannel->tsArc; }

    zlsim::Simulator* sim = nullptr;
    std::vector<int32_t> slept;
};

// ------------------------------------------------------------- erase

TEST_F(ArchivePageTest, EraseAsksThenErasesTheChosenChannelAndTellsHowItWent)
{
    tarmis::ArchivePage& p = start();
    form->tsChannel->cbxChannel->setCurrentIndex(1);
    sim->clearRequests();

    const struct Case {
        const char* what;
        zl::MsgButton answer;
        std::function<void()> arrange;
        std::vector<std::vector<uint8_t>> sent;  // erase requests' data
        const char* box;                         // nullptr: no second box
        const char* caption;
        zl::MsgIcon icon;
    } cases[] = {
        {"No sends nothing", zl::No, {}, {}, nullptr, nullptr, zl::MsgIcon::None},
        {"the controller erases channel 2",
         zl::Yes,
         {},
         {{1}},
         "Операция завершена успешно!",
         "ZL-4170D",
         zl::MsgIcon::None},
        {"the controller refuses with 1",
         zl::Yes,
         [this] { sim->withState([](zlsim::ControllerState& s) { s.channels = 1; }); },
         {{1}},
         "Ошибка!",
         "Ошибка",
         zl::MsgIcon::Error},
        {"no reply",
         zl::Yes,
         [this] { sim->setFaults({.silent = true, .count = 1}); },
         {{1}},
         "Ошибка!",
         "Ошибка",
         zl::MsgIcon::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        sim->clearRequests();
        slept.clear();
        sim->withState([](zlsim::ControllerState& s) { s.channels = 2; });
        if (c.arrange)
            c.arrange();
        std::optional<Qt::CursorShape> inBox;
        dialogs.pushButton(c.answer);
        zl::ScriptedDialogs::Answer result;
        result.during = [&] { inBox = overrideShape(); };
        dialogs.push(result);

        p.bt_arc_erase->click();

        ASSERT_GE(dialogs.records().size(), 1u);
        const auto& ask = dialogs.records()[0];
        EXPECT_EQ(ask.text, "Вы уверены, что хотите стереть архив?");
        EXPECT_EQ(ask.caption, "Внимание!");
        EXPECT_EQ(ask.icon, zl::MsgIcon::Question);
        EXPECT_EQ(ask.buttons, zl::Yes | zl::No);
        std::vector<std::vector<uint8_t>> sent;
        for (const auto& r : zltest::requestsOf(*sim, 29))
            sent.push_back(r.data);
        EXPECT_EQ(sent, c.sent);
        if (!c.box) {
            EXPECT_EQ(dialogs.records().size(), 1u);
            EXPECT_TRUE(slept.empty());
            continue;
        }
        ASSERT_EQ(dialogs.records().size(), 2u);
        const auto& told = dialogs.records()[1];
        EXPECT_EQ(told.text, QString::fromUtf8(c.box));
        EXPECT_EQ(told.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(told.icon, c.icon);
        EXPECT_EQ(told.buttons, zl::Ok);
        EXPECT_EQ(slept, std::vector<int32_t>{10000});
        EXPECT_EQ(inBox, Qt::WaitCursor) << "the wait cursor stays until the box is closed";
        EXPECT_EQ(overrideShape(), std::nullopt);
    }
    uint32_t erased = 0;
    sim->withState([&](zlsim::ControllerState& s) { erased = s.ch[1].archiveErases; });
    EXPECT_EQ(erased, 2u) << "the silent controller erased too; only the refusal did not";
}

// The window thread sleeps through the pause (the link's own sleep, only
// shortened): no tick of the live table reaches the controller, though its
// one-second timer falls due twice meanwhile.
TEST_F(ArchivePageTest, NothingAsksTheControllerDuringTheErasesPause)
{
    tarmis::ArchivePage& p = start();
    ASSERT_TRUE(form->live().Timer1->isActive());
    ASSERT_EQ(form->live().Timer1->interval(), 1000);
    link.sleepMs = zl::Link().sleepMs;
    link.timing.erasePauseMs = 2200;
    dialogs.pushButton(zl::Yes);
    p.bt_arc_erase->click();

    EXPECT_EQ(zltest::commands(*sim), std::vector<int>{29});
    ASSERT_FALSE(dialogs.records().empty());
    EXPECT_EQ(dialogs.records().back().text, "Операция завершена успешно!");
    // Afterwards the table goes on.
    EXPECT_TRUE(
        zltest::waitFor([&] { return sim->requestCount(6) >= 1; }, zltest::kProgramWaitMs, pumpEvents));
}

TEST_F(TarmisTest, WithoutAControllerTheEraseDoesNothingAtAll)
{
    TMainForm& f = makeForm();
    f.FormShow();
    ASSERT_EQ(link.ActivePort, 0);
    dialogs.clear();
    bool slept = false;
    link.sleepMs = [&](int32_t) { slept = true; };
    f.tsChannel->tsArc->bt_arc_erase->click();
    EXPECT_TRUE(dialogs.records().empty());
    EXPECT_FALSE(slept);
    EXPECT_EQ(overrideShape(), std::nullopt);
}

// ------------------------------------------------------------- viewer start

TEST_F(ArchivePageTest, TheViewerStartsBesideTheToolOnceThePortIsFree)
{
    tarmis::ArchivePage& p = start();
    EXPECT_EQ(p.viewerProgram, QCoreApplication::applicationDirPath() + "/korsel");
    EXPECT_TRUE(QFileInfo(p.viewerProgram).isAbsolute());

    // No: nothing starts and the tool goes on.
    int starts = 0;
    p.startProgram = [&](const QString&, const QStringList&) { return ++starts, true; };
    dialogs.pushButton(zl::No);
    p.bt_arc_view->click();
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(form->isClosed());
    EXPECT_EQ(link.ActivePort, kPort);
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].text,
              "Выполнение текущей программы будет прекращено. Вы уверены, что хотите запустить "
              "программу просмотра архива?");
    EXPECT_EQ(dialogs.records()[0].caption, "Внимание!");
    EXPECT_EQ(dialogs.records()[0].icon, zl::MsgIcon::Question);
    EXPECT_EQ(dialogs.records()[0].buttons, zl::Yes | zl::No);

    // Yes: when the viewer starts, the port is free and the INI file says
    // which port the controller is on; then the window closes.
    p.viewerProgram = "/opt/zl/korsel";
    QString program;
    QStringList args{"unset"};
    bool portFree = false, open = false;
    std::string ini;
    p.startProgram = [&](const QString& prog, const QStringList& a) {
        program = prog;
        args = a;
        portFree = AccessCOM("COM3") != 0;
        open = !form->isClosed();
        ini = readRaw();
        return true;
    };
    dialogs.clear();
    dialogs.pushButton(zl::Yes);
    p.bt_arc_view->click();
    EXPECT_EQ(program, "/opt/zl/korsel");
    EXPECT_TRUE(args.isEmpty());
    EXPECT_TRUE(portFree);
    EXPECT_TRUE(open);
    EXPECT_NE(ini.find("COM port=3"), std::string::npos) << ini;
    EXPECT_TRUE(form->isClosed());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dialogs.records().size(), 1u) << "no box after the confirmation";
    // The port given up stays the one the next start tries first.
    EXPECT_NE(readRaw().find("COM port=3"), std::string::npos) << readRaw();
    EXPECT_EQ(link.ActivePort, 0);
}

TEST_F(ArchivePageTest, AViewerThatCannotStartIsReportedAndTheToolStaysConnected)
{
    tarmis::ArchivePage& p = start();
    p.viewerProgram = QString::fromStdString(ports.file("no-such-korsel"));  // the real start
    dialogs.pushButton(zl::Yes);
    p.bt_arc_view->click();

    ASSERT_EQ(dialogs.records().size(), 2u);
    const auto& box = dialogs.records()[1];
    EXPECT_TRUE(box.text.contains("no-such-korsel")) << box.text.toStdString();
    EXPECT_EQ(box.caption, "Ошибка");
    EXPECT_EQ(box.icon, zl::MsgIcon::Error);
    EXPECT_FALSE(form->isClosed());
    EXPECT_EQ(link.ActivePort, kPort);
    // The port is open again and answers; the live table goes on with it.
    std::string info;
    EXPECT_TRUE(link.ZL_Info_Rd(info));
    sim->clearRequests();
    EXPECT_TRUE(
        zltest::waitFor([&] { return sim->requestCount(6) >= 1; }, zltest::kProgramWaitMs, pumpEvents));
}

// A program that took the port while it was free keeps it: the tool says so
// and goes on without a controller.
TEST_F(ArchivePageTest, APortTakenMeanwhileIsReportedAfterAFailedStart)
{
    tarmis::ArchivePage& p = start();
    int holder = -1;
    p.startProgram = [&](const QString&, const QStringList&) {
        holder = ::open(ports.portPath(kPort).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        return false;
    };
    dialogs.pushButton(zl::Yes);
    p.bt_arc_view->click();
    ::close(holder);

    std::vector<QString> texts;
    for (const auto& r : dialogs.records())
        texts.push_back(r.text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[1].startsWith("Не удалось снова открыть порт COM3")) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].startsWith("Не удалось запустить программу просмотра архива"))
        << texts[2].toStdString();
    EXPECT_FALSE(form->isClosed());
    EXPECT_EQ(link.ActivePort, 0);
    EXPECT_EQ(form->panelText(0), "Offline");
}

TEST_F(TarmisTest, WithoutAControllerTheViewerStillStartsAndTheToolCloses)
{
    TMainForm& f = makeForm();
    f.FormShow();
    ASSERT_EQ(link.ActivePort, 0);
    dialogs.clear();
    int starts = 0;
    f.tsChannel->tsArc->startProgram = [&](const QString&, const QStringList&) { return ++starts, true; };
    dialogs.pushButton(zl::Yes);
    f.tsChannel->tsArc->bt_arc_view->click();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(f.isClosed());
}

// The real korsel, as a process of its own, takes the controller over from
// this tool: it finds the simulator on the port the tool gave up, and writes
// that port into its own INI file when it is closed.
TEST_F(ArchivePageTest, TheRealViewerTakesTheControllerOver)
{
    tarmis::ArchivePage& p = start();
    const std::string exe = ports.file("korsel");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORSEL_PATH), QString::fromStdString(exe)));
    p.viewerProgram = QString::fromStdString(exe);
    // The viewer's own 200-ms waits are shorter than a stall of a busy
    // machine; it takes the lengthened ones from the environment.
    ASSERT_EQ(::setenv(zl::kTestReplyWaitVariable, std::to_string(zltest::kLongReplyMs).c_str(), 1), 0);
    qint64 pid = 0;
    p.startProgram = [&](const QString& prog, const QStringList& args) {
        return QProcess::startDetached(prog, args, QString(), &pid);
    };
    struct EndViewer {
        qint64& pid;
        ~EndViewer()
        {
            if (pid > 0 && alive(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    } endViewer{pid};

    dialogs.pushButton(zl::Yes);
    p.bt_arc_view->click();
    ASSERT_TRUE(form->isClosed());
    ASSERT_GT(pid, 0);

    // korsel asks who is there, then reads the device information.
    EXPECT_TRUE(zltest::waitFor([&] { return sim->requestCount(9) >= 1 && sim->requestCount(3) >= 2; },
                                zltest::kProgramWaitMs, pumpEvents));
    const std::string korselIni = ports.file("korsel.INI");
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    EXPECT_TRUE(zltest::waitFor([&] { return !alive(pid); }, zltest::kProgramWaitMs, pumpEvents));
    EXPECT_NE(readFile(korselIni).find("COM port=3"), std::string::npos) << readFile(korselIni);
    EXPECT_EQ(dialogs.records().size(), 1u);
}

}  // namespace
