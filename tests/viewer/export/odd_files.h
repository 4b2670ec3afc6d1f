#pragma once
// What may stand at a chosen path besides a regular file (devices, FIFOs,
// sockets, folders, links to them), for the tests of saves that must leave it
// as it is. Run as root, the tests get a device node of their own, so that a
// save that got through could never replace the system's /dev/null.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "writeerror.h"

namespace zltest {

namespace odd {

namespace fs = std::filesystem;

// The null device to save onto: the system's, or for root our own node in
// `folder` ("" when it cannot be made).
inline std::string nullDevice(const std::string& folder)
{
    if (::geteuid() != 0)
        return "/dev/null";
    const std::string node = folder + "/null";
    if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        return {};
    return node;
}

inline bool makeSocket(const std::string& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);  // the socket's name stays
    return ok;
}

struct Case {
    const char* name;
    // Makes the thing in `folder` (a node of our own in `nodes`) and gives
    // the path to save to; "" when it cannot be made here.
    std::function<std::string(const std::string& folder, const std::string& nodes)> make;
    std::string reason;  // why the save is refused
};

inline std::vector<Case> cases()
{
    const std::string device = zl::notRegularFileText(S_IFCHR);
    const std::string fifo = zl::notRegularFileText(S_IFIFO);
    const auto link = [](const std::string& to, const std::string& at) {
        if (to.empty())
            return std::string();
        fs::create_symlink(to, at);
        return at;
    };
    return {
        {"a link to the null device",
         [=](const std::string& folder, const std::string& nodes) {
             return link(nullDevice(nodes), folder + "/archive.txt");
         },
         device},
        {"the null device itself",
         [](const std::string&, const std::string& nodes) { return nullDevice(nodes); }, device},
        {"a FIFO",
         [](const std::string& folder, const std::string&) {
             const std::string at = folder + "/archive.txt";
             return ::mkfifo(at.c_str(), 0644) == 0 ? at : std::string();
         },
         fifo},
        {"a link to a FIFO",
         [=](const std::string& folder, const std::string& nodes) {
             const std::string fifo = nodes + "/fifo";
             if (::mkfifo(fifo.c_str(), 0644) != 0)
                 return std::string();
             return link(fifo, folder + "/archive.txt");
         },
         fifo},
        {"a socket",
         [](const std::string& folder, const std::string&) {
             const std::string at = folder + "/archive.txt";
             return makeSocket(at) ? at : std::string();
         },
         zl::notRegularFileText(S_IFSOCK)},
        {"a folder",
         [](const std::string& folder, const std::string&) {
             const std::string at = folder + "/archive.txt";
             fs::create_directory(at);
             return at;
         },
         zl::writeErrorText(EISDIR)},
        {"a link to a folder",
         [=](const std::string& folder, const std::string& nodes) {
             return link(nodes, folder + "/archive.txt");
         },
         zl::writeErrorText(EISDIR)},
        {"links in a circle",
         [=](const std::string& folder, const std::string&) {
             link("b.txt", folder + "/a.txt");
             return link("a.txt", folder + "/b.txt");
         },
         zl::writeErrorText(ELOOP)},
    };
}

// What stands at a path and around it: the entry itself, what it leads to,
// and every name in the folders given.
struct Snapshot {
    fs::file_type at;
    fs::file_type behind;
    std::set<std::string> names;
    bool operator==(const Snapshot&) const = default;
};

inline Snapshot snapshot(const std::string& path, const std::vector<std::string>& folders)
{
    Snapshot s;
    std::error_code ec;
    s.at = fs::symlink_status(path, ec).type();
    s.behind = fs::status(path, ec).type();
    for (const std::string& folder : folders)
        for (const auto& e : fs::directory_iterator(folder))
            s.names.insert(e.path().string());
    return s;
}

}  // namespace odd

}  // namespace zltest
