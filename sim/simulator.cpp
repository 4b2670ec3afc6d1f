#include "simulator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "baud.h"
#include "cp1251.h"

namespace zlsim {

namespace {

using Clock = std::chrono::steady_clock;

// How often the worker looks at the stop flag and moves the clock while the
// line is quiet.
constexpr int kPollMs = 50;

// Sleeps to just short of `due` and waits out the rest awake: a sleeper is
// woken tens of microseconds late, which would add to every paced reply.
void waitUntil(Clock::time_point due)
{
    constexpr auto kAwake = std::chrono::microseconds(200);
    if (due - Clock::now() > kAwake)
        std::this_thread::sleep_until(due - kAwake);
    while (Clock::now() < due)
        std::this_thread::yield();
}

// What the bad-CRC fault flips in a reply's checksum.
constexpr uint16_t kSpoiltCrc = 0x0100;

// After a program's descriptor closes, how long the worker looks again and
// again for the lock to go: the kernel reports the close a moment before it
// drops the descriptor's lock.
constexpr auto kReleaseWatch = std::chrono::milliseconds(200);
constexpr int kReleasePollMs = 2;

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// What became of a request, for the request log.
std::string describeReply(const Faults& f, uint8_t from, size_t length)
{
    if (f.silent)
        return "silent";
    std::string out;
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    if (f.delayMs > 0)
        add("late " + std::to_string(f.delayMs) + " ms");
    if (f.noiseBytes > 0)
        add(std::to_string(f.noiseBytes) + (f.noiseBytes == 1 ? " noise byte" : " noise bytes"));
    if (f.badCrc)
        add("bad CRC");
    if (f.foreignAddress)
        add("from address " + std::to_string(from));
    if (f.lengthDelta != 0)
        add("length " + std::string(f.lengthDelta > 0 ? "+" : "") + std::to_string(f.lengthDelta));
    add("reply " + std::to_string(length) + (length == 1 ? " byte" : " bytes"));
    return out;
}

// "2024-01-15 09:00:00.123 addr 1 cmd 30 data E0 04 02 00 20 -> reply 32 bytes"
std::string logLine(std::chrono::system_clock::time_point when, const zlframe::Frame& req,
                    const std::string& outcome)
{
    const auto sinceEpoch = when.time_since_epoch();
    const std::time_t secs = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
    const int ms =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000);
    std::tm tm{};
    ::localtime_r(&secs, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    char head[96];
    std::snprintf(head, sizeof head, "%s.%03d addr %u cmd %u data", stamp, ms,
                  static_cast<unsigned>(req.addr), static_cast<unsigned>(req.cmd));
    std::string line = head;
    if (req.data.empty())
        line += " -";
    for (uint8_t b : req.data) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned>(b));
        line += hex;
    }
    return line + " -> " + outcome + "\n";
}

}  // namespace

struct Simulator::Impl {
    explicit Impl(const SimOptions& o)
        : state(o.channels, o.serial, o.identity.empty() ? std::string() : zl::cp1251::fromUtf8(o.identity),
                zl::cp1251::fromUtf8(o.installation), o.seed, o.archiveSeed),
          noise(o.seed)
    {
        state.address = o.address;
        state.addrGuard = o.addrGuard;
    }

    mutable std::mutex mu;
    ControllerState state;
    Faults faults;
    RequestHook hook;
    std::vector<LoggedRequest> log;

    int master = -1;
    int slave = -1;
    int wake[2] = {-1, -1};  // stop() writes here to cut any wait short
    int closes = -1;         // inotify: descriptors of the slave closing
    int logFd = -1;          // the request log
    std::string slaveName;
    std::thread worker;
    std::atomic<bool> stopping{false};
    std::mt19937 noise;  // worker thread only

