#include "office_inspector.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zltest {

namespace {

using Clock = std::chrono::steady_clock;

// Reading a full two-channel document takes a few seconds on a busy machine.
constexpr auto kAnswerTimeout = std::chrono::seconds(120);

std::string unescaped(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[++i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += s[i];
        }
    }
    return out;
}

}  // namespace

struct OfficeInspector::Impl {
    pid_t pid = -1;
    int to = -1;    // the helper's standard input
    int from = -1;  // its standard output
    std::string buffered;

    void send(const std::string& command)
    {
        const std::string line = command + "\n";
        if (::write(to, line.data(), line.size()) != ssize_t(line.size()))
            throw std::runtime_error("the office inspector is gone: " + command);
    }

    std::string line()
    {
        const auto deadline = Clock::now() + kAnswerTimeout;
        for (;;) {
            const size_t nl = buffered.find('\n');
            if (nl != std::string::npos) {
                std::string l = buffered.substr(0, nl);
                buffered.erase(0, nl + 1);
                return l;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                throw std::runtime_error("the office inspector did not answer");
            pollfd p{from, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue;
            char buf[65536];
            const ssize_t n = ::read(from, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("the office inspector ended");
            buffered.append(buf, size_t(n));
        }
    }

    // The lines up to "ok"; an "error" line throws.
    std::vector<std::string> answer()
    {
        std::vector<std::string> lines;
        for (;;) {
            std::string l = line();
            if (l == "ok" || l == "ready")
                return lines;
            if (l.starts_with("error "))
                throw std::runtime_error(unescaped(l.substr(6)));
            lines.push_back(std::move(l));
        }
    }

    void end()
    {
        if (to >= 0)
            ::close(to);  // the helper ends at the end of its input
        to = -1;
        if (from >= 0)
            ::close(from);
        from = -1;
        if (pid <= 0)
            return;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid = -1;
    }
};

OfficeInspector::OfficeInspector(const std::string& pipeName) : impl_(std::make_unique<Impl>())
{
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string program = ZL_OFFICE_INSPECT;
    std::string pipe = pipeName;
    char* argv[] = {program.data(), pipe.data(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    impl_->to = in[1];
    impl_->from = out[0];
    if (rc != 0) {
        impl_->end();
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    }
    impl_->pid = pid;
    try {
        impl_->answer();
    } catch (...) {
        impl_->end();
        throw;
    }
}

OfficeInspector::~OfficeInspector() { impl_->end(); }

void OfficeInspector::mark()
{
    impl_->send("mark");
    impl_->answer();
}

std::vector<CalcDocumentState> OfficeInspector::takeNew()
{
    impl_->send("take");
    std::vector<CalcDocumentState> states;
    std::map<std::pair<int, int>, std::string>* texts = nullptr;
    for (const std::string& l : impl_->answer()) {
        std::istringstream in(l);
        std::string kind;
        if (texts && std::isdigit(static_cast<unsigned char>(l[0]))) {
            int row = 0, col = 0;
            in >> row >> col;
            in.get();
            std::string text;
            std::getline(in, text);
            (*texts)[{row, col}] = unescaped(text);
            continue;
        }
        in >> kind;
        if (kind == "doc") {
            int visible = 0, modified = 0, stored = 0;
            in >> visible >> modified >> stored;
            CalcDocumentState state;
            state.visible = visible;
            state.modified = modified;
            state.stored = stored;
            states.push_back(std::move(state));
            texts = nullptr;
        } else if (kind == "sheet" && !states.empty()) {
            long others = 0;
            size_t count = 0;
            in >> others >> count;
            in.get();
            std::string name;
            std::getline(in, name);
            states.back().sheets.push_back(unescaped(name));
            states.back().nonTextCells.push_back(others);
            states.back().texts.emplace_back();
            texts = &states.back().texts.back();
        } else {
            throw std::runtime_error("the office inspector said: " + l);
        }
    }
    return states;
}

void OfficeInspector::terminateOffice()
{
    // An office that went down first is ended by its OfficeProcess all the same.
    try {
        impl_->send("terminate");
        impl_->answer();
    } catch (const std::runtime_error&) {
    }
}

}  // namespace zltest
