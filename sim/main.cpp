// zlsim: the simulated controller on a pseudo-terminal, published as
// <ports-dir>/COMn, until SIGINT or SIGTERM. Faults and a request log from
// the command line reproduce a bad line by hand against the real programs.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "baud.h"
#include "codecs.h"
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
    "  --log FILE           write one line per request received, as it comes:\n"
    "                       time, address, command, data in hex, and what became\n"
    "                       of the reply; the file is started afresh\n"
    "  --help               this text\n"
    "\n"
    "Faults (every reply gets the faults given, unless --fault-skip or\n"
    "--fault-count limit them; several may be combined):\n"
    "  --silent             no reply at all\n"
    "  --late MS            reply MS milliseconds late (1..60000)\n"
    "  --bad-crc            spoil the reply's checksum\n"
    "  --noise N            N random bytes before the reply (1..4096)\n"
    "  --foreign-address    reply from the next address up\n"
    "  --wrong-length D     reply data D bytes longer (zeros added) or, with D < 0,\n"
    "                       shorter (-255..255, not 0)\n"
    "  --fault-skip N       answer the first N requests normally (default 0)\n"
    "  --fault-count N      then spoil N replies only and answer normally again\n"
    "                       (default 0: every reply)\n"
    "Requests for another address or with no answer count for neither.\n"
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

// The digits alone, with a minus sign where negative values are allowed.
bool parseNumber(const std::string& s, long long lo, long long hi, long long& out)
{
    zl::IntSyntax syntax = zl::kOptionInt;
    syntax.minus = lo < 0;
    const auto n = zl::parseInt(s, lo, hi, syntax);
    if (!n)
        return false;
    out = n.value;
    return true;
}

std::string supportedSpeeds()
{
    std::string out;
    for (const auto& r : zlframe::kBaudRates)
        out += (out.empty() ? "" : " ") + std::to_string(r.baud);
    return out;
}

std::string faultSummary(const zlsim::Faults& f)
{
    std::string out;
    auto add = [&out](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    if (f.silent)
        add("silent");
    if (f.delayMs > 0)
        add("late " + std::to_string(f.delayMs) + " ms");
    if (f.badCrc)
        add("bad CRC");
    if (f.noiseBytes > 0)
        add(std::to_string(f.noiseBytes) + " noise bytes");
    if (f.foreignAddress)
        add("foreign address");
    if (f.lengthDelta != 0)
        add("length " + std::string(f.lengthDelta > 0 ? "+" : "") + std::to_string(f.lengthDelta));
    if (f.skip > 0)
        out += "; after " + std::to_string(f.skip) + " normal replies";
    if (f.count > 0)
        out += "; for " + std::to_string(f.count) + " replies";
    return out;
}

int usageError(const std::string& text)
{
    std::fprintf(stderr, "zlsim: %s\n(zlsim --help lists the options)\n", text.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    zlsim::SimOptions opts;
    opts.portsDir = "./ports";
    opts.installation = "Котельная №1";
    zlsim::Faults faults;
    bool limited = false;  // --fault-skip or --fault-count given

    const std::set<std::string> flags = {"--pacing", "--silent", "--bad-crc",
                                         "--foreign-address"};
    const std::set<std::string> valued = {
        "--ports-dir", "--com",  "--address",    "--channels",     "--serial",
        "--installation", "--identity", "--speed", "--seed", "--archive-seed",
        "--guard",     "--log",  "--late",       "--noise",        "--wrong-length",
        "--fault-skip", "--fault-count"};

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::string value;
        bool inlineValue = false;
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            inlineValue = true;
        }
        if (flags.count(arg)) {
            if (inlineValue)
                return usageError("option " + arg + " takes no value");
            if (arg == "--pacing")
                opts.pacing = true;
            else if (arg == "--silent")
                faults.silent = true;
            else if (arg == "--bad-crc")
                faults.badCrc = true;
            else
                faults.foreignAddress = true;
            continue;
        }
        if (!valued.count(arg))
            return usageError(arg.rfind("--", 0) == 0 ? "unknown option " + arg
                                                       : "unexpected argument " + arg);
        if (!inlineValue) {
            if (i + 1 >= argc)
                return usageError("option " + arg + " needs a value");
            value = argv[++i];
        }

        long long n = 0;
        auto number = [&](long long lo, long long hi) {
            if (!parseNumber(value, lo, hi, n))
                throw std::string("bad value for " + arg + ": \"" + value +
                                  "\" (a whole number from " + std::to_string(lo) + " to " +
                                  std::to_string(hi) + ")");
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
                constexpr zl::IntSyntax kHexDigits{.leadingBlanks = false,
                                                   .trailingBlanks = false,
                                                   .plus = false,
                                                   .minus = false,
                                                   .digits = zl::IntSyntax::Hex};
                const auto n = zl::parseInt(value, 0, 0xFFFF, kHexDigits);
                const long g = value.size() == 4 && n ? long(n.value) : -1;
                if (g < 0)
                    throw std::string("bad value for --guard: " + value + " (four hex digits)");
                opts.addrGuard = {static_cast<uint8_t>(g >> 8), static_cast<uint8_t>(g & 0xFF)};
            }
            else if (arg == "--log") {
                if (value.empty())
                    throw std::string("empty file name for --log");
                opts.requestLog = value;
            }
            else if (arg == "--late")
                faults.delayMs = static_cast<int>(number(1, 60000));
            else if (arg == "--noise")
                faults.noiseBytes = static_cast<int>(number(1, 4096));
            else if (arg == "--wrong-length") {
                faults.lengthDelta = static_cast<int>(number(-255, 255));
                if (faults.lengthDelta == 0)
                    throw std::string("bad value for --wrong-length: 0 (a length change from "
                                      "-255 to 255, not 0)");
            }
            else if (arg == "--fault-skip") {
                faults.skip = static_cast<int>(number(0, 1000000000));
                limited = true;
            }
            else if (arg == "--fault-count") {
                faults.count = static_cast<int>(number(0, 1000000000));
                limited = true;
            }
        } catch (const std::string& e) {
            return usageError(e);
        }
    }
    if (opts.portsDir.empty())
        return usageError("empty ports folder");
    if (limited && !faults.any())
        return usageError("--fault-skip and --fault-count need a fault to limit");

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
    sim.setFaults(faults);
    std::string error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "zlsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("zlsim: COM%d -> %s at %d baud, address %d, channels %d\n", opts.comNumber,
                sim.slavePath().c_str(), static_cast<int>(opts.speed), opts.address,
                opts.channels);
    if (faults.any())
        std::printf("zlsim: faults: %s\n", faultSummary(faults).c_str());
    if (!opts.requestLog.empty())
        std::printf("zlsim: requests logged to %s\n", opts.requestLog.c_str());
    std::fflush(stdout);

    int sig = 0;
    while (sigwait(&sigs, &sig) != 0) {
    }
    sim.stop();
    return 0;
}