    void closeAll()
    {
        for (int* fd : {&master, &slave, &wake[0], &wake[1], &closes, &logFd})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

    void run(const SimOptions& opts);
    bool releaseAbandoned();
    // `lineFree`: when the request's last byte is in, and the reply may start.
    void answer(const SimOptions& opts, const zlframe::Frame& req, Clock::time_point lineFree);
    void writeLog(std::chrono::system_clock::time_point received, const zlframe::Frame& req,
                  const std::string& outcome);
    bool waitWake(int ms);
    void send(const SimOptions& opts, const std::vector<uint8_t>& bytes, Clock::time_point start);
    bool speedMatches(speed_t want) const;
};

Simulator::Simulator(SimOptions opts) : opts_(std::move(opts)), impl_(std::make_unique<Impl>(opts_)) {}

Simulator::~Simulator() { stop(); }

std::string Simulator::slavePath() const { return impl_->slaveName; }

std::string Simulator::publishedPath() const
{
    return opts_.portsDir + "/COM" + std::to_string(opts_.comNumber);
}

bool Simulator::start(std::string* error)
{
    Impl& d = *impl_;
    if (d.worker.joinable())
        return true;
    if (!zlframe::isSupportedBaud(opts_.speed)) {
        setError(error, "unsupported speed " + std::to_string(opts_.speed));
        return false;
    }
    if (opts_.portsDir.empty()) {
        setError(error, "no ports folder given");
        return false;
    }
    if (::mkdir(opts_.portsDir.c_str(), 0777) != 0 && errno != EEXIST) {
        setError(error, opts_.portsDir + ": " + std::strerror(errno));
        return false;
    }

    auto fail = [&](const std::string& what) {
        setError(error, what + ": " + std::strerror(errno));
        d.closeAll();
        d.slaveName.clear();
        return false;
    };

    if (!opts_.requestLog.empty()) {
        d.logFd = ::open(opts_.requestLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (d.logFd < 0)
            return fail("request log " + opts_.requestLog);
    }

    d.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (d.master < 0)
        return fail("posix_openpt");
    if (::grantpt(d.master) != 0 || ::unlockpt(d.master) != 0)
        return fail("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(d.master, name, sizeof name) != 0)
        return fail("ptsname");
    d.slaveName = name;
    // Our own slave descriptor keeps the terminal alive between the programs'
    // opens; without it the master reads EIO whenever a program closes it.
    d.slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (d.slave < 0)
        return fail(std::string("open ") + name);
    // Raw, so nothing written to the slave side is ever echoed back at us.
    // The speed stays the terminal's default until a program sets it.
    termios t{};
    if (::tcgetattr(d.slave, &t) == 0) {
        ::cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(d.slave, TCSANOW, &t);
    }
    ::fcntl(d.master, F_SETFL, ::fcntl(d.master, F_GETFL) | O_NONBLOCK);
    if (::pipe2(d.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("pipe");
    // Without the notice (no inotify instance left) the worker still looks
    // for an abandoned port at every turn, only less promptly.
    d.closes = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (d.closes >= 0 && ::inotify_add_watch(d.closes, name, IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(d.closes);
        d.closes = -1;
    }

    // Publish under a temporary name and rename over whatever is there, so a
    // link left behind by a killed simulator is simply replaced.
    const std::string link = publishedPath();
    const std::string tmp =
        link + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this));
    ::unlink(tmp.c_str());
    if (::symlink(name, tmp.c_str()) != 0)
        return fail("symlink " + tmp);
    if (::rename(tmp.c_str(), link.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        return fail("rename to " + link);
    }

    d.stopping = false;
    d.worker = std::thread([this] { impl_->run(opts_); });
    return true;
}

void Simulator::stop()
{
    Impl& d = *impl_;
    if (d.worker.joinable()) {
        d.stopping = true;
        const char b = 1;
        [[maybe_unused]] ssize_t n = ::write(d.wake[1], &b, 1);
        d.worker.join();

        // Only our own link: another simulator may have taken the name since.
        const std::string link = publishedPath();
        char target[256];
        const ssize_t len = ::readlink(link.c_str(), target, sizeof target - 1);
        if (len > 0 && std::string(target, static_cast<size_t>(len)) == d.slaveName)
            ::unlink(link.c_str());
    }
    d.closeAll();
}

void Simulator::setFaults(const Faults& f)
{
    std::lock_guard lock(impl_->mu);
    impl_->faults = f;
}

void Simulator::setRequestHook(RequestHook hook)
{
    std::lock_guard lock(impl_->mu);
    impl_->hook = std::move(hook);
}

void Simulator::withState(const std::function<void(ControllerState&)>& f)
{
    std::lock_guard lock(impl_->mu);
    f(impl_->state);
}

std::vector<LoggedRequest> Simulator::requests() const
{
    std::lock_guard lock(impl_->mu);
    return impl_->log;
}

size_t Simulator::requestCount(uint8_t cmd) const
{
    std::lock_guard lock(impl_->mu);
    size_t n = 0;
    for (const auto& r : impl_->log)
        n += r.cmd == cmd;
    return n;
}

void Simulator::clearRequests()
{
    std::lock_guard lock(impl_->mu);
    impl_->log.clear();
}

// ---- worker ---------------------------------------------------------------

bool Simulator::Impl::speedMatches(speed_t want) const
{
    termios t{};
    if (::tcgetattr(slave, &t) != 0)
        return false;
    const speed_t in = ::cfgetispeed(&t);
    return ::cfgetospeed(&t) == want && (in == want || in == B0);
}

bool Simulator::Impl::waitWake(int ms)
{
    pollfd p{wake[0], POLLIN, 0};
    return ::poll(&p, 1, ms) > 0 || stopping;
}

// A program that sets TIOCEXCL clears it again before it closes the port;
// one that is killed cannot. On a real port the last close clears the flag,
// but our own slave descriptor keeps this terminal open, so the flag would
// stay and refuse every later open but root's. A flag with no lock behind it
// belongs to no one: every program of ours takes the lock before the flag.
// True while the flag stays because a program holds the port.
bool Simulator::Impl::releaseAbandoned()
{
    int exclusive = 0;
    if (::ioctl(slave, TIOCGEXCL, &exclusive) != 0 || !exclusive)
        return false;
    if (::flock(slave, LOCK_EX | LOCK_NB) != 0)
        return true;
    ::ioctl(slave, TIOCNXCL);
    ::flock(slave, LOCK_UN);
    return false;
}

void Simulator::Impl::run(const SimOptions& opts)
{
    const speed_t want = *zlframe::baudCode(opts.speed);
    zlframe::FrameParser parser;
    auto last = Clock::now();
    auto watchUntil = Clock::time_point{};
    uint8_t buf[512];
    // With pacing, a request is whole only once its last byte has had its
    // wire time; `lineFree` is when the bytes taken so far have all arrived.
    const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / opts.speed);
    auto lineFree = Clock::now();

    while (!stopping) {
        // Soon after a close, look again and again until its lock is gone.
        const bool held = releaseAbandoned();
        const int waitMs = held && Clock::now() < watchUntil ? kReleasePollMs : kPollMs;
        pollfd fds[3] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}, {closes, POLLIN, 0}};
        const int r = ::poll(fds, 3, waitMs);

        const auto now = Clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
        if (ms > 0) {
            last += std::chrono::milliseconds(ms);
            std::lock_guard lock(mu);
            state.tick(ms);
        }
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (stopping || (fds[1].revents & POLLIN))
            break;
        if (fds[2].revents & POLLIN) {
            alignas(inotify_event) char events[1024];
            while (::read(closes, events, sizeof events) > 0) {}
            watchUntil = Clock::now() + kReleaseWatch;
            continue;
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;

        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) {
            // Should not happen while our slave is open; do not spin if it does.
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            waitWake(kPollMs);
            continue;
        }
        // At a speed other than ours the bytes would arrive as garbage.
        if (!speedMatches(want)) {
            parser.reset();
            continue;
        }
        zlframe::Frame f;
        const auto arrived = std::max(lineFree, Clock::now());
        lineFree = arrived + byteTime * n;
        for (ssize_t i = 0; i < n && !stopping; ++i) {
            if (!parser.push(buf[i], f) || f.isReply())
                continue;
            answer(opts, f, arrived + byteTime * (i + 1));
            // The line carried the reply meanwhile; what comes next starts after it.
            lineFree = std::max(lineFree, Clock::now());
        }
    }
}

void Simulator::Impl::writeLog(std::chrono::system_clock::time_point received, const zlframe::Frame& req,
                               const std::string& outcome)
{
    if (logFd < 0)
        return;
    // One write a line: nothing waits in a buffer when the simulator is killed.
    const std::string line = logLine(received, req, outcome);
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(logFd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void Simulator::Impl::answer(const SimOptions& opts, const zlframe::Frame& req, Clock::time_point lineFree)
{
    const auto received = std::chrono::system_clock::now();
    std::optional<std::vector<uint8_t>> data;
    Faults f;
    uint8_t addr;
    {
        std::lock_guard lock(mu);
        // A simulator left running for days keeps only the recent past.
        if (log.size() >= kMaxLoggedRequests)
            log.erase(log.begin(), log.begin() + kMaxLoggedRequests / 2);
        log.push_back({req.addr, req.cmd, req.data});
        if (req.addr != state.address) {
            writeLog(received, req, "for another address");
            return;
        }
        addr = state.address;
        data = state.handle(req.cmd, req.data);
        if (!data) {
            writeLog(received, req, "no answer");
            return;
        }
        if (hook)
            hook(log.back(), faults);
        if (faults.any() && (faults.command < 0 || faults.command == req.cmd)) {
            if (faults.skip > 0) {
                --faults.skip;
            } else {
                f = faults;
                if (faults.count > 0 && --faults.count == 0)
                    faults = Faults{};
            }
        }
    }
    const uint8_t from = f.foreignAddress ? static_cast<uint8_t>(addr + 1) : addr;
    const size_t length =
        f.lengthDelta == 0
            ? data->size()
            : static_cast<size_t>(std::clamp<long>(static_cast<long>(data->size()) + f.lengthDelta, 0, 255));
    if (logFd >= 0)
        writeLog(received, req, describeReply(f, from, length));

    if (f.silent)
        return;
    if (f.delayMs > 0) {
        if (waitWake(f.delayMs))
            return;  // stopping
        lineFree = Clock::now();
    }

    zlframe::Frame reply;
    reply.addr = from;
    reply.control = static_cast<uint8_t>(zlframe::kReplyBit | req.seq());
    reply.cmd = req.cmd;
    reply.data = std::move(*data);
    reply.data.resize(length, 0);  // zeros when padded

    std::vector<uint8_t> bytes;
    std::uniform_int_distribution<int> any(0, 255);
    for (int i = 0; i < f.noiseBytes; ++i) {
        uint8_t b;
        do
            b = static_cast<uint8_t>(any(noise));
        while (b == zlframe::kFlag || b == zlframe::kEscape);
        bytes.push_back(b);
    }
    const auto frame = zlframe::encodeFrame(reply, f.badCrc ? kSpoiltCrc : 0);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    send(opts, bytes, lineFree);
}

void Simulator::Impl::send(const SimOptions& opts, const std::vector<uint8_t>& bytes, Clock::time_point start)
{
    // With pacing, the reply's bytes follow the request's on the line from
    // `start` on, ten bits each at the line speed: each run of bytes is
    // written once its last byte would have arrived.
    const auto byteTime = std::chrono::nanoseconds(10'000'000'000LL / opts.speed);
    const size_t chunk = opts.pacing ? std::max<size_t>(1, opts.speed / 10 / 1000) : bytes.size();
    const auto begin = start;
    const auto giveUp = Clock::now() + std::chrono::seconds(2);

    size_t done = 0;
    while (done < bytes.size() && !stopping) {
        const size_t want = std::min(chunk, bytes.size() - done);
        if (opts.pacing)
            waitUntil(begin + byteTime * static_cast<int64_t>(done + want));
        const ssize_t n = ::write(master, bytes.data() + done, want);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        // Nobody is reading the port and its buffer is full: drop the reply
        // rather than hang.
        if (Clock::now() > giveUp)
            return;
        pollfd p{master, POLLOUT, 0};
        ::poll(&p, 1, 10);
    }
}

}  // namespace zlsim
