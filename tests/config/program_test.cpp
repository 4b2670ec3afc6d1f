// The tarmis program itself, started as users start it: it finds the
// simulated controller, polls it, and a termination signal closes it the
// ordinary way, so the INI file beside the program is written.
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "ports_folder.h"
#include "processes.h"
#include "simulator.h"

namespace {

// A copy of tarmis in the ports folder's directory (the INI file lives
// beside the program), started offscreen on those ports.
class TarmisProgram : public ::testing::Test {
protected:
    void start()
    {
        const QString exe = QString::fromStdString(ports.file("tarmis"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(TARMIS_PATH), exe));
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("ZL_PORTS_DIR", QString::fromStdString(ports.path()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        // Whatever the program ignores, it ignores by its own choice.
        p.setChildProcessModifier([] {
            ::signal(SIGPIPE, SIG_DFL);
            ::signal(SIGXFSZ, SIG_DFL);
        });
        p.start(exe, {});
        ASSERT_TRUE(p.waitForStarted(5000));
    }

    // SIGTERM; the program must end normally, and its INI text is returned.
    QByteArray terminateAndReadIni()
    {
        p.terminate();
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        QFile ini(QString::fromStdString(ports.file("tarmis.INI")));
        EXPECT_TRUE(ini.open(QIODevice::ReadOnly));
        return ini.readAll();
    }

    zltest::PortsFolder ports;
    QProcess p;
};

}  // namespace

// With no controller the program sits in its "not found" box; a termination
// signal then closes box and window the ordinary way and the INI is written.
TEST_F(TarmisProgram, TerminationDuringTheNotFoundBoxSavesSettings)
{
    QFile seed(QString::fromStdString(ports.file("tarmis.INI")));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("[General]\nCOM port=3\nDevice address=7\n");
    seed.close();
    start();
    ASSERT_TRUE(zltest::waitFor([&] { return zltest::catchesSignal(pid_t(p.processId()), SIGTERM); }, 10000));

    const QByteArray text = terminateAndReadIni();
    EXPECT_TRUE(text.contains("Left=397")) << text.toStdString();
    EXPECT_TRUE(text.contains("COM port=0")) << text.toStdString();
    EXPECT_TRUE(text.contains("Device address=7")) << text.toStdString();
}

TEST_F(TarmisProgram, FindsTheControllerPollsItAndSavesSettingsOnSigterm)
{
    zlsim::Simulator& sim = ports.addSim(4);
    start();
    // The live table polls the state of both channels every second.
    EXPECT_TRUE(zltest::waitFor([&] { return sim.requestCount(6) >= 4; }, 10000));

    const QByteArray text = terminateAndReadIni();
    EXPECT_TRUE(text.contains("COM port=4")) << text.toStdString();
}

// A write to a closed pipe or past the file-size limit fails and is reported
// instead of killing the tool (and its unsaved settings).
TEST_F(TarmisProgram, IgnoresBrokenPipesAndTheFileSizeLimit)
{
    start();
    ASSERT_TRUE(zltest::waitFor([&] { return zltest::catchesSignal(pid_t(p.processId()), SIGTERM); }, 10000));
    EXPECT_TRUE(zltest::ignoresSignal(pid_t(p.processId()), SIGPIPE));
    EXPECT_TRUE(zltest::ignoresSignal(pid_t(p.processId()), SIGXFSZ));
    terminateAndReadIni();
}
