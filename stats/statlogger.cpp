#include "statlogger.h"

#include "posixio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "codecs.h"
#include "cp1251.h"
#include "dialogs.h"
#include "guard.h"
#include "link.h"
#include "livecolumns.h"
#include "modes.h"
#include "writeerror.h"

namespace tarmis {
namespace statfile {

namespace {

std::string cp(const char* utf8) { return zl::cp1251::fromUtf8(utf8); }
std::string cp(const QString& s) { return zl::cp1251::fromUtf8(s.toStdString()); }

// A device text must not add lines or columns to the file.
std::string oneField(std::string s)
{
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    return s;
}

std::string join(const std::vector<std::string>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += '\t';
        out += fields[i];
    }
    out += '\n';
    return out;
}

}  // namespace

QString fileName(uint16_t serial, int channel, const QDate& date)
{
    return QStringLiteral("%1_%2K_%3_%4.dat")
        .arg(serial)
        .arg(channel + 1)
        .arg(date.toString(QStringLiteral("yyyy")), date.toString(QStringLiteral("MM")));
}

std::string header(const zl::ToolState& state, uint8_t devAddr)
{
    std::string out;
    out += "#SERIAL_NUMBER=" + std::to_string(state.SerialNumber) + "\n";
    out += "#DEV_ADDR=" + std::to_string(unsigned(devAddr)) + "\n";
    out += "#INFO_STR=" + oneField(state.InfoStr) + "\n";
    out += "#COMMENT_STR=" + oneField(state.CommentStr) + "\n";
    std::vector<std::string> titles{cp("Комп. дата "), cp("Комп.время "), cp("Дата"), cp("Время")};
    for (int c = 1; c < livetable::kCols; ++c)
        titles.push_back(cp(livetable::kColumns[size_t(c)].title));
    return out + join(titles);
}

std::string dataLine(const zl::ToolState& state, int channel, const QDateTime& now)
{
    const zl::TChannelState& s = state.ChState[size_t(channel)];
    auto temp = [](int16_t v) { return zl::TempToStr(v); };
    return join({
        cp(now.date().toString(QStringLiteral("dd.MM.yyyy"))),
        cp(now.time().toString(QStringLiteral("H:mm:ss"))),
        zl::ClockDateText(state.ClockNow),
        zl::ClockTimeText(state.ClockNow),
        cp(zl::modeName(s.Mode).c_str()),
        std::to_string(int(s.Valve)),
        std::to_string(int(s.Rele)),
        std::to_string(unsigned(s.AlarmBits)),
        temp(s.TSet),
        temp(s.TDir),
        temp(s.TRet),
        temp(s.TOut),
        temp(s.Tp1),
        temp(s.Tp2),
        temp(s.TReq),
        std::to_string(int(s.TVozd)),  // raw: the live table shows hundredths
        temp(s.Delta),
    });
}

}  // namespace statfile

StatLogger::StatLogger(const zl::Link& link, const zl::ToolState& state, zl::Dialogs& dialogs,
                       zl::Guard& guard, QWidget* window, QString datDir)
    : QObject(window), link_(link), state_(state), dialogs_(dialogs), guard_(guard), window_(window),
      datDir_(datDir.isEmpty() ? defaultDatDir() : std::move(datDir)),
      now_([] { return QDateTime::currentDateTime(); })
{
    setObjectName("StatLogger");
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    // A coarse timer may drift by 5 % of its period: minutes between lines.
    Timer2->setTimerType(Qt::PreciseTimer);
    Timer2->setInterval(10000);
    connect(Timer2, &QTimer::timeout, this, [this] { guard_.run([this] { Timer2Timer(); }); });
    Timer2->start();
}

QString StatLogger::defaultDatDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/dat");
}

void StatLogger::applyStatInterval()
{
    // A QTimer with interval 0 would fire without pause: stop it instead.
    if (state_.StatInterval <= 0) {
        Timer2->stop();
        return;
    }
    const int ms = int(std::min<int64_t>(int64_t(state_.StatInterval) * 60000, INT_MAX));
    // QTimer::start restarts the countdown; the same period keeps it.
    if (Timer2->isActive() && Timer2->interval() == ms)
        return;
    Timer2->start(ms);
}

