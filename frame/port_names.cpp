#include "port_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zlframe {

namespace {

std::mutex g_dirsMutex;
std::string g_devDir;     // empty: /dev
std::string g_sysTtyDir;  // empty: /sys/class/tty

// Number after `prefix` when the rest of `name` is all digits, else -1.
long suffixNumber(const char* name, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (std::strncmp(name, prefix, n) != 0)
        return -1;
    const char* p = name + n;
    if (*p == '\0' || std::strlen(p) > 6)
        return -1;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9')
            return -1;
    return std::strtol(p, nullptr, 10);
}

enum class UartKind { Real, Phantom, Unknown };

// Phantom ttyS entries (no UART behind them) report type PORT_UNKNOWN. The
// kernel shows the type in sysfs, readable without the dialout group; the
// ioctl is the fallback where sysfs has no entry.
UartKind uartKind(const std::string& devPath, const std::string& sysTtyDir, const std::string& name)
{
    std::ifstream typeFile(sysTtyDir + "/" + name + "/type");
    int type = -1;
    if (typeFile >> type)
        return type == PORT_UNKNOWN ? UartKind::Phantom : UartKind::Real;

    const int fd = ::open(devPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return UartKind::Unknown;
    serial_struct ss{};
    UartKind kind = UartKind::Unknown;
    if (::ioctl(fd, TIOCGSERIAL, &ss) == 0)
        kind = ss.type == PORT_UNKNOWN ? UartKind::Phantom : UartKind::Real;
    ::close(fd);
    return kind;
}

}  // namespace

int portNumber(const char* name)
{
    if (name == nullptr || std::strncmp(name, "COM", 3) != 0)
        return 0;
    const char* p = name + 3;
    if (*p < '1' || *p > '9')
        return 0;
    int n = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        n = n * 10 + (*p - '0');
        if (n > kMaxPortNumber)
            return 0;
    }
    return n;
}

std::vector<std::string> enumerateSerialDevices(const std::string& devDir, const std::string& sysTtyDir)
{
    static const char* const kGroups[] = {"ttyUSB", "ttyACM", "ttyS"};
    std::vector<std::pair<long, std::string>> found[3];

    if (DIR* dir = ::opendir(devDir.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            for (int g = 0; g < 3; ++g) {
                const long n = suffixNumber(e->d_name, kGroups[g]);
                if (n >= 0) {
                    found[g].emplace_back(n, e->d_name);
                    break;
                }
            }
        }
        ::closedir(dir);
    }

    std::vector<std::string> out;
    for (int g = 0; g < 3; ++g) {
        std::sort(found[g].begin(), found[g].end());
        for (const auto& [n, name] : found[g]) {
            const std::string path = devDir + "/" + name;
            struct stat st {};
            if (::stat(path.c_str(), &st) != 0)
                continue;  // dangling link or gone meanwhile
            // A ttyS whose type we cannot read stays in the list: the user
            // then hears why it does not open instead of losing a port.
            if (g == 2 && uartKind(path, sysTtyDir, name) == UartKind::Phantom)
                continue;
            out.push_back(path);
        }
    }
    return out;
}

void setDeviceDirsForTesting(const std::string& devDir, const std::string& sysTtyDir)
{
    std::lock_guard lock(g_dirsMutex);
    g_devDir = devDir;
    g_sysTtyDir = sysTtyDir;
}

std::vector<PortEntry> listPorts()
{
    std::vector<PortEntry> out;
    const char* portsDir = std::getenv("ZL_PORTS_DIR");
    if (portsDir != nullptr && *portsDir != '\0') {
        if (DIR* dir = ::opendir(portsDir)) {
            while (const dirent* e = ::readdir(dir)) {
                const int n = portNumber(e->d_name);
                if (n > 0)
                    out.push_back({n, std::string(portsDir) + "/" + e->d_name});
            }
            ::closedir(dir);
        }
        std::sort(out.begin(), out.end(),
                  [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; });
        return out;
    }

    std::string devDir, sysTtyDir;
    {
        std::lock_guard lock(g_dirsMutex);
        devDir = g_devDir.empty() ? "/dev" : g_devDir;
        sysTtyDir = g_sysTtyDir.empty() ? "/sys/class/tty" : g_sysTtyDir;
    }
    const auto devices = enumerateSerialDevices(devDir, sysTtyDir);
    for (size_t i = 0; i < devices.size() && i < static_cast<size_t>(kMaxPortNumber); ++i)
        out.push_back({static_cast<int>(i) + 1, devices[i]});
    return out;
}

std::optional<std::string> resolvePort(const char* name)
{
    const int n = portNumber(name);
    if (n == 0)
        return std::nullopt;
    const char* portsDir = std::getenv("ZL_PORTS_DIR");
    if (portsDir != nullptr && *portsDir != '\0')
        return std::string(portsDir) + "/COM" + std::to_string(n);
    for (const PortEntry& e : listPorts())
        if (e.number == n)
            return e.path;
    return std::nullopt;
}

}  // namespace zlframe
