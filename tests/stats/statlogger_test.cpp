// The statistics log: the bytes of its files, when it writes them, where and
// under which name, and how it reports what goes wrong.
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "file_size_limit.h"
#include "stats_fixture.h"

namespace {

using Kind = zl::ScriptedDialogs::Kind;

const char* const kHeader =
    "#SERIAL_NUMBER=517\n"
    "#DEV_ADDR=7\n"
    "#INFO_STR=Тавс ЗL-4170Д-2К\n"
    "#COMMENT_STR=Котельная №1\n"
    "Комп. дата \tКомп.время \tДата\tВремя\t Режим\t Клапан\tРеле\t  Авария\t Туст.\t Тпод.\t"
    " Тобр.\t Тнар.\t Тп.1\t Тп.2\t Ттреб.\t Твозд.\t Дельта\n";

zl::TChannelState sampleState()
{
    zl::TChannelState s;
    s.Mode = 9;  // no such mode: the field stays empty
    s.Valve = -1;
    s.ValveBits = 0x1E;  // the live table's pictures, never written
    s.Rele = 1;
    s.AlarmBits = 0x85;
    s.TSet = 215;
    s.TDir = -3000;
    s.TRet = -5;
    s.TOut = -123;
    s.Tp1 = 0;
    s.Tp2 = 1000;
    s.TReq = 550;
    s.TVozd = -3000;  // raw, not "???,?"
    s.Delta = 7;
    return s;
}

// Two ticks of one month: the header and titles once, then the lines.
TEST_F(StatTest, NewFileGetsHeaderTitlesAndOneLinePerTick)
{
    state.ChState[0] = sampleState();
    state.ClockNow = zl::TClock{0x59, 0x07, 0x23, 3, 0x31, 0x12, 0x26};
    tick();

    now = QDateTime(QDate(2027, 3, 31), QTime(23, 59, 59));
    state.ChState[0].Mode = 4;
    state.ChState[0].Valve = 100;
    state.ChState[0].Rele = 0;
    state.ChState[0].AlarmBits = 0;
    state.ChState[0].TVozd = 2345;
    state.ClockNow = zl::TClock{0x00, 0x00, 0x00, 4, 0x01, 0x01, 0x27};
    tick();

    const std::string expected = cp(std::string(kHeader) +
                                    "05.03.2027\t9:07:03\t31.12.26\t23:07:59\t\t-1\t1\t133\t21,5\t???,?\t-0,"
                                    "5\t-12,3\t0,0\t100,0\t55,0\t-3000\t0,7\n"
                                    "31.03.2027\t23:59:59\t01.01.27\t00:00:00\tОТП\t100\t0\t0\t21,5\t???,?\t-"
                                    "0,5\t-12,3\t0,0\t100,0\t55,0\t2345\t0,7\n");
    EXPECT_EQ(read("517_1K_2027_03.dat"), expected);
    // CP1251 on disk, no byte-order mark, no CR.
    const std::string bytes = read("517_1K_2027_03.dat");
    EXPECT_EQ(bytes.substr(0, 15), "#SERIAL_NUMBER=");
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_NE(bytes.find("\xCA\xEE\xEC\xEF. \xE4\xE0\xF2\xE0 \t"), std::string::npos);  // "Комп. дата "
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(StatTest, HeaderIsWrittenOnlyIntoANewOrEmptyFileAndEveryByteThereStays)
{
    const std::string line =
        cp("05.03.2027\t9:07:03\t00.00.00\t00:00:00\tОтключен\t0\t0\t0\t0,0\t0,0\t0,0\t0,0\t0,0\t0,0\t0,"
           "0\t0\t0,0\n");
    const struct Case {
        const char* name;
        bool present;
        std::string before;
        std::string after;
    } cases[] = {
        {"new file", false, "", cp(kHeader) + line},
        {"existing empty file", true, "", cp(kHeader) + line},
        {"existing file", true, "earlier\n", "earlier\n" + line},
        // A line a kill cut short stays, ended, and is never run into.
        {"file ending in half a line", true, "earlier\n05.03.2027\t9:0", "earlier\n05.03.2027\t9:0\n" + line},
        {"file holding half a header", true, "#SERIAL_NUMB", "#SERIAL_NUMB\n" + line},
        // What others put there is theirs: kept, and ended before our line.
        {"note added by hand", true, "earlier\nnote", "earlier\nnote\n" + line},
        {"file of a note only", true, "note", "note\n" + line},
        {"CR at the end is no LF", true, "earlier\r", "earlier\r\n" + line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("517_1K_2027_03.dat"));
        if (c.present)
            write("517_1K_2027_03.dat", c.before);
        tick();
        EXPECT_EQ(read("517_1K_2027_03.dat"), c.after);
    }
}

// A write cut by the file-size limit (a full disk does the same) leaves
// nothing of our line behind and keeps every byte that was there; once
// there is room, the next line starts a line of its own.
TEST_F(StatTest, ALineCutByTheFileSizeLimitLeavesNothingOfItself)
{
    const QString name = "517_1K_2027_03.dat";
    const struct Case {
        const char* name;
        std::string before;
    } cases[] = {
        {"after whole lines", "earlier\n"},
        {"after a note without its end", "earlier\nnote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(name));
        write(name, c.before);
        const std::string line = tarmis::statfile::dataLine(state, 0, now);

        {
            zltest::FileSizeLimit limit(rlim_t(c.before.size() + line.size() / 2));
            tick();
        }

        EXPECT_EQ(read(name), c.before);
        ASSERT_EQ(dialogs.records().size(), 1u);
        dialogs.clear();

        tick();
        const std::string ended = c.before.back() == '\n' ? c.before : c.before + "\n";
        EXPECT_EQ(read(name), ended + line);
    }
}

TEST_F(StatTest, EachChannelWritesItsOwnFileAndNothingWithoutAPort)
{
    const struct Case {
        const char* name;
        int port;
        int channels;
        uint16_t serial;
        std::vector<QString> files;
    } cases[] = {
        {"one channel", 3, 1, 517, {"517_1K_2027_03.dat"}},
        {"two channels", 3, 2, 517, {"517_1K_2027_03.dat", "517_2K_2027_03.dat"}},
        {"serial never read", 3, 2, 0, {"0_1K_2027_03.dat", "0_2K_2027_03.dat"}},
        {"no port in use", 0, 2, 517, {}},
    };
    state.ChState[0].Mode = 1;
    state.ChState[1].Mode = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(datDir).removeRecursively();
        QDir().mkpath(datDir);
        link.ActivePort = c.port;
        state.ChannelCount = int8_t(c.channels);
        state.SerialNumber = c.serial;
        tick();
        tick();
        EXPECT_EQ(QDir(datDir).entryList(QDir::Files, QDir::Name).size(), qsizetype(c.files.size()));
        for (size_t i = 0; i < c.files.size(); ++i) {
            const std::string text = read(c.files[i]);
            EXPECT_EQ(text.rfind("#SERIAL_NUMBER=" + std::to_string(c.serial) + "\n", 0), 0u);
            // Header once, then two lines of this channel's own mode.
            const std::string mode = cp(i == 0 ? "\tГВС\t" : "\tОТП по гр.\t");
            const size_t first = text.find(mode);
            ASSERT_NE(first, std::string::npos) << c.files[i].toStdString();
            EXPECT_NE(text.find(mode, first + 1), std::string::npos);
            EXPECT_EQ(text.find("#SERIAL_NUMBER=", 1), std::string::npos);
        }
    }
    EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(StatTest, MissingFolderWritesNothingAndReportsNothing)
{
    state.ChannelCount = 2;
    ASSERT_TRUE(QDir(datDir).removeRecursively());
    tick();
    tick();
    EXPECT_FALSE(QFileInfo::exists(datDir)) << "the folder is never created";
    EXPECT_TRUE(dialogs.records().empty());

    // Once someone creates it, the next tick logs.
    ASSERT_TRUE(QDir().mkpath(datDir));
    tick();
    EXPECT_TRUE(exists("517_1K_2027_03.dat"));
    EXPECT_TRUE(exists("517_2K_2027_03.dat"));
}

TEST_F(StatTest, NamesAndComputerDatesDoNotFollowTheRegionalFormat)
{
    const QLocale saved;
    const struct Case {
        const char* name;
        QLocale locale;
    } cases[] = {
        {"C", QLocale::c()},
        {"en_US, M/d/yy", QLocale(QLocale::English, QLocale::UnitedStates)},
        {"de_DE, dd.MM.yy", QLocale(QLocale::German, QLocale::Germany)},
        {"ar_EG, Arabic digits", QLocale(QLocale::Arabic, QLocale::Egypt)},
        {"fa_IR, Persian digits", QLocale(QLocale::Persian, QLocale::Iran)},
    };
    now = QDateTime(QDate(2027, 3, 5), QTime(7, 8, 9));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(c.locale);
        EXPECT_EQ(tarmis::statfile::fileName(517, 1, now.date()), "517_2K_2027_03.dat");
        const std::string line = tarmis::statfile::dataLine(state, 0, now);
        EXPECT_EQ(line.substr(0, 19), "05.03.2027\t7:08:09\t");
    }
    QLocale::setDefault(saved);
}

TEST_F(StatTest, DeviceTextsCannotAddLinesOrColumns)
{
    const struct Case {
        const char* name;
        std::string info;
        std::string comment;
        std::string expected;  // header lines 3 and 4
    } cases[] = {
        {"plain", cp("Тавс"), cp("Котельная"), cp("#INFO_STR=Тавс\n#COMMENT_STR=Котельная\n")},
        {"empty comment", "X", "", "#INFO_STR=X\n#COMMENT_STR=\n"},
        {"CR, LF, TAB", "a\r\nb", "c\td\re\n", "#INFO_STR=a  b\n#COMMENT_STR=c d e \n"},
        {"other bytes kept", "\x01\x98\xFF", "#", "#INFO_STR=\x01\x98\xFF\n#COMMENT_STR=#\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.InfoStr = c.info;
        state.CommentStr = c.comment;
        const std::string h = tarmis::statfile::header(state, 200);
        const size_t from = h.find("#INFO_STR=");
        const size_t to = h.find('\n', h.find("#COMMENT_STR=")) + 1;
        EXPECT_EQ(h.substr(0, from), "#SERIAL_NUMBER=517\n#DEV_ADDR=200\n");
        EXPECT_EQ(h.substr(from, to - from), c.expected);
        EXPECT_EQ(std::count(h.begin(), h.end(), '\n'), 5);
    }
}

// A file that cannot be written is reported once; the next report comes
// only after a tick that went through, and a tick inside the open box never
// opens a second one.
TEST_F(StatTest, WriteFailureIsReportedOnceUntilATickSucceeds)
{
    // A folder where the file should be makes every write fail.
    const QString blocked = path("517_1K_2027_03.dat");
    ASSERT_TRUE(QDir().mkpath(blocked));
    tick();
    ASSERT_EQ(dialogs.records().size(), 1u);
    const auto& box = dialogs.records()[0];
    EXPECT_EQ(box.caption, "Ошибка записи статистики");
    EXPECT_EQ(box.icon, zl::MsgIcon::Error);
    EXPECT_EQ(box.buttons, zl::Ok);
    EXPECT_TRUE(box.text.contains(blocked)) << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(": на месте файла находится папка")) << box.text.toStdString();

    tick();
    tick();
    EXPECT_EQ(dialogs.records().size(), 1u) << "still failing: no second box";

    ASSERT_TRUE(QDir(blocked).removeRecursively());
    tick();
    EXPECT_EQ(dialogs.records().size(), 1u);
    EXPECT_NE(read("517_1K_2027_03.dat"), "<missing>");

    // A new failure after the success is reported again; ticks inside that
    // box, failing or not, open no other.
    now = now.addMonths(1);
    const QString april = path("517_1K_2027_04.dat");
    ASSERT_TRUE(QDir().mkpath(april));
    zl::ScriptedDialogs::Answer a;
    a.during = [&] {
        tick();
        ASSERT_TRUE(QDir(april).removeRecursively());
        tick();  // goes through
        ASSERT_TRUE(QDir().mkpath(path("517_1K_2027_05.dat")));
        now = now.addMonths(1);
        tick();  // fails again while the first box is open
    };
    dialogs.push(a);
    tick();
    ASSERT_EQ(dialogs.records().size(), 2u);
    EXPECT_TRUE(dialogs.records()[1].text.contains(april));
    EXPECT_NE(read("517_1K_2027_04.dat"), "<missing>");
}

// The box waits for the user in an event loop of its own, as a real one
// does; Timer2 goes on firing there. Once the cause is gone, the ticks
// inside the open box write their lines, and none opens a second box.
TEST_F(StatTest, TicksWriteTheirLinesWhileTheBoxWaits)
{
    const QString name = "517_1K_2027_03.dat";
    ASSERT_TRUE(QDir().mkpath(path(name)));  // the next tick fails
    auto lines = [&] {
        const std::string text = read(name);
        return text == "<missing>" ? 0 : int(std::count(text.begin(), text.end(), '\n'));
    };
    constexpr int kWanted = 5 + 2;  // header, titles, two lines
    int linesInside = -1;
    size_t boxesInside = 0;
    QEventLoop outer;
    zl::ScriptedDialogs::Answer user;
    user.during = [&] {
        // The disk is fixed while the box is open; the user answers only
        // when two more ticks have passed.
        ASSERT_TRUE(QDir(path(name)).removeRecursively());
        QEventLoop box;
        QObject::connect(logger->Timer2, &QTimer::timeout, &box, [&] {
            if (lines() >= kWanted)
                box.quit();
        });
        QTimer::singleShot(30000, &box, &QEventLoop::quit);  // a box that never sees a tick fails here
        box.exec();
        linesInside = lines();
        boxesInside = dialogs.records().size();
        QMetaObject::invokeMethod(&outer, &QEventLoop::quit, Qt::QueuedConnection);
    };
    dialogs.push(user);
    QTimer::singleShot(60000, &outer, &QEventLoop::quit);
    // Only the order of events counts here, not how long they take.
    logger->Timer2->start(5);
    outer.exec();
    logger->Timer2->stop();

    EXPECT_EQ(linesInside, kWanted);
    EXPECT_EQ(boxesInside, 1u);
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].caption, "Ошибка записи статистики");
    EXPECT_TRUE(dialogs.records()[0].text.endsWith(": на месте файла находится папка"));
    EXPECT_EQ(read(name).substr(0, 19), "#SERIAL_NUMBER=517\n");
}

