// The korsel program itself, started as users start it: it finds the
// simulated controller, and a termination signal closes it the ordinary
// way, so the INI file beside the program is written.
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>

#include "ports_folder.h"
#include "processes.h"
#include "program_process.h"
#include "simulator.h"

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
    EXPECT_TRUE(zltest::waitFor([&] { return sim.requestCount(3) >= 2; }, 10000));
    korsel.terminateAndWait();
    EXPECT_EQ(sim.requestCount(7), 1u);
    EXPECT_EQ(korsel.ini(), "[General]\nLeft=386\nTop=59\nCOM port=4\nDevice address=1\n");
}
