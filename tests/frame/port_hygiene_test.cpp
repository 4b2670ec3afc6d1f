// Ports between programs, seen by an ordinary user: a port another program
// holds is refused as busy; once that program closes the port, ends without
// closing it, or is killed, the port opens again at once; a port the user may
// not open is a permission problem. Root passes the kernel's TIOCEXCL and
// permission checks, so the programs here run as `nobody` (port_user).
#include "pty_peer.h"
#include "timeouts.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using SteadyClock = std::chrono::steady_clock;

struct OwnPty : Pty {
    ~OwnPty() { closeAll(); }
};

const std::string kFree = "access=ok open=ok text=";
const std::string kBusy = "access=Busy open=Busy text=Порт занят другой программой";
const std::string kNoRights =
    "access=Permission open=Permission text=Нет прав доступа к порту (группа dialout)";

// port_user, started with pipes to its stdin and stdout.
class PortUser {
public:
    PortUser(const std::string& mode, const std::string& port)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::string path = PORT_USER_PATH;
        std::vector<std::string> args{path, mode, port};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
        if (rc != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start port_user: " + std::string(std::strerror(rc)));
        }
    }

    ~PortUser()
    {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        ::close(in_);
        ::close(out_);
    }

    // Its next line, or "" when it ends or stays silent for timeoutMs.
    std::string readLine(int timeoutMs = zltest::kProgramWaitMs)
    {
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return "";
            char buf[256];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0)
                return "";
            buffer_.append(buf, static_cast<size_t>(n));
        }
    }

    void say(const std::string& word)
    {
        const std::string line = word + "\n";
        ASSERT_EQ(::write(in_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }

    void kill() { ::kill(pid_, SIGKILL); }

    // Exit code, or 128 + the signal that ended it.
    int wait()
    {
        if (!status_) {
            int st = 0;
            while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {}
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        return *status_;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::optional<int> status_;
};

// What `nobody` hears when probing and opening the port.
std::string probe(const std::string& port)
{
    PortUser p("probe", port);
    const std::string line = p.readLine();
    EXPECT_EQ(p.wait(), 0) << "3: could not become nobody";
    return line;
}

// The terminal's exclusive flag is set or someone holds its lock.
bool taken(const std::string& tty)
{
    const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    int flag = 0;
    const bool taken = ::ioctl(fd, TIOCGEXCL, &flag) != 0 || flag != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return taken;
}

std::string linkTarget(const std::string& path)
{
    char buf[256];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Every folder from the root down to `path` lets others through.
bool reachableByAll(const std::string& path)
{
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        struct stat st {};
        if (::stat(path.substr(0, end).c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (end == std::string::npos)
            return true;
    }
}

class PortHygiene : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "running the other programs as nobody needs root";
    }

    // A ports folder `nobody` can look into, its COM3 on a bare pseudo-
    // terminal (the test keeps its slave end open, as the simulator does) or
    // on the zlsim program. Returns the terminal's device.
    std::string publish(zltest::PortsFolder& ports, OwnPty& pty, bool onSimulator, mode_t mode)
    {
        const std::string dir = ports.path();
        ::chmod(dir.substr(0, dir.rfind('/')).c_str(), 0755);
        ::chmod(dir.c_str(), 0755);
        if (!reachableByAll(dir))
            return "";
        std::string tty;
        if (onSimulator) {
            tty = linkTarget(ports.startProgram(3).portPath());
        } else {
            EXPECT_TRUE(pty.open());
            tty = pty.slavePath;
            EXPECT_EQ(::symlink(tty.c_str(), ports.portPath(3).c_str()), 0);
        }
        EXPECT_EQ(::chmod(tty.c_str(), mode), 0) << tty;
        return tty;
    }
};

}  // namespace

TEST_F(PortHygiene, AHeldPortIsBusyAndFreeAgainAtOnceHoweverItsProgramEnds)
{
    enum class End { Close, Exit, Kill };
    struct Case {
        const char* what;
        bool onSimulator;
        End end;
    };
    const Case cases[] = {
        {"closed by its program, bare terminal", false, End::Close},
        {"its program ends without closing it, bare terminal", false, End::Exit},
        {"closed by its program, simulator", true, End::Close},
        {"its program ends without closing it, simulator", true, End::Exit},
        {"its program is killed, simulator", true, End::Kill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zltest::PortsFolder ports;
        OwnPty pty;
        const std::string tty = publish(ports, pty, c.onSimulator, 0666);
        if (tty.empty())
            GTEST_SKIP() << "nobody cannot reach " << ports.path();

        PortUser holder("hold", "COM3");
        ASSERT_EQ(holder.readLine(), "held");
        EXPECT_EQ(probe("COM3"), kBusy);
        // Root gets past the kernel's flag, not past the lock.
        EXPECT_EQ(AccessCOM("COM3"), 0);
        EXPECT_EQ(zlframe::lastPortError(), zlframe::PortError::Busy);
        EXPECT_EQ(OpenCOM("COM3", 115200), 0);
        EXPECT_EQ(zlframe::lastPortError(), zlframe::PortError::Busy);

        switch (c.end) {
        case End::Close:
            holder.say("close");
            EXPECT_EQ(holder.wait(), 0);
            break;
        case End::Exit:
            holder.say("exit");
            EXPECT_EQ(holder.wait(), 0);
            break;
        case End::Kill:
            holder.kill();
            EXPECT_EQ(holder.wait(), 128 + SIGKILL);
            // The kernel keeps the killed program's flag; the simulator
            // lifts it when it hears of the close, which takes a moment but
            // never a time-out.
            const auto until = SteadyClock::now() + std::chrono::milliseconds(zltest::kProgramWaitMs);
            while (taken(tty) && SteadyClock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_FALSE(taken(tty)) << "the simulator left the killed program's flag";
            break;
        }
        EXPECT_EQ(probe("COM3"), kFree);
        EXPECT_EQ(AccessCOM("COM3"), 1);
    }
}

TEST_F(PortHygiene, APortTheUserMayNotOpenIsAPermissionProblem)
{
    struct Case {
        const char* what;
        bool onSimulator;
        mode_t mode;
    };
    const Case cases[] = {
        {"root's own terminal", false, 0600},
        {"the simulator's terminal, group tty", true, 0620},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zltest::PortsFolder ports;
        OwnPty pty;
        const std::string tty = publish(ports, pty, c.onSimulator, c.mode);
        if (tty.empty())
            GTEST_SKIP() << "nobody cannot reach " << ports.path();
        EXPECT_EQ(probe("COM3"), kNoRights);
        // Still free for those who may.
        EXPECT_EQ(AccessCOM("COM3"), 1);
    }
}
