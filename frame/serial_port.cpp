// The six port calls over POSIX termios. One open port per process, kept in
// this file's global state; every call holds one lock while it runs.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "baud.h"
#include "frame_codec.h"
#include "port_names.h"
#include "zlframe.h"

namespace zlframe {
namespace {

using Clock = std::chrono::steady_clock;

struct PortState {
    int fd = -1;
    int baud = 0;
    uint8_t seq = 0;  // sequence number of the last request
    bool outstanding = false;
    uint8_t reqAddr = 0;
    uint8_t reqCmd = 0;
    FrameParser parser;  // survives an RxFrame time-out mid-frame
    PortError lastError = PortError::None;
};

std::mutex g_mutex;
PortState g_port;

PortError openErrno(int err)
{
    switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR: return PortError::NoSuchPort;
    case EACCES:
    case EPERM:
    case EROFS: return PortError::Permission;
    case EBUSY:
    case EWOULDBLOCK: return PortError::Busy;
    case EISDIR: return PortError::NotATty;
    default: return PortError::Io;
    }
}

// Opens the port's device and takes its lock. The caller owns the result.
int openLocked(const char* name, PortError& err)
{
    const auto path = resolvePort(name);
    if (!path) {
        err = PortError::NoSuchPort;
        return -1;
    }
    int fd;
    do
        fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        err = openErrno(errno);
        return -1;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        err = PortError::NotATty;
        return -1;
    }
    // Linux ports are not exclusive by themselves; the lock keeps two programs
    // apart even when one of them runs as root and ignores TIOCEXCL.
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int e = errno;
        ::close(fd);
        err = e == EWOULDBLOCK ? PortError::Busy : PortError::Io;
        return -1;
    }
    err = PortError::None;
    return fd;
}

// Only for a descriptor that set TIOCEXCL itself: the flag belongs to the
// terminal, not to the descriptor, and would outlive close() while another
// descriptor (the simulator's, say) keeps the terminal open.
void releasePort(int fd)
{
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

PortError configure(int fd, speed_t speed)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return PortError::Io;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0)
        return PortError::BadSpeed;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0)
        return errno == EINVAL ? PortError::BadSpeed : PortError::Io;
    // Some drivers drop a rate they cannot make without failing the call.
    termios check{};
    if (::tcgetattr(fd, &check) != 0)
        return PortError::Io;
    return ::cfgetospeed(&check) == speed ? PortError::None : PortError::BadSpeed;
}

// USB adapters hold short input back up to 16 ms unless told otherwise.
void setLowLatency(int fd)
{
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) != 0)
        return;
    ss.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(fd, TIOCSSERIAL, &ss);
}

void closePort()
{
    if (g_port.fd >= 0)
        releasePort(g_port.fd);
    g_port.fd = -1;
    g_port.outstanding = false;
    g_port.parser.reset();
}

// Throws away whatever input has arrived, bounded so a line that never stops
// talking cannot keep us here.
void discardInput(int fd)
{
    ::tcflush(fd, TCIFLUSH);
    uint8_t buf[512];
    for (int i = 0; i < 128; ++i) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
}

int remainingMs(Clock::time_point deadline)
{
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // Round up: poll() must not wake just before the deadline and give up.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<int64_t>(ms, 1'000'000));
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes, int baud)
{
    // Room for the frame's own wire time at a slow rate, plus a margin.
    const int64_t budgetMs = 1000 + static_cast<int64_t>(bytes.size()) * 10'000 / std::max(baud, 1);
    const auto deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        const int wait = remainingMs(deadline);
        if (wait == 0)
            return false;
        pollfd p{fd, POLLOUT, 0};
        const int rc = ::poll(&p, 1, wait);
        if (rc < 0 && errno != EINTR)
            return false;
        if (rc > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return false;
    }
    return true;
}

// A program that ends without CloseCOM leaves the port as it found it all
// the same: the kernel closes the descriptor, but only we clear TIOCEXCL.
// Skipped while another thread is inside a call and may still use the port.
struct ReleaseAtExit {
    ~ReleaseAtExit()
    {
        std::unique_lock lock(g_mutex, std::try_to_lock);
        if (lock.owns_lock() && g_port.fd >= 0) {
            releasePort(g_port.fd);
            g_port.fd = -1;
        }
    }
} g_releaseAtExit;  // after g_port, so it goes first

}  // namespace

PortError lastPortError()
{
    std::lock_guard lock(g_mutex);
    return g_port.lastError;
}