// Lines go into regular files only. A FIFO would hold the tick for good
// (and ends of the program with it), a device or a socket takes no log:
// each, also behind a link, is a failure of its channel, reported once and
// left as it was, while the other channel logs.
TEST_F(StatTest, OnlyARegularFileTakesLines)
{
    state.ChannelCount = 2;
    const QString name = "517_1K_2027_03.dat";
    const std::string target = path("elsewhere").toStdString();
    const std::string at = path(name).toStdString();
    auto fifo = [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; };
    auto link = [](const std::string& to, const std::string& p) {
        return ::symlink(to.c_str(), p.c_str()) == 0;
    };
    int socketFd = -1;
    auto socket = [&socketFd](const std::string& p) {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (socketFd < 0 || p.size() >= sizeof addr.sun_path)
            return false;
        std::copy(p.begin(), p.end(), addr.sun_path);
        return ::bind(socketFd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    };
    const struct Case {
        const char* name;
        std::function<bool()> make;
        mode_t type;  // of what stands at the path afterwards, the link followed
        const char* reason;
    } cases[] = {
        {"FIFO", [&] { return fifo(at); }, S_IFIFO, "на месте файла находится именованный канал"},
        {"link to a FIFO", [&] { return fifo(target) && link(target, at); }, S_IFIFO,
         "на месте файла находится именованный канал"},
        {"link to a device", [&] { return link("/dev/null", at); }, S_IFCHR,
         "на месте файла находится устройство"},
        {"socket", [&] { return socket(at); }, S_IFSOCK, "на месте файла находится сокет"},
        {"link to a folder",
         [&] { return QDir().mkpath(QString::fromStdString(target)) && link(target, at); }, S_IFDIR,
         "на месте файла находится папка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make()) << std::strerror(errno);
        // A reader keeps whatever a FIFO is given.
        const int reader = c.type == S_IFIFO ? ::open(at.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        tick();
        tick();
        ASSERT_EQ(dialogs.records().size(), 1u);
        const auto& box = dialogs.records()[0];
        EXPECT_EQ(box.caption, "Ошибка записи статистики");
        EXPECT_TRUE(box.text.contains(path(name))) << box.text.toStdString();
        EXPECT_TRUE(box.text.endsWith(QStringLiteral(": ") + c.reason)) << box.text.toStdString();
        struct stat st {};
        ASSERT_EQ(::stat(at.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << "left as it was";
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0) << "the FIFO got bytes";
            ::close(reader);
        }
        const std::string two = read("517_2K_2027_03.dat");
        EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 5 + 2) << "the other channel logs";

        // A tick that goes through before the next case.
        if (socketFd >= 0)
            ::close(std::exchange(socketFd, -1));
        ASSERT_TRUE(QFile::remove(path(name)));
        QFile::remove(QString::fromStdString(target));
        QDir(QString::fromStdString(target)).removeRecursively();
        QFile::remove(path("517_2K_2027_03.dat"));
        tick();
        EXPECT_EQ(dialogs.records().size(), 1u);
        dialogs.clear();
        QFile::remove(path(name));
        QFile::remove(path("517_2K_2027_03.dat"));
    }
}

// With two channels a failing one does not keep the other from its line.
TEST_F(StatTest, OneFailingChannelLeavesTheOtherLogging)
{
    state.ChannelCount = 2;
    ASSERT_TRUE(QDir().mkpath(path("517_1K_2027_03.dat")));
    tick();
    EXPECT_EQ(dialogs.records().size(), 1u);
    const std::string two = read("517_2K_2027_03.dat");
    EXPECT_EQ(two.substr(0, 19), "#SERIAL_NUMBER=517\n");
    EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 6);
}

TEST_F(StatTest, Timer2FollowsTheIntervalInMinutes)
{
    EXPECT_EQ(logger->Timer2->objectName(), "Timer2");
    EXPECT_TRUE(logger->Timer2->isActive());
    EXPECT_EQ(logger->Timer2->interval(), 10000);
    const struct Case {
        int32_t minutes;
        bool active;
        int interval;
    } cases[] = {
        {1, true, 60000},
        {60, true, 3600000},
        {0, false, 0},
        {-1, false, 0},
        {35791, true, 35791 * 60000},
        {35792, true, INT_MAX},
        {INT32_MAX, true, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        state.StatInterval = c.minutes;
        logger->applyStatInterval();
        EXPECT_EQ(logger->Timer2->isActive(), c.active);
        if (c.active) {
            EXPECT_EQ(logger->Timer2->interval(), c.interval);
        }
    }
}

}  // namespace
