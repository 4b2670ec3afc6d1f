#pragma once
// A test's own COM ports: a temporary folder made the only place COMn
// resolves to (ZL_PORTS_DIR), with simulated controllers on its ports, in
// this process or as the zlsim program. All of it goes when the folder does.
// Plain C++, so benchmarks and any test framework can use it; failures to
// set up throw std::runtime_error.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simulator.h"

namespace zltest {

// A temporary folder under $TMPDIR (or /tmp), removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The zlsim program, started by PortsFolder::startProgram. Ended (SIGTERM,
// then SIGKILL if it lingers) when this object goes.
class SimProgram {
public:
    SimProgram(pid_t pid, std::string portPath) : pid_(pid), portPath_(std::move(portPath)) {}
    ~SimProgram();
    SimProgram(const SimProgram&) = delete;
    SimProgram& operator=(const SimProgram&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& portPath() const { return portPath_; }
    bool running();
    // Asks it to end (unless it has) and waits: its exit code, or 128 + the
    // signal that ended it.
    int stop();
    // Waits up to timeoutMs for it to end by itself; nullopt if it did not.
    std::optional<int> wait(int timeoutMs);

private:
    pid_t pid_;
    std::string portPath_;
    std::optional<int> status_;
};

// The zlsim program of this build.
std::string zlsimPath();

class PortsFolder {
public:
    PortsFolder();   // sets ZL_PORTS_DIR
    ~PortsFolder();  // closes the frame library's port, ends every simulator,
                     // restores ZL_PORTS_DIR and removes the folder
    PortsFolder(const PortsFolder&) = delete;
    PortsFolder& operator=(const PortsFolder&) = delete;

    // The ports folder; COMn is path()/COMn.
    const std::string& path() const { return ports_; }
    std::string portPath(int com) const;
    // A file beside the ports folder (INI files and the like).
    std::string file(const std::string& name) const { return dir_.file(name); }

    // A simulated controller on COM<com>, running in this process; `tweak`
    // adjusts its options (another identity makes it another device).
    zlsim::Simulator& addSim(int com, const std::function<void(zlsim::SimOptions&)>& tweak = {});
    // The simulator added last on COM<com>.
    zlsim::Simulator& sim(int com);
    // The zlsim program (or `program`) on COM<com> with --ports-dir and
    // --com set and `args` after them; returns once COM<com> is published.
    SimProgram& startProgram(int com, const std::vector<std::string>& args = {},
                             const std::string& program = zlsimPath());
    // Starts a program without waiting for its port: for programs that are
    // expected to refuse their arguments. Its stderr goes to `errorFile`
    // when one is given.
    SimProgram& spawnProgram(int com, const std::vector<std::string>& args = {},
                             const std::string& program = zlsimPath(), const std::string& errorFile = {});

private:
    TempDir dir_;
    std::string ports_;
    std::optional<std::string> oldPortsDir_;
    std::vector<std::unique_ptr<zlsim::Simulator>> sims_;
    std::vector<std::unique_ptr<SimProgram>> programs_;
};

}  // namespace zltest
