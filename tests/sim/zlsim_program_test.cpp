// The zlsim program as the demo starts it: its options reach the simulated
// controller, bad ones are refused, and SIGTERM ends it tidily.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "cp1251.h"
#include "link.h"
#include "ports_folder.h"

namespace {

TEST(ZlsimProgram, ServesItsOptionsUntilTerminated)
{
    zltest::PortsFolder ports;
    // 500000 baud: a speed only the shared speed table knew of at one time.
    zltest::SimProgram& sim = ports.startProgram(
        4, {"--address", "9", "--channels", "1", "--serial", "4660", "--speed", "500000",
            "--installation", "Котельная №7"});

    zl::Link link;
    link.DevAddr = 9;
    ASSERT_TRUE(link.PortOpen(4, 500000));
    uint16_t serial = 0;
    std::string info, comment;
    EXPECT_TRUE(link.ZL_Serial_Rd(serial));
    EXPECT_TRUE(link.ZL_Info_Rd(info));
    EXPECT_TRUE(link.ZL_Comment_Rd(comment));
    EXPECT_EQ(serial, 4660);
    EXPECT_EQ(zl::cp1251::toUtf8(info), zlsim::defaultIdentity(1));
    EXPECT_EQ(zl::cp1251::toUtf8(comment), "Котельная №7");
    link.ClosePort();

    EXPECT_TRUE(sim.running());
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_NE(::access(sim.portPath().c_str(), F_OK), 0) << "the port is withdrawn";
}

TEST(ZlsimProgram, RefusesBadOptions)
{
    zltest::PortsFolder ports;
    const std::vector<std::vector<std::string>> cases = {
        {"--speed", "12345"}, {"--speed", "0"},   {"--channels", "3"},
        {"--address", "0"},   {"--address", "128"}, {"--serial", "65536"},
        {"--bogus", "1"},     {"--speed"},
    };
    int com = 1;
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : std::string()));
        zltest::SimProgram& sim = ports.spawnProgram(com, args);
        EXPECT_EQ(sim.wait(5000), 2);
        EXPECT_NE(::access(ports.portPath(com).c_str(), F_OK), 0);
        ++com;
    }
}

}  // namespace
