/*
 * Starts a private virtual display and an office on it, and tears both down again. The constructor
 * makes a home folder and a pipe name, starts Xvfb and reads the display number it reports, then
 * starts soffice.bin with its own environment and waits until the pipe file it listens on appears.
 * Once both run, this process's HOME, DISPLAY, plugin and marker variables are set to match; the
 * old values are kept in savedEnv_ and restored by the destructor after stop. stop ends the
 * office, removes its leftover pipe files, kills any other office process carrying this folder's
 * marker, then ends Xvfb.
 */
#include "office_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

// Read by environWith, which copies this process's environment for each child.
extern char** environ;

namespace zltest {

namespace {

using Clock = std::chrono::steady_clock;

// Folder of the office programs; installed and spawnOffice append the program names to it.
const std::string kProgram = ZL_OFFICE_PROGRAM;
// Marks every process of this office in its environment, so none is missed
// at the end (an office the Calc module starts only hands over, but if it
// did not, it would still be found).
const char* const kMarker = "ZL_TEST_OFFICE";
// The office asks to be started again after setting up a new profile.
constexpr int kRestartExit = 81;

// Returns the first executable called name in the PATH directories, tried in order, or an empty
// string when none is found; /usr/bin:/bin stands in when PATH is unset.
std::string findInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (access((dir + "/" + name).c_str(), X_OK) == 0)
            return dir + "/" + name;
    return {};
}

// Forks and execs; the child dies with this thread (PR_SET_PDEATHSIG), its
// output goes to log. Everything the child needs is made before the fork.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
            int keepFd = -1)
{
    // argv and envp point into the strings of args and env, so those must outlive execve; both end
    // in the null entry execve needs. They are built before fork so the child only makes system
    // calls.
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // Opened O_CLOEXEC, so exec drops this descriptor while the dup2 copies on 1 and 2 stay; if
    // open fails, the child keeps this process's output.
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Taken before fork: if this process died before prctl took effect, the child's parent id
    // differs and it exits at once.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        if (logFd >= 0) {
            dup2(logFd, 1);
            dup2(logFd, 2);
        }
        // Clearing FD_CLOEXEC lets this one descriptor survive exec; startDisplay passes the write
        // end of its pipe this way.
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Only the child needs the log; this process's copy is closed.
    if (logFd >= 0)
        close(logFd);
    return pid;
}

// Ends a child: SIGTERM, then SIGKILL when it lingers.
void endChild(pid_t& pid)
{
    // A pid of zero or less means there is no child to end; setting it to -1 at the end makes a
    // second call do nothing.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Polls every 20 ms for up to 10 s, then kills and waits without a limit, so the child is
    // always reaped.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid = -1;
}

// Copies the environment, dropping each entry whose name is a key of set, then appends set's
// entries, so each given name appears once. Example: HOME=/root in environ with set {HOME: /x}
// gives only HOME=/x.
std::vector<std::string> environWith(const std::map<std::string, std::string>& set)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!set.count(name))
            env.push_back(entry);
    }
    for (const auto& [name, value] : set)
        env.push_back(name + "=" + value);
    return env;
}

// A file that cannot be opened yields an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pipe files the office listens on: an office that is killed leaves
// them behind.
std::vector<std::string> pipeFilesOf(pid_t pid)
{
    // Gathers the inode numbers of the process's sockets from fd links of the form socket:[N]:
    // skipping 8 characters and dropping the closing bracket keeps N. target is zeroed and
    // readlink gets one byte less, so it stays terminated.
    std::vector<std::string> inodes;
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* dir = opendir(fdDir.c_str())) {
        while (dirent* e = readdir(dir)) {
            char target[64] = {};
            if (readlink((fdDir + "/" + e->d_name).c_str(), target, sizeof target - 1) > 0 &&
                std::strncmp(target, "socket:[", 8) == 0)
                inodes.push_back(std::string(target + 8, std::strlen(target + 8) - 1));
        }
        closedir(dir);
    }
    std::vector<std::string> files;
    // In /proc/net/unix the seventh field is the inode and the eighth the path; the header line
    // and unnamed sockets fail the prefix test, and a path already listed is skipped.
    std::istringstream table(readFile("/proc/net/unix"));
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string f[8];
        for (auto& x : f)
            fields >> x;
        if (f[7].starts_with("/tmp/OSL_PIPE_") &&
            std::find(inodes.begin(), inodes.end(), f[6]) != inodes.end() &&
            std::find(files.begin(), files.end(), f[7]) == files.end())
            files.push_back(f[7]);
    }
    return files;
}

}  // namespace

bool OfficeProcess::installed()
{
    return access((kProgram + "/soffice.bin").c_str(), X_OK) == 0 &&
           access((kProgram + "/soffice").c_str(), X_OK) == 0;
}

OfficeProcess::OfficeProcess()
{
    // The home folder lies inside the temporary folder, so it goes with it.
    home_ = dir_.file("home");
    mkdir(home_.c_str(), 0700);
    // Built from the process id and the clock, so parallel test programs and successive objects
    // get different names.
    pipe_ =
        "zltest" + std::to_string(getpid()) + "_" + std::to_string(Clock::now().time_since_epoch().count());
    // A partly built object gets no destructor, so stop ends whatever did start before the error
    // is passed on.
    try {
        startDisplay();
        startOffice();
    } catch (...) {
        stop();
        throw;
    }
    // The environment is changed only after both started, so a failed construction leaves it as it
    // was.
    setEnv("HOME", home_);
    setEnv("DISPLAY", display_);
    setEnv("SAL_USE_VCLPLUGIN", "gen");
    setEnv(kMarker, dir_.path());
}

