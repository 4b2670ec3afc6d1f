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
#include "program_process.h"
#include "simulator.h"

namespace {

class TarmisProgram : public ::testing::Test {
protected:
    zltest::PortsFolder ports;
    zltest::ProgramProcess tarmis{ports, QStringLiteral(TARMIS_PATH), "tarmis"};
};

}  // namespace

// With no controller the program sits in its "not found" box; a termination
// signal then closes box and window the ordinary way and the INI is written.
TEST_F(TarmisProgram, TerminationDuringTheNotFoundBoxSavesSettings)
{
    tarmis.writeIni("[General]\nCOM port=3\nDevice address=7\n");
    tarmis.start();

    tarmis.terminateAndWait();
    const QByteArray text = tarmis.ini();
    EXPECT_TRUE(text.contains("Left=397")) << text.toStdString();
    EXPECT_TRUE(text.contains("COM port=0")) << text.toStdString();
    EXPECT_TRUE(text.contains("Device address=7")) << text.toStdString();
}

TEST_F(TarmisProgram, FindsTheControllerPollsItAndSavesSettingsOnSigterm)
{
    zlsim::Simulator& sim = ports.addSim(4);
    tarmis.start();
    // The live table polls the state of both channels every second.
    EXPECT_TRUE(zltest::waitFor([&] { return sim.requestCount(6) >= 4; }, 10000));

    tarmis.terminateAndWait();
    const QByteArray text = tarmis.ini();
    EXPECT_TRUE(text.contains("COM port=4")) << text.toStdString();
}

