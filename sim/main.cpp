// zlsim: the simulated controller on a pseudo-terminal, published as
// <ports-dir>/COMn, until SIGINT or SIGTERM.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "baud.h"
#include "simulator.h"

namespace {

const char kUsage[] =
    "usage: zlsim [options]\n"
    "  --ports-dir DIR      folder for the COMn link (default ./ports)\n"
    "  --com N              port number (default 1)\n"
    "  --address N          network address 1..127 (default 1)\n"
    "  --channels 1|2       channel count (default 2)\n"
    "  --serial N           serial number 0..65535 (default 1234)\n"
    "  --installation TEXT  installation text, UTF-8 (default \"Котельная №1\")\n"
    "  --identity TEXT      identity text, UTF-8 (default from the channel count)\n"
    "  --speed N            line speed in baud (default 115200)\n"
    "  --pacing             send replies at the wire speed\n"
    "  --seed N             seed of the live values (default 1)\n"
    "  --archive-seed N     seed of the archive's values (default 1)\n"
    "  --guard HHHH         guard code of the address write, two bytes in hex,\n"
    "                       first byte first (default A55A)\n"
    "  --help               this text\n"
    "\n"
    "Requests of the archive viewer:\n"
    "  4  address write: guard code (2 bytes) and the new address 1..127; answers 0\n"
    "     from the old address and then listens on the new one; a wrong guard or\n"
    "     address answers 1 and changes nothing\n"
    "  5  address read: one byte\n"
    "  8  serial number write: uint16 little-endian; answers 0\n"
    " 10  installation text write: a 32-byte field, the text up to its first zero\n"
    "     byte (or all 32 bytes); answers 0\n"
    " 30  archive block read: offset (uint32 little-endian) and size (1..255);\n"
    "     answers the bytes from the offset, cut at the end of the memory; a block\n"
    "     that starts at or past the end, or asks 0 bytes, gets no answer\n"
    " 29  archive erase (from tarmis) sets the channel's whole area to FF\n"
    "\n"
    "Archive memory (slots count from 0; the viewer's row is slot + 1):\n"
    "270336 bytes (0x42000), one equal area per channel; each\n"
    "area holds its data records (8444 for one channel, 4220 each for two) and\n"
    "then four settings records, all 32 bytes. Data records end in the marker\n"
    "33 12 00 00, settings records in 51. The newest record of each channel is\n"
    "stamped 15.01.24 09:00:00, older ones one archive period (60 s) apart.\n"
    "  channel 1: a ring that has wrapped; the newest record at slot 4135 (one\n"
    "    channel) or 2087 (two), the rest of its 4 KiB sector erased (88 slots of\n"
    "    FF), the oldest record right after them\n"
    "  channel 2: records from slot 0 to 2999, slots 3000..4219 erased\n"
    "  in every channel: slot 10 lacks its marker (FF FF FF FF), Tp2 is missing\n"
    "    (-3000) in slots 100..129, TDir in slot 200; a damaged marker\n"
    "    (33 12 00 01) at slot 8434 / 4210 (channel 1) or 1500 (channel 2)\n"
    "  settings records 1..4: the channel's coefficients (the first with mode 0)\n"
    "The seeds change the measured values only, never the layout or the stamps.\n";

bool parseNumber(const std::string& s, long long lo, long long hi, long long& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

std::string supportedSpeeds()
{
    std::string out;
    for (const auto& r : zlframe::kBaudRates)
        out += (out.empty() ? "" : " ") + std::to_string(r.baud);
    return out;
}

int usageError(const std::string& text)
{
    std::fprintf(stderr, "zlsim: %s\n%s", text.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    zlsim::SimOptions opts;
    opts.portsDir = "./ports";
    opts.installation = "Котельная №1";

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--pacing") {
            opts.pacing = true;
            continue;
        }
        std::string value;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return usageError("option " + arg + " needs a value");
        }

        long long n = 0;
        auto number = [&](long long lo, long long hi) {
            if (!parseNumber(value, lo, hi, n))
                throw std::string("bad value for " + arg + ": " + value);
            return n;
        };
        try {
            if (arg == "--ports-dir")
                opts.portsDir = value;
            else if (arg == "--com")
                opts.comNumber = static_cast<int>(number(1, 255));
            else if (arg == "--address")
                opts.address = static_cast<uint8_t>(number(1, 127));
            else if (arg == "--channels")
                opts.channels = static_cast<int>(number(1, 2));
            else if (arg == "--serial")
                opts.serial = static_cast<uint16_t>(number(0, 65535));
            else if (arg == "--installation")
                opts.installation = value;
            else if (arg == "--identity")
                opts.identity = value;
            else if (arg == "--speed") {
                opts.speed = static_cast<int32_t>(number(1, 4000000));
                if (!zlframe::isSupportedBaud(opts.speed))
                    throw std::string("unsupported speed " + value + " (supported: " +
                                      supportedSpeeds() + ")");
            }
            else if (arg == "--seed")
                opts.seed = static_cast<uint32_t>(number(0, 4294967295LL));
            else if (arg == "--archive-seed")
                opts.archiveSeed = static_cast<uint32_t>(number(0, 4294967295LL));
            else if (arg == "--guard") {
                const long g = value.size() == 4 && value.find_first_not_of(
                                   "0123456789abcdefABCDEF") == std::string::npos
                                   ? std::strtol(value.c_str(), nullptr, 16)
                                   : -1;
                if (g < 0)
                    throw std::string("bad value for --guard: " + value + " (four hex digits)");
                opts.addrGuard = {static_cast<uint8_t>(g >> 8), static_cast<uint8_t>(g & 0xFF)};
            }
            else
                return usageError("unknown option " + arg);
        } catch (const std::string& e) {
            return usageError(e);
        }
    }
    if (opts.portsDir.empty())
        return usageError("empty ports folder");

    // The signals are taken with sigwait on this thread; block them before
    // the worker starts so it inherits the mask.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    std::error_code ec;
    std::filesystem::create_directories(opts.portsDir, ec);
    if (ec) {
        std::fprintf(stderr, "zlsim: cannot create %s: %s\n", opts.portsDir.c_str(),
                     ec.message().c_str());
        return 1;
    }

    zlsim::Simulator sim(opts);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "zlsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("zlsim: COM%d -> %s at %d baud, address %d, channels %d\n", opts.comNumber,
                sim.slavePath().c_str(), static_cast<int>(opts.speed), opts.address,
                opts.channels);
    std::fflush(stdout);

    int sig = 0;
    while (sigwait(&sigs, &sig) != 0) {
    }
    sim.stop();
    return 0;
}
