#pragma once
// One of our programs run as users run it: a copy beside its own INI file in
// a ports folder (the INI lives beside the program), started offscreen on
// that folder's ports, and ended by a termination signal, which closes it
// the ordinary way. Needs Qt Core from the test program.
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "ports_folder.h"
#include "processes.h"
#include "timeouts.h"
#include "timing.h"

namespace zltest {

class ProgramProcess {
public:
    // `built` is the program as the build made it; the copy is called `name`.
    ProgramProcess(PortsFolder& ports, const QString& built, const std::string& name)
        : ports_(ports), exe_(QString::fromStdString(ports.file(name))),
          iniPath_(QString::fromStdString(ports.file(name + ".INI")))
    {
        EXPECT_TRUE(QFile::copy(built, exe_));
    }

    const QString& iniPath() const { return iniPath_; }

    // Starts the copy and waits until it handles termination signals itself.
    void start()
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("ZL_PORTS_DIR", QString::fromStdString(ports_.path()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The programs' own reply waits (the viewer's 200 ms) are shorter
        // than a stall of a crowded machine.
        env.insert(zl::kTestReplyWaitVariable, QString::number(replyWaitMs));
        process.setProcessEnvironment(env);
        if (errorFile.isEmpty()) {
            process.setProcessChannelMode(QProcess::ForwardedChannels);
        } else {
            process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
            process.setStandardErrorFile(errorFile);
        }
        // Whatever the program ignores, it ignores by its own choice.
        const rlim_t limit = fileSizeLimit;
        const bool becomeUser = asOrdinaryUser && ::geteuid() == 0;
        process.setChildProcessModifier([limit, becomeUser] {
            if (becomeUser && (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryUser) != 0 ||
                               ::setuid(kOrdinaryUser) != 0))
                ::_exit(126);
            ::signal(SIGPIPE, SIG_DFL);
            ::signal(SIGXFSZ, SIG_DFL);
            if (limit != RLIM_INFINITY) {
                const rlimit r{limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &r);
            }
        });
        process.start(exe_, {});
        ASSERT_TRUE(process.waitForStarted(kProgramWaitMs));
        ASSERT_TRUE(
            waitFor([&] { return catchesSignal(pid_t(process.processId()), SIGTERM); }, kProgramWaitMs));
    }

    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // The INI file's text; empty when there is none.
    QByteArray ini() const
    {
        QFile f(iniPath_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // SIGTERM; the program must end normally with status 0.
    void terminateAndWait()
    {
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(kProgramWaitMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    QProcess process;
    rlim_t fileSizeLimit = RLIM_INFINITY;  // for the program, set before it starts
    // Set before it starts: the program's stderr (where the texts of the
    // boxes a termination signal closes go) is written to this file.
    QString errorFile;
    // Set before it starts, for root only: the program runs as user and
    // group kOrdinaryUser, whom a file's permissions do keep out. Its
    // folder must let that user in.
    bool asOrdinaryUser = false;
    static constexpr uid_t kOrdinaryUser = 65534;
    int32_t replyWaitMs = kLongReplyMs;    // the least reply wait, set before it starts

private:
    PortsFolder& ports_;
    QString exe_;
    QString iniPath_;
};

// Runs the program once on settings its user may not read, ended by SIGTERM:
// the file must keep its bytes and the box at close (its text going to
// stderr) name the reason. Root reads any file, so the program then runs as
// an ordinary user; the folder lets anybody write, so a save would not fail
// for want of a temporary file.
inline void runOnUnreadableSettings(ProgramProcess& program, PortsFolder& ports, const QByteArray& before)
{
    program.writeIni(before);
    const std::string ini = program.iniPath().toStdString();
    const std::string folder = ini.substr(0, ini.find_last_of('/'));
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(ini.c_str(), 0200), 0);
    program.asOrdinaryUser = true;
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(ini.c_str(), ProgramProcess::kOrdinaryUser, ProgramProcess::kOrdinaryUser), 0);
    const std::string errors = ports.file("stderr.txt");
    program.errorFile = QString::fromStdString(errors);

    program.start();
    program.terminateAndWait();

    ASSERT_EQ(::chmod(ini.c_str(), 0600), 0);
    EXPECT_EQ(program.ini().toStdString(), before.toStdString());
    QFile err(QString::fromStdString(errors));
    ASSERT_TRUE(err.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(err.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Не удалось сохранить настройки в файл %1: файл настроек не "
                                             "удалось прочитать (нет прав на чтение)")
                                  .arg(program.iniPath())))
        << text.toStdString();
}

}  // namespace zltest
