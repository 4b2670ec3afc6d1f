#pragma once
// A real office for the Calc tests and benchmark, all of its own: a virtual
// display (Xvfb), a home folder with a fresh profile and a pipe name, in a
// temporary folder. The office and the display end when this object goes,
// and die with the test program if it crashes. While it lives, this process
// runs with its HOME and DISPLAY, so an office the Calc module starts hands
// over to this one. Plain C++; failures to start throw std::runtime_error.
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ports_folder.h"

namespace zltest {

class OfficeProcess {
public:
    // Whether an office is installed where the Calc module looks for it.
    static bool installed();

    OfficeProcess();
    ~OfficeProcess();
    OfficeProcess(const OfficeProcess&) = delete;
    OfficeProcess& operator=(const OfficeProcess&) = delete;

    // Waits for the office to end by itself (after it was asked to quit).
    void waitForExit(int seconds);

    // The pipe files the office has sockets on (each named once), its
    // listeners among them.
    std::vector<std::string> pipeFiles() const;

    const std::string& pipeName() const { return pipe_; }
    const std::string& display() const { return display_; }
    const std::string& home() const { return home_; }

private:
    void startDisplay();
    pid_t spawnOffice();
    void startOffice();
    void stop();
    void setEnv(const char* name, const std::string& value);

    TempDir dir_;
    std::string home_;
    std::string pipe_;
    std::string display_;
    pid_t xvfb_ = -1;
    pid_t office_ = -1;
    std::map<std::string, std::optional<std::string>> savedEnv_;
};

}  // namespace zltest