void StatLogger::Timer2Timer()
{
    if (link_.ActivePort == 0)
        return;
    // Without the folder there is nothing to log into, and nothing to report:
    // logging is off until someone creates it.
    if (!QFileInfo(datDir_).isDir())
        return;
    const QDate today = now_().date();
    const std::string head = statfile::header(state_, link_.DevAddr);
    QStringList failures;
    for (int ch = 0; ch < state_.ChannelCount && ch < 2; ++ch) {
        const QString path = QDir(datDir_).filePath(statfile::fileName(state_.SerialNumber, ch, today));
        const QString err = append(path, head, statfile::dataLine(state_, ch, now_()));
        if (!err.isEmpty())
            failures.append(err);
    }
    if (failures.isEmpty())
        reported_ = false;
    else
        report(failures.join(QLatin1Char('\n')));
}

namespace {

// Whether the file's last byte is a line end (an empty file counts as ended).
// Unreadable: taken as ended, so nothing is added on a guess.
bool endsWithLineEnd(int fd, off_t size)
{
    if (size == 0)
        return true;
    char last = '\n';
    return ::pread(fd, &last, 1, size - 1) != 1 || last == '\n';
}

}  // namespace

QString StatLogger::append(const QString& path, const std::string& head, const std::string& line)
{
    auto failed = [&path](const std::string& reason) {
        return QStringLiteral("Не удалось записать файл %1: %2").arg(path, QString::fromStdString(reason));
    };
    const QByteArray name = QFile::encodeName(path);
    // Lines go into a regular file only: whatever else stands at the path
    // (a FIFO, a device) is not even opened.
    struct stat st {};
    bool notRegular = false;
    const int fd = zl::openRegularFile(name.constData(), O_RDWR | O_APPEND | O_CREAT, st, notRegular);
    if (fd < 0)
        return failed(notRegular ? zl::notRegularFileText(st.st_mode) : zl::writeErrorText(errno));
    // Every byte already there stays. A last line without its end (ours,
    // cut short by a kill, or text someone added by hand) is ended first, so
    // that our line starts a line of its own and never runs into it.
    std::string out;
    if (st.st_size == 0)
        out = head;  // a new or still empty file gets its header first
    else if (!endsWithLineEnd(fd, st.st_size))
        out = "\n";
    out += line;
    // The whole line in one write, on disk before the next tick, so a crash
    // loses at most the line in hand.
    bool ok = zl::writeAll(fd, out);
    int err = errno;
    // A full disk takes part of a write: take back what this write added (and
    // nothing before it), or the next line would run on from half of this one.
    if (!ok) {
        [[maybe_unused]] const int cut = ::ftruncate(fd, st.st_size);
    }
    if (ok && ::fdatasync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok)
        return failed(zl::writeErrorText(errno));
    return ok ? QString() : failed(zl::writeErrorText(err));
}

void StatLogger::report(const QString& text)
{
    // One box until a tick goes through again; ticks inside it open none.
    const bool due = !reported_ && !boxOpen_;
    reported_ = true;
    if (!due)
        return;
    boxOpen_ = true;
    // Not from inside the tick: Qt fires no timer again while its own
    // timeout is being handled, so a box opened here would hold every later
    // tick until it is closed. Queued, the box opens once the tick has
    // returned, and Timer2 goes on firing in the box's event loop.
    QMetaObject::invokeMethod(
        this, [this, text] { guard_.run([this, &text] { showReport(text); }); }, Qt::QueuedConnection);
}

void StatLogger::showReport(const QString& text)
{
    // The window (and the logger with it) may be gone when the box returns.
    struct Closed {
        QPointer<StatLogger> logger;
        ~Closed()
        {
            if (logger)
                logger->boxOpen_ = false;
        }
    } closed{this};
    dialogs_.message(window_, text, QStringLiteral("Ошибка записи статистики"), zl::MsgIcon::Error, zl::Ok);
}

}  // namespace tarmis
