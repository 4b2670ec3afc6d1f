#pragma once
// A pseudo-terminal published as COMn in a ports folder of the test's own,
// with the test playing the controller on the master side at byte level.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "frame_codec.h"
#include "ports_folder.h"
#include "zlframe.h"
#include "timeouts.h"

using Bytes = std::vector<uint8_t>;

struct Pty {
    int master = -1;
    int slave = -1;  // kept open, as the simulator does
    std::string slavePath;

    bool open()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            return false;
        char name[128];
        if (::ptsname_r(master, name, sizeof name) != 0)
            return false;
        slavePath = name;
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0)
            return false;
        // Raw before anyone writes, or the line discipline echoes our replies.
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        return ::tcsetattr(slave, TCSANOW, &tio) == 0;
    }

    void closeAll()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
        master = slave = -1;
    }

    void write(const Bytes& b) const
    {
        size_t done = 0;
        while (done < b.size()) {
            const ssize_t n = ::write(master, b.data() + done, b.size() - done);
            ASSERT_GT(n, 0) << "write to pty master failed";
            done += static_cast<size_t>(n);
        }
    }

    // Next complete frame the program sent, within timeoutMs.
    bool readFrame(zlframe::Frame& out, int timeoutMs = zltest::kLongReplyMs) const
    {
        zlframe::FrameParser parser;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            uint8_t buf[1024];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                return false;
            for (ssize_t i = 0; i < n; ++i)
                if (parser.push(buf[i], out))
                    return true;
        }
    }

    // Blocks until input written to the master has reached the slave side.
    bool waitSlaveReadable(int timeoutMs = zltest::kLongReplyMs) const
    {
        pollfd p{slave, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) == 1;
    }
};

inline Bytes replyBytes(const zlframe::Frame& req, const Bytes& data, int seqDelta = 0, int addrDelta = 0,
                        int cmdDelta = 0)
{
    zlframe::Frame r;
    r.addr = static_cast<uint8_t>(req.addr + addrDelta);
    r.control = static_cast<uint8_t>(zlframe::kReplyBit | ((req.seq() + seqDelta) & zlframe::kSeqMask));
    r.cmd = static_cast<uint8_t>(req.cmd + cmdDelta);
    r.data = data;
    return zlframe::encodeFrame(r);
}

// A ports folder holding COM3 -> the pty's slave.
class PtyPortTest : public ::testing::Test {
protected:
    zltest::PortsFolder ports;
    Pty pty;

    void SetUp() override
    {
        ASSERT_TRUE(pty.open());
        ASSERT_EQ(::symlink(pty.slavePath.c_str(), path("COM3").c_str()), 0);
    }

    void TearDown() override
    {
        CloseCOM();
        pty.closeAll();
    }

    std::string path(const char* name) const { return ports.path() + "/" + name; }
};
