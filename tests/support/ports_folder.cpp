/*
 * Supports tests that drive simulated serial ports. TempDir makes a private temporary folder and
 * removes it; PortsFolder makes a ports folder in one and points ZL_PORTS_DIR at it for the
 * lifetime of the object. PortsFolder holds in-process simulators and external programs, the
 * latter tracked as SimProgram by pid, and startProgram waits until a program publishes its COM
 * link. Its destructor closes the COM line, ends the programs, then the simulators, and restores
 * ZL_PORTS_DIR.
 */
#include "ports_folder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zlframe.h"
#include "timeouts.h"

// Passed to posix_spawn, so programs inherit this environment, ZL_PORTS_DIR included.
extern char** environ;

namespace zltest {

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// How long a started zlsim may take to publish its port, and to end.
// Met at once when all goes well; a crowded run under ASan starts and ends
// programs slowly.
constexpr auto kPublishWait = std::chrono::milliseconds(kProgramWaitMs);
constexpr int kEndWaitMs = kProgramWaitMs;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Normal exit gives its code, death by a signal 128 plus its number (SIGKILL gives 137), anything
// else -1.
int exitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// A link to an existing terminal: a simulator has published the port.
bool published(const std::string& portPath)
{
    // lstat needs the path itself to be a link; stat follows it and needs a character device, so a
    // dangling link or one to a plain file does not count.
    struct stat st {};
    return ::lstat(portPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(portPath.c_str(), &st) == 0 &&
           S_ISCHR(st.st_mode);
}

}  // namespace

// ---- TempDir ---------------------------------------------------------------

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // A set, non-empty TMPDIR is used, else /tmp; mkdtemp fills in the Xs in place.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zltest-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        fail("mkdtemp " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code form never throws, so a failed removal is ignored.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// ---- SimProgram ------------------------------------------------------------

SimProgram::~SimProgram() { stop(); }

// wait(0) checks once without blocking.
bool SimProgram::running() { return !wait(0).has_value(); }

std::optional<int> SimProgram::wait(int timeoutMs)
{
    // A reaped pid cannot be waited for again, so the cached status answers every later call.
    if (status_)
        return status_;
    const auto until = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = exitCode(status);
            return status_;
        }
        // EINTR is retried; any other error is stored as -1 so callers do not loop forever.
        if (r < 0 && errno != EINTR) {
            status_ = -1;
            return status_;
        }
        if (SteadyClock::now() >= until)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

int SimProgram::stop()
{
    if (!status_) {
        ::kill(pid_, SIGTERM);
        // Each wait returns empty on timeout, so after SIGKILL it repeats until the program is
        // reaped.
        if (!wait(kEndWaitMs)) {
            ::kill(pid_, SIGKILL);
            while (!wait(kEndWaitMs)) {}
        }
    }
    return *status_;
}

std::string zlsimPath() { return ZLSIM_PATH; }

// ---- PortsFolder -----------------------------------------------------------

PortsFolder::PortsFolder() : ports_(dir_.file("ports"))
{
    if (::mkdir(ports_.c_str(), 0700) != 0)
        fail("mkdir " + ports_ + ": " + std::strerror(errno));
    // Kept so the destructor restores the earlier value or unsets it.
    if (const char* old = std::getenv("ZL_PORTS_DIR"))
        oldPortsDir_ = old;
    ::setenv("ZL_PORTS_DIR", ports_.c_str(), 1);
}

PortsFolder::~PortsFolder()
{
    // The program's end of the line first, so no simulator is stopped under
    // an open port.
    CloseCOM();
    // Each SimProgram stops its program when destroyed; programs go before the simulators.
    programs_.clear();
    sims_.clear();
    if (oldPortsDir_)
        ::setenv("ZL_PORTS_DIR", oldPortsDir_->c_str(), 1);
    else
        ::unsetenv("ZL_PORTS_DIR");
}

// E.g. COM 3 gives ports_/COM3.
std::string PortsFolder::portPath(int com) const { return ports_ + "/COM" + std::to_string(com); }

zlsim::Simulator& PortsFolder::addSim(int com, const std::function<void(zlsim::SimOptions&)>& tweak)
{
    zlsim::SimOptions o;
    o.portsDir = ports_;
    o.comNumber = com;
    // Runs after portsDir and comNumber are set, so it may change them too.
    if (tweak)
        tweak(o);
    auto sim = std::make_unique<zlsim::Simulator>(o);
    std::string err;
    if (!sim->start(&err))
        fail("simulator on COM" + std::to_string(com) + ": " + err);
    sims_.push_back(std::move(sim));
    return *sims_.back();
}

zlsim::Simulator& PortsFolder::sim(int com)
{
    // Searches newest first, so the last simulator added on a COM wins.
    for (auto it = sims_.rbegin(); it != sims_.rend(); ++it)
        if ((*it)->options().comNumber == com)
            return **it;
    fail("no simulator on COM" + std::to_string(com));
}

SimProgram& PortsFolder::spawnProgram(int com, const std::vector<std::string>& args,
                                      const std::string& program, const std::string& errorFile)
{
    std::vector<std::string> argv{program, "--ports-dir", ports_, "--com", std::to_string(com)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // Its greeting would only clutter the test's output; errors stay visible.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout goes to /dev/null; stderr stays inherited unless errorFile names a file, which is
    // truncated.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno.
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        fail("cannot start " + program + ": " + std::strerror(rc));
    // Added before startProgram waits, so a program that fails to publish is still stopped by the
    // destructor.
    programs_.push_back(std::make_unique<SimProgram>(pid, portPath(com)));
    return *programs_.back();
}

SimProgram& PortsFolder::startProgram(int com, const std::vector<std::string>& args,
                                      const std::string& program)
{
    // A link left from an earlier simulator must not pass for the new one.
    ::unlink(portPath(com).c_str());
    SimProgram& p = spawnProgram(com, args, program);
    const auto until = SteadyClock::now() + kPublishWait;
    // Polls every 10 ms until the link leads to a terminal; an early exit or the deadline throws.
    while (!published(p.portPath())) {
        if (const auto code = p.wait(0))
            fail(program + " ended with " + std::to_string(*code) + " before publishing COM" +
                 std::to_string(com));
        if (SteadyClock::now() > until)
            fail(program + " did not publish COM" + std::to_string(com));
        std::this_thread::sleep_for(10ms);
    }
    return p;
}

}  // namespace zltest
