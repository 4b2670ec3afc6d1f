// Another program on a port, as an ordinary user: started by root, it becomes
// `nobody` before it touches the frame library, since root passes the
// kernel's TIOCEXCL and permission checks.
//   port_user hold COMn    opens the port and says "held" (or "refused
//                          <error>"), then waits for a word on stdin: "close"
//                          closes the port and ends, "exit" ends with the port
//                          still open; killing it is the third way out
//   port_user probe COMn   AccessCOM, then OpenCOM and CloseCOM; says
//                          "access=<error> open=<error> text=<open's text>"
// Exit codes: 0 done, 1 refused, 2 bad arguments, 3 could not become nobody.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "zlframe.h"

namespace {

constexpr uid_t kNobody = 65534;

const char* errorName(zlframe::PortError e)
{
    using zlframe::PortError;
    switch (e) {
    case PortError::None: return "ok";
    case PortError::NoSuchPort: return "NoSuchPort";
    case PortError::NotATty: return "NotATty";
    case PortError::Permission: return "Permission";
    case PortError::Busy: return "Busy";
    case PortError::BadSpeed: return "BadSpeed";
    case PortError::Io: return "Io";
    }
    return "?";
}

bool becomeNobody()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        return false;
    // A changed user makes the process undumpable; on kernels that then
    // refuse ptrace, the sanitizer build's leak checker could not inspect it.
    ::prctl(PR_SET_DUMPABLE, 1);
    return ::getuid() == kNobody && ::geteuid() == kNobody;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string mode = argv[1];
    const char* port = argv[2];
    if (!becomeNobody())
        return 3;

    if (mode == "probe") {
        const bool access = AccessCOM(port) != 0;
        const zlframe::PortError accessError = zlframe::lastPortError();
        const bool open = OpenCOM(port, 115200) != 0;
        const zlframe::PortError openError = zlframe::lastPortError();
        CloseCOM();
        std::printf("access=%s open=%s text=%s\n", access ? "ok" : errorName(accessError),
                    open ? "ok" : errorName(openError), zlframe::portErrorText(openError));
        return 0;
    }
    if (mode != "hold")
        return 2;

    if (!OpenCOM(port, 115200)) {
        std::printf("refused %s\n", errorName(zlframe::lastPortError()));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    std::string word;
    while (std::getline(std::cin, word)) {
        if (word == "close") {
            CloseCOM();
            return 0;
        }
        if (word == "exit")
            return 0;
    }
    return 0;
}
