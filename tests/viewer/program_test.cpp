// The korsel program itself, started as users start it: it finds the
// simulated controller, and a termination signal closes it the ordinary
// way, so the INI file beside the program is written.
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "ports_folder.h"
#include "processes.h"
#include "program_process.h"
#include "simulator.h"
#include "timeouts.h"

// With no controller the program sits in its "not found" box, before its
// window; a termination signal closes box and window and the INI is written.
TEST(KorselProgram, TerminationDuringTheNotFoundBoxSavesSettings)
{
    zltest::PortsFolder ports;
    zltest::ProgramProcess korsel(ports, QStringLiteral(KORSEL_PATH), "korsel");
    korsel.writeIni("[General]\nCOM port=3\nDevice address=7\n");
    korsel.start();
    korsel.terminateAndWait();
    EXPECT_EQ(korsel.ini(), "[General]\nCOM port=0\nDevice address=7\nLeft=386\nTop=59\n");
}

TEST(KorselProgram, FindsTheControllerReadsItsInformationAndSavesSettingsOnSigterm)
{
    zltest::PortsFolder ports;
    zlsim::Simulator& sim = ports.addSim(4);
    zltest::ProgramProcess korsel(ports, QStringLiteral(KORSEL_PATH), "korsel");
    korsel.start();
    // The identity of the search, then serial, address, text and identity.
    EXPECT_TRUE(zltest::waitFor([&] { return sim.requestCount(3) >= 2; }, zltest::kProgramWaitMs));
    korsel.terminateAndWait();
    EXPECT_EQ(sim.requestCount(7), 1u);
    EXPECT_EQ(korsel.ini(), "[General]\nLeft=386\nTop=59\nCOM port=4\nDevice address=1\n");
}

// A write to a closed pipe (the office's connection) or past the file-size
// limit fails and is reported instead of killing the viewer.
TEST(KorselProgram, IgnoresBrokenPipesAndTheFileSizeLimit)
{
    zltest::PortsFolder ports;
    zltest::ProgramProcess korsel(ports, QStringLiteral(KORSEL_PATH), "korsel");
    korsel.start();
    EXPECT_TRUE(zltest::ignoresSignal(pid_t(korsel.process.processId()), SIGPIPE));
    EXPECT_TRUE(zltest::ignoresSignal(pid_t(korsel.process.processId()), SIGXFSZ));
    korsel.terminateAndWait();
}

// Under a file-size limit too small for its settings the save on closing
// fails: its box is shown (and closed by the next signal), the old file
// stays, and the program ends normally instead of dying of SIGXFSZ.
TEST(KorselProgram, UnderAFileSizeLimitAFailedSaveEndsNothing)
{
    zltest::PortsFolder ports;
    zltest::ProgramProcess korsel(ports, QStringLiteral(KORSEL_PATH), "korsel");
    const QByteArray old = "[General]\nCOM port=3\nDevice address=7\n";
    korsel.writeIni(old);
    korsel.fileSizeLimit = 8;
    korsel.start();
    // The first signal closes the "not found" box and the window, whose
    // save then fails and shows its box; later ones close that box.
    const pid_t pid = pid_t(korsel.process.processId());
    ASSERT_GT(pid, 0);
    // QProcess reaps the program only inside waitForFinished: while it says
    // the program runs, the id is still the program's.
    const bool ended = zltest::waitFor([&] { return korsel.process.state() == QProcess::NotRunning; },
                                       zltest::kProgramWaitMs,
                                       [&] {
                                           ::kill(pid, SIGTERM);
                                           korsel.process.waitForFinished(500);
                                       });
    ASSERT_TRUE(ended);
    EXPECT_EQ(korsel.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(korsel.process.exitCode(), 0);
    EXPECT_EQ(korsel.ini(), old);
}

// A settings file its user may not read keeps its bytes, and the box at close
// names the reason.
TEST(KorselProgram, SettingsItsUserMayNotReadKeepTheirBytes)
{
    zltest::PortsFolder ports;
    zltest::ProgramProcess korsel(ports, QStringLiteral(KORSEL_PATH), "korsel");
    zltest::runOnUnreadableSettings(korsel, ports, "[General]\nCOM port=7\nDevice address=9\n");
}