OfficeProcess::~OfficeProcess()
{
    stop();
    for (const auto& [name, value] : savedEnv_) {
        // A saved nullopt means the variable was unset before, so it is removed again.
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

void OfficeProcess::setEnv(const char* name, const std::string& value)
{
    // Only the first call for a name records the old value, so later calls still restore the value
    // from before this object.
    if (!savedEnv_.count(name)) {
        const char* old = std::getenv(name);
        savedEnv_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv(name, value.c_str(), 1);
}

void OfficeProcess::startDisplay()
{
    const std::string xvfb = findInPath("Xvfb");
    if (xvfb.empty())
        throw std::runtime_error("Xvfb is not installed (scripts/install-deps.sh installs it)");
    // O_CLOEXEC keeps both ends out of other children; the write end reaches Xvfb only as keepFd.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Xvfb picks a free display and writes its number to the pipe.
    xvfb_ = spawn(
        {xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
        environWith({}), dir_.file("xvfb.log"), fds[1]);
    // With this copy closed, read returns 0 once Xvfb closes its end or dies, which ends the loop
    // below.
    close(fds[1]);
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // Reads in 100 ms polls for up to 20 s until a newline arrives; e.g. "1\n" gives the display
    // ":1".
    while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[16];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0)
                break;
            number.append(buf, size_t(n));
        }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not start: " + readFile(dir_.file("xvfb.log")));
    display_ = ":" + number.substr(0, number.find('\n'));
}

pid_t OfficeProcess::spawnOffice()
{
    // The office gets the marker in its environment, so stop can find it and any process it
    // starts.
    return spawn(
        {kProgram + "/soffice.bin", "--nologo", "--nodefault", "--norestore", "--nolockcheck",
         "--nocrashreport", "--accept=pipe,name=" + pipe_ + ";urp;"},
        environWith(
            {{"HOME", home_}, {"DISPLAY", display_}, {"SAL_USE_VCLPLUGIN", "gen"}, {kMarker, dir_.path()}}),
        dir_.file("office.log"));
}

void OfficeProcess::startOffice()
{
    // The pipe is there once the office accepts connections.
    const std::string socket = "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + pipe_;
    office_ = spawnOffice();
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    // Restarts on kRestartExit share the one 90 s deadline; any other end throws with the office
    // log.
    while (access(socket.c_str(), F_OK) != 0) {
        int status = 0;
        if (waitpid(office_, &status, WNOHANG) == office_) {
            office_ = -1;
            if (WIFEXITED(status) && WEXITSTATUS(status) == kRestartExit) {
                office_ = spawnOffice();
                continue;
            }
            throw std::runtime_error("the office ended at start: " + readFile(dir_.file("office.log")));
        }
        if (Clock::now() > deadline)
            throw std::runtime_error("the office did not open its pipe");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::vector<std::string> OfficeProcess::pipeFiles() const
{
    // Empty when no office runs.
    return office_ > 0 ? pipeFilesOf(office_) : std::vector<std::string>{};
}

void OfficeProcess::waitForExit(int seconds)
{
    // Returns at the deadline even if the office still runs; office_ then stays set, so stop still
    // ends it.
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (office_ > 0 && Clock::now() < deadline) {
        if (waitpid(office_, &status, WNOHANG) == office_)
            office_ = -1;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void OfficeProcess::stop()
{
    // Read before endChild, since the fd links go once the office is reaped.
    const std::vector<std::string> pipes = office_ > 0 ? pipeFilesOf(office_) : std::vector<std::string>{};
    endChild(office_);
    for (const auto& file : pipes)
        unlink(file.c_str());
    // Any other office process of this home folder, by its id.
    const std::string marker = std::string(kMarker) + "=" + dir_.path();
    if (DIR* proc = opendir("/proc")) {
        while (dirent* e = readdir(proc)) {
            // Names that are not numbers give 0 and are skipped, as is this process.
            const pid_t pid = pid_t(std::atoi(e->d_name));
            if (pid <= 0 || pid == getpid())
                continue;
            const std::string base = "/proc/" + std::string(e->d_name);
            const std::string comm = readFile(base + "/comm");
            // comm holds the command name with a trailing newline.
            if (comm != "soffice.bin\n" && comm != "oosplash\n")
                continue;
            const std::string env = readFile(base + "/environ");
            // environ entries are separated by NUL bytes; requiring a NUL or the end of the data
            // after the marker keeps a longer path with the same start from matching.
            if (env.find(marker + '\0') != std::string::npos || env.ends_with(marker))
                kill(pid, SIGKILL);
        }
        closedir(proc);
    }
    // Xvfb ends last, after the offices that draw on its display.
    endChild(xvfb_);
    // Removes the expected listener file even when the office never started or was already gone.
    unlink(("/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + pipe_).c_str());
}

}  // namespace zltest
