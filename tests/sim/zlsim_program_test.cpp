// The zlsim program as the demo starts it: its options reach the simulated
// controller, bad ones are refused, and SIGTERM ends it tidily.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cp1251.h"
#include "link.h"
#include "linkcore.h"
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

TEST(ZlsimProgram, TakesTheGuardCodeAndTheArchiveSeed)
{
    zltest::PortsFolder ports;
    ports.startProgram(2, {"--guard", "12aB", "--archive-seed", "7", "--channels", "1"});
    zl::LinkCore link(37, 41);
    ASSERT_TRUE(link.PortOpen(2, 115200));

    // Channel 1's newest record, from the same seed in this process.
    const zlsim::ControllerState model(1, 1, "", "", 1, 7);
    const uint8_t block[] = {0xE0, 0x04, 0x02, 0x00, 0x20};  // 0x204E0
    std::copy(std::begin(block), std::end(block), link.TxBuf.begin());
    ASSERT_TRUE(link.exchange(zl::Cmd::ArcRd, 5, 1900));
    const std::vector<uint8_t> got(link.RxBuf.begin(), link.RxBuf.begin() + link.TxLen);
    EXPECT_EQ(got, std::vector<uint8_t>(model.archive.begin() + 0x204E0,
                                        model.archive.begin() + 0x20500));
    const zlsim::ControllerState seed1(1, 1, "", "", 1, 1);
    EXPECT_NE(got, std::vector<uint8_t>(seed1.archive.begin() + 0x204E0,
                                        seed1.archive.begin() + 0x20500));

    const uint8_t move[] = {0x12, 0xAB, 9};
    std::copy(std::begin(move), std::end(move), link.TxBuf.begin());
    ASSERT_TRUE(link.exchange(zl::Cmd::AddrWr, 3, 1900));
    EXPECT_EQ(link.TxLen, 1);
    EXPECT_EQ(link.RxBuf[0], 0);
    link.DevAddr = 9;
    ASSERT_TRUE(link.exchange(zl::Cmd::AddrRd, 0, 1900));
    EXPECT_EQ(link.RxBuf[0], 9);
    link.ClosePort();
}

TEST(ZlsimProgram, RefusesBadOptions)
{
    zltest::PortsFolder ports;
    const std::vector<std::vector<std::string>> cases = {
        {"--speed", "12345"}, {"--speed", "0"},   {"--channels", "3"},
        {"--address", "0"},   {"--address", "128"}, {"--serial", "65536"},
        {"--bogus", "1"},     {"--speed"},
        {"--guard", "12345"}, {"--guard", "12G4"}, {"--archive-seed", "-1"},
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
