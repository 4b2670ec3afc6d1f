// The receive call as it sees a port: a request goes out on a pseudo-
// terminal, then the input's bytes come back, with the right reply hidden
// among them where the input says. The reply is stored only up to the
// caller's capacity (ASan watches the buffer's end), and noise is never
// taken for a reply.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame_codec.h"
#include "zlframe.h"

namespace {

int g_master = -1;

void drain()
{
    uint8_t buf[512];
    while (::read(g_master, buf, sizeof buf) > 0) {}
}

// The request that went out, as the controller side reads it.
bool readRequest(zlframe::Frame& req)
{
    zlframe::FrameParser parser;
    uint8_t buf[512];
    for (int tries = 0; tries < 100; ++tries) {
        pollfd p{g_master, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(g_master, buf, sizeof buf);
        for (ssize_t i = 0; i < n; ++i)
            if (parser.push(buf[i], req))
                return true;
    }
    return false;
}

// An answer is waited for generously (the pty may deliver late); noise
// without one only briefly, since nothing will come.
int32_t expectTimeout(bool answered) { return answered ? 200 : 5; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (g_master < 0 || ::grantpt(g_master) != 0 || ::unlockpt(g_master) != 0)
        std::abort();
    const std::string slave = ::ptsname(g_master);
    ::open(slave.c_str(), O_RDWR | O_NOCTTY);  // kept open: no EIO between opens
    char dir[] = "/tmp/zl-fuzz-XXXXXX";
    if (!::mkdtemp(dir))
        std::abort();
    const std::string link = std::string(dir) + "/COM1";
    if (::symlink(slave.c_str(), link.c_str()) != 0)
        std::abort();
    ::setenv("ZL_PORTS_DIR", dir, 1);
    if (!OpenCOM("COM1", 115200))
        std::abort();
    // The name is needed only to open the port: nothing stays behind in
    // /tmp, however the run ends.
    ::unlink(link.c_str());
    ::rmdir(dir);
    return 0;
}

// Input: [capacity] [split] [with reply] [reply length] [reply data...] [noise...]
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint32_t capacity = data[0] % 64;
    const size_t split = data[1];
    const bool withReply = data[2] & 1;
    const size_t replyLen = std::min<size_t>(data[3], size - 4);
    const uint8_t* rest = data + 4;
    const std::vector<uint8_t> replyData(rest, rest + replyLen);
    const std::vector<uint8_t> noise(rest + replyLen, data + size);

    drain();
    const uint8_t req[1] = {0};
    if (!TxFrame(1, 6, 1, req))
        std::abort();
    zlframe::Frame sent;
    if (!readRequest(sent))
        std::abort();

    std::vector<uint8_t> wire(noise.begin(), noise.begin() + std::min(split, noise.size()));
    if (withReply) {
        zlframe::Frame reply{sent.addr, uint8_t(zlframe::kReplyBit | sent.seq()), sent.cmd, replyData};
        const auto bytes = zlframe::encodeFrame(reply);
        // A flag first, so noise cannot swallow the reply's opening flag.
        wire.push_back(zlframe::kFlag);
        wire.insert(wire.end(), bytes.begin(), bytes.end());
    }
    wire.insert(wire.end(), noise.begin() + std::min(split, noise.size()), noise.end());
    for (size_t off = 0; off < wire.size();) {
        const ssize_t n = ::write(g_master, wire.data() + off, wire.size() - off);
        if (n <= 0)
            break;
        off += size_t(n);
    }

    // What the call must take: the first frame of these bytes that answers
    // the request (noise can happen to hold one, with a good checksum).
    const zlframe::Frame* expect = nullptr;
    zlframe::FrameParser model;
    zlframe::Frame seen;
    for (uint8_t b : wire) {
        if (model.push(b, seen) && seen.isReply() && seen.seq() == sent.seq() && seen.addr == sent.addr &&
            seen.cmd == sent.cmd) {
            expect = &seen;
            break;
        }
    }

    // Exactly `capacity` bytes on the heap: a byte too many is an ASan report.
    std::vector<uint8_t> buf(capacity);
    uint8_t addr = 0, cmd = 0, len = 0xEE;
    const bool ok = RxFrame(expectTimeout(expect != nullptr), &addr, &cmd, &len, buf.data(), capacity) != 0;
    if (ok != (expect != nullptr))
        std::abort();
    if (ok) {
        // Only the answer is taken, and only as much as fits.
        if (addr != sent.addr || cmd != sent.cmd)
            std::abort();
        if (len != std::min<size_t>(expect->data.size(), capacity) ||
            (len && std::memcmp(buf.data(), expect->data.data(), len) != 0))
            std::abort();
    }
    return 0;
}
