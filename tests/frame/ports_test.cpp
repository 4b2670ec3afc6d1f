// Port names, discovery order, and opening, probing and closing ports.
#include "pty_peer.h"

#include <cstring>
#include <fstream>

#include <sys/file.h>
#include <sys/stat.h>

#include "baud.h"
#include "port_names.h"

using namespace zlframe;

namespace {

// Root passes both the kernel's permission checks and its TIOCEXCL check, so the cases below that
// depend on either expect a different result when the tests run as root.
bool isRoot() { return ::geteuid() == 0; }

// The temporary stream creates or truncates the file and closes it at the end of the statement, so
// the file exists with its text before the next line runs.
void touch(const std::string& path, const char* text = "") { std::ofstream(path) << text; }

}  // namespace

// A name maps to a number only when it is uppercase "COM" followed by decimal digits for 1 to 255,
// with no leading zero and nothing after the digits. Anything else gives 0, so "COM01", "COM3 "
// and the overlong "COM99999999999" are refused rather than wrapped.
TEST(PortNames, OnlyComWithANumberFrom1To255)
{
    const struct {
        const char* name;
        int number;
    } cases[] = {
        {"COM1", 1},  {"COM3", 3},   {"COM19", 19}, {"COM255", 255},       {"COM0", 0},
        {"COM01", 0}, {"COM256", 0}, {"COM", 0},    {"COM-1", 0},          {"COM3 ", 0},
        {"com3", 0},  {"LPT1", 0},   {"", 0},       {"COM99999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(portNumber(c.name), c.number) << c.name;
    EXPECT_EQ(portNumber(nullptr), 0);
}

// The expected order lists ttyUSB first, then ttyACM, then ttyS, each by numeric suffix, so
// ttyUSB10 follows ttyUSB2. Names with no number or with a suffix ("ttyS", "ttyUSBx", "ttyACM1a")
// are dropped, and so are tty0 and console.
TEST(PortNames, EnumerationOrder)
{
    zltest::TempDir tmp;
    const std::string dev = tmp.file("dev");
    const std::string sys = tmp.file("sys");
    ASSERT_EQ(::mkdir(dev.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(sys.c_str(), 0700), 0);
    for (const char* n : {"ttyS2", "ttyUSB10", "ttyACM0", "ttyUSB1", "ttyS0", "ttyUSB0", "ttyS1", "ttyUSB2",
                          "ttyS", "ttyUSBx", "tty0", "console", "ttyACM1a"})
        touch(dev + "/" + n);
    // ttyS1 has no UART behind it (type 0); ttyS2 has no sysfs entry at all.
    for (const auto& [n, type] : {std::pair{"ttyS0", "4\n"}, std::pair{"ttyS1", "0\n"}}) {
        ASSERT_EQ(::mkdir((sys + "/" + n).c_str(), 0700), 0);
        touch(sys + "/" + n + "/type", type);
    }
    const std::vector<std::string> expected{dev + "/ttyUSB0",  dev + "/ttyUSB1", dev + "/ttyUSB2",
                                            dev + "/ttyUSB10", dev + "/ttyACM0", dev + "/ttyS0",
                                            dev + "/ttyS2"};
    EXPECT_EQ(enumerateSerialDevices(dev, sys), expected);

    ::unsetenv("ZL_PORTS_DIR");
    // With ZL_PORTS_DIR cleared above, COMn becomes the n-th entry of the discovered list, counted
    // from 1. COM4 is the fourth entry, ttyUSB10. COM7 is ttyS2. COM8 is past the seven entries,
    // so it is nullopt.
    setDeviceDirsForTesting(dev, sys);
    EXPECT_EQ(resolvePort("COM1"), dev + "/ttyUSB0");
    EXPECT_EQ(resolvePort("COM4"), dev + "/ttyUSB10");
    EXPECT_EQ(resolvePort("COM7"), dev + "/ttyS2");
    EXPECT_EQ(resolvePort("COM8"), std::nullopt);
    const auto ports = listPorts();
    ASSERT_EQ(ports.size(), expected.size());
    // Index 5 is the sixth entry, so its number is index + 1 = 6, and its path is ttyS0.
    EXPECT_EQ(ports[5].number, 6);
    EXPECT_EQ(ports[5].path, dev + "/ttyS0");
    // Resetting the device folders keeps the temporary folders, which are deleted when this test
    // ends, from reaching later tests.
    setDeviceDirsForTesting("", "");
}

// In a ports folder, a valid COM name resolves straight to folder/name, even when no such file
// exists (COM7). "COM03" has no port number, so it resolves to nothing. The listing keeps only
// valid COM names, sorted numerically (2, 3, 10), and skips "COM03" and "notes".
TEST(PortNames, PortsDirectoryOverridesDiscovery)
{
    zltest::PortsFolder folder;
    const std::string dir = folder.path();
    for (const char* n : {"COM10", "COM2", "COM3", "COM03", "notes"})
        touch(dir + "/" + n);
    EXPECT_EQ(resolvePort("COM3"), dir + "/COM3");
    EXPECT_EQ(resolvePort("COM7"), dir + "/COM7");  // missing: found out on open
    EXPECT_EQ(resolvePort("COM03"), std::nullopt);
    const auto ports = listPorts();
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].number, 2);
    EXPECT_EQ(ports[1].number, 3);
    EXPECT_EQ(ports[2].number, 10);
}

// The fixture gives each refusal its own port name. COM5 is a live pty that another descriptor has
// locked. COM4 is a regular file, COM6 a dangling link, COM7 a folder, and COM8 a file with no
// permissions.
class PortOpen : public PtyPortTest {
protected:
    Pty other;  // COM5, held by another "program"
    int otherFd = -1;

    void SetUp() override
    {
        PtyPortTest::SetUp();
        ASSERT_TRUE(other.open());
        otherFd = ::open(other.slavePath.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(otherFd, 0);
        // The exclusive non-blocking flock stands for another program holding COM5, which the
        // library must report as Busy.
        ASSERT_EQ(::flock(otherFd, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(::symlink(other.slavePath.c_str(), path("COM5").c_str()), 0);
        touch(path("COM4"));
        ASSERT_EQ(::symlink(path("gone").c_str(), path("COM6").c_str()), 0);
        ASSERT_EQ(::mkdir(path("COM7").c_str(), 0700), 0);
        touch(path("COM8"));
        // With mode 0, a normal user is refused with Permission. Root gets past that check and
        // then fails the terminal check, which is why the table expects NotATty for root.
        ASSERT_EQ(::chmod(path("COM8").c_str(), 0), 0);
    }

    void TearDown() override
    {
        ::close(otherFd);
        other.closeAll();
        PtyPortTest::TearDown();
    }
};

// For each row, AccessCOM and OpenCOM return 1 only when the expected error is None, and each
// leaves its result in lastPortError. SetModeCOM then succeeds only after a good open, which shows
// that a failed open leaves nothing open. Speed errors appear only on open. CloseCOM at the end of
// each row lets the next row start from no open port.
TEST_F(PortOpen, AccessAndOpenTellWhyAPortIsUnusable)
{
    const struct {
        const char* name;
        int32_t baud;
        PortError access;
        PortError open;
    } cases[] = {
        {"COM3", 115200, PortError::None, PortError::None},
        {"COM3", 1200, PortError::None, PortError::None},
        {"COM3", 921600, PortError::None, PortError::None},
        {"COM3", 12345, PortError::None, PortError::BadSpeed},
        {"COM3", 0, PortError::None, PortError::BadSpeed},
        {"COM9", 115200, PortError::NoSuchPort, PortError::NoSuchPort},
        {"COM6", 115200, PortError::NoSuchPort, PortError::NoSuchPort},  // dangling link
        {"COM4", 115200, PortError::NotATty, PortError::NotATty},        // regular file
        {"COM7", 115200, PortError::NotATty, PortError::NotATty},        // folder
        {"COM5", 115200, PortError::Busy, PortError::Busy},
        {"COM8", 115200, isRoot() ? PortError::NotATty : PortError::Permission,
         isRoot() ? PortError::NotATty : PortError::Permission},
        {"COM0", 115200, PortError::NoSuchPort, PortError::NoSuchPort},
        {"COM03", 115200, PortError::NoSuchPort, PortError::NoSuchPort},
        {"COM256", 115200, PortError::NoSuchPort, PortError::NoSuchPort},
        {"LPT1", 115200, PortError::NoSuchPort, PortError::NoSuchPort},
        {nullptr, 115200, PortError::NoSuchPort, PortError::NoSuchPort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " at " + std::to_string(c.baud));
        EXPECT_EQ(AccessCOM(c.name), c.access == PortError::None ? 1 : 0);
        EXPECT_EQ(lastPortError(), c.access);
        EXPECT_EQ(OpenCOM(c.name, c.baud), c.open == PortError::None ? 1 : 0);
        EXPECT_EQ(lastPortError(), c.open);
        EXPECT_EQ(SetModeCOM(3, 0), c.open == PortError::None ? 1 : 0);
        CloseCOM();
    }
    // Every error other than None must have a non-empty message.
    for (PortError e : {PortError::NoSuchPort, PortError::NotATty, PortError::Permission, PortError::Busy,
                        PortError::BadSpeed, PortError::Io})
        EXPECT_STRNE(portErrorText(e), "");
    EXPECT_STREQ(portErrorText(PortError::Busy), "Порт занят другой программой");
}

TEST_F(PortOpen, EverySpeedOfTheTableIsSetOnTheLine)
{
    // For every entry in the speed table, OpenCOM must set the slave's output speed to that
    // entry's termios code. Opening again without closing is allowed and simply reopens the port.
    for (const auto& r : kBaudRates) {
        SCOPED_TRACE(r.baud);
        ASSERT_EQ(OpenCOM("COM3", r.baud), 1);
        termios tio{};
        ASSERT_EQ(::tcgetattr(pty.slave, &tio), 0);
        EXPECT_EQ(::cfgetospeed(&tio), r.code);
        EXPECT_TRUE(isSupportedBaud(r.baud));
    }
    // Speeds missing from the table are refused with BadSpeed, including 0, negative values and
    // rates such as 76800 that are not listed.
    for (int32_t baud : {0, -9600, 12345, 76800, 1000000, 4000000}) {
        SCOPED_TRACE(baud);
        EXPECT_FALSE(isSupportedBaud(baud));
        EXPECT_EQ(OpenCOM("COM3", baud), 0);
        EXPECT_EQ(lastPortError(), PortError::BadSpeed);
    }
}

TEST_F(PortOpen, NothingOpen)
{
    // Closing twice with nothing open must do no harm. After that, mode, send and receive calls
    // all return 0.
    CloseCOM();
    CloseCOM();
    const uint8_t b = 1;
    uint8_t addr = 1, cmd = 3, len = 0, buf[8];
    EXPECT_EQ(SetModeCOM(3, 0), 0);
    EXPECT_EQ(TxFrame(1, 3, 1, &b), 0);
    EXPECT_EQ(RxFrame(50, &addr, &cmd, &len, buf, sizeof buf), 0);
}

TEST_F(PortOpen, OpenSetsRawModeAndHoldsThePortExclusively)
{
    ASSERT_EQ(OpenCOM("COM3", 9600), 1);
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.slave, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B9600));
    // The line must be 8 data bits with no parity, one stop bit and no hardware flow control.
    // CLOCAL must be set. The line must have no canonical mode, echo or signals, no software flow
    // control or CR translation, and no output processing.
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(tio.c_cflag & CLOCAL);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);

    // Our own open port is in use for the probe too.
    EXPECT_EQ(AccessCOM("COM3"), 0);
    EXPECT_EQ(lastPortError(), PortError::Busy);
    // This check is skipped for root, since root passes the kernel's TIOCEXCL check.
    if (!isRoot()) {
        const int fd = ::open(path("COM3").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_LT(fd, 0) << "TIOCEXCL should refuse a second open";
        EXPECT_EQ(errno, EBUSY);
        if (fd >= 0)
            ::close(fd);
    }

    // Opening again while open reopens, at the new speed.
    ASSERT_EQ(OpenCOM("COM3", 115200), 1);
    // The reopen must apply the new speed, and the reopened port must carry frames: the master
    // side parses the frame that TxFrame sends.
    ASSERT_EQ(::tcgetattr(pty.slave, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B115200));
    const uint8_t b = 0x42;
    ASSERT_EQ(TxFrame(1, 3, 1, &b), 1);
    zlframe::Frame req;
    ASSERT_TRUE(pty.readFrame(req));
    EXPECT_EQ(req.data, Bytes{0x42});

    // A failed open leaves no port open, also when one was open before.
    EXPECT_EQ(OpenCOM("COM9", 115200), 0);
    // The failed open of COM9 has also closed COM3, so mode and send fail. Because COM3's lock was
    // released, AccessCOM then finds it free again.
    EXPECT_EQ(SetModeCOM(3, 0), 0);
    EXPECT_EQ(TxFrame(1, 3, 1, &b), 0);
    EXPECT_EQ(AccessCOM("COM3"), 1);
}

TEST_F(PortOpen, CloseReleasesThePortForOthers)
{
    ASSERT_EQ(OpenCOM("COM3", 115200), 1);
    CloseCOM();
    EXPECT_EQ(SetModeCOM(3, 0), 0);
    // The test's own slave descriptor kept the terminal open all along: a
    // TIOCEXCL left behind would refuse this open for a normal user.
    const int fd = ::open(path("COM3").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd >= 0) {
        // A new descriptor succeeding at open and at an exclusive flock shows that CloseCOM
        // released both the TIOCEXCL and the library's lock.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
    }
    EXPECT_EQ(AccessCOM("COM3"), 1);
    EXPECT_EQ(OpenCOM("COM3", 115200), 1);
}