const char* portErrorText(PortError e)
{
    switch (e) {
    case PortError::None: return "";
    case PortError::NoSuchPort: return "Порт не найден";
    case PortError::NotATty: return "Устройство не является последовательным портом";
    case PortError::Permission: return "Нет прав доступа к порту (группа dialout)";
    case PortError::Busy: return "Порт занят другой программой";
    case PortError::BadSpeed: return "Скорость не поддерживается";
    case PortError::Io: return "Ошибка порта";
    }
    return "Ошибка порта";
}

}  // namespace zlframe

using namespace zlframe;

extern "C" {

uint8_t AccessCOM(const char* portName)
{
    std::lock_guard lock(g_mutex);
    PortError err;
    // A fresh descriptor cannot take the lock while any descriptor holds it,
    // our own open port included, so that port counts as in use too.
    const int fd = openLocked(portName, err);
    g_port.lastError = err;
    if (fd < 0)
        return 0;
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return 1;
}

uint8_t OpenCOM(const char* portName, int32_t baud)
{
    std::lock_guard lock(g_mutex);
    closePort();

    const auto speed = baudCode(baud);
    if (!speed) {
        g_port.lastError = portNumber(portName) ? PortError::BadSpeed : PortError::NoSuchPort;
        return 0;
    }
    PortError err;
    const int fd = openLocked(portName, err);
    if (fd < 0) {
        g_port.lastError = err;
        return 0;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        g_port.lastError = PortError::Io;
        return 0;
    }
    if (const PortError e = configure(fd, *speed); e != PortError::None) {
        releasePort(fd);
        g_port.lastError = e;
        return 0;
    }
    setLowLatency(fd);
    ::tcflush(fd, TCIOFLUSH);

    g_port.fd = fd;
    g_port.baud = baud;
    g_port.outstanding = false;
    g_port.parser.reset();
    g_port.lastError = PortError::None;
    return 1;
}

uint8_t SetModeCOM(int32_t, int32_t)
{
    std::lock_guard lock(g_mutex);
    return g_port.fd >= 0 ? 1 : 0;
}

void CloseCOM(void)
{
    std::lock_guard lock(g_mutex);
    closePort();
}

uint8_t TxFrame(uint8_t addr, uint8_t cmd, uint8_t len, const uint8_t* data)
{
    std::lock_guard lock(g_mutex);
    g_port.outstanding = false;
    if (g_port.fd < 0 || (len > 0 && data == nullptr))
        return 0;

    g_port.seq = static_cast<uint8_t>((g_port.seq + 1) & kSeqMask);
    discardInput(g_port.fd);
    g_port.parser.reset();

    Frame f;
    f.addr = addr;
    f.control = g_port.seq;
    f.cmd = cmd;
    f.data.assign(data, data + len);
    if (!writeAll(g_port.fd, encodeFrame(f), g_port.baud))
        return 0;

    g_port.reqAddr = addr;
    g_port.reqCmd = cmd;
    g_port.outstanding = true;
    return 1;
}

uint8_t RxFrame(int32_t timeoutMs, uint8_t* addr, uint8_t* cmd, uint8_t* len, uint8_t* data,
                uint32_t capacity)
{
    std::lock_guard lock(g_mutex);
    if (g_port.fd < 0 || !g_port.outstanding)
        return 0;

    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max<int32_t>(timeoutMs, 0));
    uint8_t buf[512];
    Frame f;
    bool hungUp = false;
    for (;;) {
        const ssize_t n = ::read(g_port.fd, buf, sizeof buf);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) {
                if (!g_port.parser.push(buf[i], f))
                    continue;
                // Our own echo, a late reply, another station: not ours.
                if (!f.isReply() || f.seq() != g_port.seq || f.addr != g_port.reqAddr ||
                    f.cmd != g_port.reqCmd)
                    continue;
                const uint32_t stored =
                    std::min<uint32_t>(static_cast<uint32_t>(f.data.size()), data ? capacity : 0);
                if (stored > 0)
                    std::memcpy(data, f.data.data(), stored);
                if (len)
                    *len = static_cast<uint8_t>(stored);
                if (addr)
                    *addr = f.addr;
                if (cmd)
                    *cmd = f.cmd;
                g_port.outstanding = false;
                g_port.parser.reset();
                return 1;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // With VMIN = VTIME = 0 an idle line reads 0; a read error (EIO once
        // the other end of a pseudo-terminal is gone) means no reply can come.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return 0;
        if (hungUp)
            return 0;

        const int wait = remainingMs(deadline);
        if (wait == 0)
            return 0;
        pollfd p{g_port.fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, wait);
        if (rc < 0 && errno != EINTR)
            return 0;
        // A hung-up line polls readable for ever: read what is left once more,
        // then give up instead of spinning to the deadline.
        if (rc > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
            hungUp = true;
    }
}

}  // extern "C"
