// The tarmis program itself, started as users start it: it finds the
// simulated controller, polls it, and a termination signal closes it the
// ordinary way, so the INI file beside the program is written.
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "ports_folder.h"
#include "processes.h"
#include "program_process.h"
#include "simulator.h"
#include "timeouts.h"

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
    EXPECT_TRUE(zltest::waitFor([&] { return sim.requestCount(6) >= 4; }, zltest::kProgramWaitMs));

    tarmis.terminateAndWait();
    const QByteArray text = tarmis.ini();
    EXPECT_TRUE(text.contains("COM port=4")) << text.toStdString();
}

// What stands at the INI file's place but is no file (a FIFO, a link to a
// device) is neither waited on nor read: the program starts with its
// defaults and finds the controller, a termination signal ends it though
// the settings cannot be saved, and nothing there is written or replaced.
TEST_F(TarmisProgram, SettingsThatAreNoFileAreNeitherWaitedOnNorWritten)
{
    namespace fs = std::filesystem;
    zlsim::Simulator& sim = ports.addSim(1);
    const fs::path ini = tarmis.iniPath().toStdString();
    // Root may create device nodes: our own zero device, so that a save that
    // got through would replace a node of ours, never the system's.
    const fs::path zero = ports.file("zero");
    const bool ownZero = ::geteuid() == 0 && ::mknod(zero.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) == 0;
    const struct Case {
        const char* name;
        std::function<void()> make;
        fs::file_type type;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0); }, fs::file_type::fifo},
        {"link to a zero device", [&] { fs::create_symlink(ownZero ? zero : fs::path("/dev/zero"), ini); },
         fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.type == fs::file_type::symlink && ::geteuid() == 0 && !ownZero) {
            std::fprintf(stderr, "skipped: no device node of our own, and root could replace /dev/zero\n");
            continue;
        }
        fs::remove(ini);
        c.make();
        std::set<std::string> before;
        for (const auto& e : fs::directory_iterator(ini.parent_path()))
            before.insert(e.path().filename().string());

        const size_t polls = sim.requestCount(6);
        tarmis.start();
        // The defaults: the search from COM1, address 1; then the live table.
        EXPECT_TRUE(
            zltest::waitFor([&] { return sim.requestCount(6) >= polls + 2; }, zltest::kProgramWaitMs));
        tarmis.terminateAndWait();

        EXPECT_EQ(fs::symlink_status(ini).type(), c.type);
        std::set<std::string> after;
        for (const auto& e : fs::directory_iterator(ini.parent_path()))
            after.insert(e.path().filename().string());
        EXPECT_EQ(after, before) << "no file beside it either";
    }
    if (ownZero)
        fs::remove(zero);
}

// A settings file its user may not read is no file to start afresh: the
// program runs on its defaults, and at close the file keeps its bytes and the
// box names the reason.
TEST_F(TarmisProgram, SettingsItsUserMayNotReadKeepTheirBytes)
{
    zltest::runOnUnreadableSettings(tarmis, ports, "[General]\nCOM port=7\nInterval=15\n");
}

// A write to a closed pipe or past the file-size limit fails and is reported
// instead of killing the tool (and its unsaved settings).
TEST_F(TarmisProgram, IgnoresBrokenPipesAndTheFileSizeLimit)
{
    tarmis.start();
    EXPECT_TRUE(zltest::ignoresSignal(pid_t(tarmis.process.processId()), SIGPIPE));
    EXPECT_TRUE(zltest::ignoresSignal(pid_t(tarmis.process.processId()), SIGXFSZ));
    tarmis.terminateAndWait();
}
