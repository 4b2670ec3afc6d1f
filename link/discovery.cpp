#include "discovery.h"

#include <algorithm>

#include "cp1251.h"

namespace zl {

namespace {

constexpr int32_t kLastSearchedPort = 19;

bool contains(const std::string& cp1251Text, const char* utf8)
{
    return cp1251Text.find(cp1251::fromUtf8(utf8)) != std::string::npos;
}

void note(std::vector<std::string>& problems, std::string line)
{
    if (std::find(problems.begin(), problems.end(), line) == problems.end())
        problems.push_back(std::move(line));
}

// Refusals the user can do something about; a port that is simply not
// there, or no serial port at all, is no news.
void noteRefusal(Discovery& d, int32_t port, zlframe::PortError e, int32_t speed)
{
    using zlframe::PortError;
    if (e == PortError::Permission || e == PortError::Busy)
        note(d.problems, portName(port) + ": " + LinkCore::portErrorText(e));
    else if (e == PortError::BadSpeed)
        note(d.problems, "Скорость обмена " + std::to_string(speed) + " не поддерживается");
}

bool tryPort(LinkCore& link, int32_t port, int32_t replyTimeoutMs, Discovery& d)
{
    // 0 is "no port stored"; other numbers out of range cannot be ports.
    if (port < 1 || port > 255)
        return false;
    if (link.PortAccessible(port) == 0) {
        noteRefusal(d, port, link.lastPortError(), link.ComSpeed);
        return false;
    }
    if (!link.PortOpen(port, link.ComSpeed)) {
        noteRefusal(d, port, link.lastPortError(), link.ComSpeed);
        return false;
    }
    std::string info;
    if (link.readText(Cmd::InfoRd, info, replyTimeoutMs) && contains(info, kControllerMark)) {
        d.info = std::move(info);
        return true;
    }
    link.ClosePort();
    return false;
}

}  // namespace

Discovery discover(LinkCore& link, int32_t firstPort, int32_t replyTimeoutMs)
{
    Discovery d;
    // Whatever was open before is given up: the search opens every port anew.
    link.ClosePort();
    // A stored port that did not answer is asked once more when the search
    // comes to its number.
    bool found = tryPort(link, firstPort, replyTimeoutMs, d);
    for (int32_t p = 1; p <= kLastSearchedPort && !found; ++p)
        found = tryPort(link, p, replyTimeoutMs, d);
    if (!found) {
        link.ClosePort();
        return d;
    }
    d.port = link.ActivePort;
    d.channels = contains(d.info, kTwoChannelMark) ? 2 : 1;
    return d;
}

}  // namespace zl
