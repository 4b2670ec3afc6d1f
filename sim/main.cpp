// zlsim: the simulated controller on a pseudo-terminal, published as
// <ports-dir>/COMn, until SIGINT or SIGTERM. Faults and a request log from
// the command line reproduce a bad line by hand against the real programs.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "baud.h"
#include "codecs.h"
#include "simulator.h"

namespace {

// Text of --help before and after the options, which come from the table
// below.
const char kUsageHead[] = "usage: zlsim [options]\n";
const char kUsageTail[] =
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

// Joins the baud values of zlframe::kBaudRates in table order with single spaces, no leading or
// trailing blank; only the --speed error message uses it.
std::string supportedSpeeds()
{
    std::string out;
    for (const auto& r : zlframe::kBaudRates)
        out += (out.empty() ? "" : " ") + std::to_string(r.baud);
    return out;
}

// The fault kinds are joined with ", " and the limits are then appended after "; ", so --silent
// --fault-skip 3 --fault-count 2 reads "silent; after 3 normal replies; for 2 replies". main
// prints it only when faults.any() holds.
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
    if (f.command >= 0)
        out += "; replies to command " + std::to_string(f.command) + " only";
    if (f.count > 0)
        out += "; for " + std::to_string(f.count) + " replies";
    return out;
}

// Prints the refusal and returns exit status 2, which keeps bad command lines apart from status 1
// (folder or port failures) and 0 (help or a normal stop).
int usageError(const std::string& text)
{
    std::fprintf(stderr, "zlsim: %s\n(zlsim --help lists the options)\n", text.c_str());
    return 2;
}

// What the command line sets.
struct Settings {
    zlsim::SimOptions opts;
    zlsim::Faults faults;
    // Checked once parsing ends, so that a skip or count given without any fault is refused rather
    // than silently doing nothing.
    bool limited = false;  // --fault-skip or --fault-count given
};

// A refused value; the text follows "zlsim: ".
struct UsageError {
    std::string text;
};

// An option's value as given, with the option's name for the messages.
struct Value {
    std::string option;
    std::string text;

    // A whole number in lo..hi: the digits alone, '-' only where lo < 0.
    long long number(long long lo, long long hi) const
    {
        // The range decides whether a sign may appear at all, so "--com -1" fails on syntax while
        // "--wrong-length -3" is accepted. The UsageError thrown here is caught in main's loop and
        // becomes exit status 2.
        zl::IntSyntax syntax = zl::kOptionInt;
        syntax.minus = lo < 0;
        if (const auto n = zl::parseInt(text, lo, hi, syntax))
            return n.value;
        throw UsageError{"bad value for " + option + ": \"" + text + "\" (a whole number from " +
                         std::to_string(lo) + " to " + std::to_string(hi) + ")"};
    }
};

// One row per option drives both the parsing and --help. `arg` names the
// value in the help (nullptr: a flag); `help` may go on over more lines
// after '\n'; `section` is help text printed before the row.
struct Option {
    const char* name;
    const char* arg;
    const char* help;
    void (*apply)(Settings&, const Value&);  // nullptr: --help
    const char* section = nullptr;
};

// Row order is both the --help order and the search order of findOption. The section text on
// --silent opens the fault part of the help, and kUsageTail's first line continues it after the
// last row.
const Option kOptions[] = {
    {"--ports-dir", "DIR", "folder for the COMn link (default ./ports)",
     [](Settings& s, const Value& v) { s.opts.portsDir = v.text; }},
    {"--com", "N", "port number (default 1)",
     [](Settings& s, const Value& v) { s.opts.comNumber = static_cast<int>(v.number(1, 255)); }},
    {"--address", "N", "network address 1..127 (default 1)",
     [](Settings& s, const Value& v) { s.opts.address = static_cast<uint8_t>(v.number(1, 127)); }},
    {"--channels", "1|2", "channel count (default 2)",
     [](Settings& s, const Value& v) { s.opts.channels = static_cast<int>(v.number(1, 2)); }},
    {"--serial", "N", "serial number 0..65535 (default 1234)",
     [](Settings& s, const Value& v) { s.opts.serial = static_cast<uint16_t>(v.number(0, 65535)); }},
    {"--installation", "TEXT", "installation text, UTF-8 (default \"Котельная №1\")",
     [](Settings& s, const Value& v) { s.opts.installation = v.text; }},
    {"--identity", "TEXT", "identity text, UTF-8 (default from the channel count)",
     [](Settings& s, const Value& v) { s.opts.identity = v.text; }},
    {"--speed", "N", "line speed in baud (default 115200)",
     [](Settings& s, const Value& v) {
         // The range only keeps the number within int32_t; isSupportedBaud decides which speeds
         // are allowed.
         s.opts.speed = static_cast<int32_t>(v.number(1, 4000000));
         if (!zlframe::isSupportedBaud(s.opts.speed))
             throw UsageError{"unsupported speed " + v.text + " (supported: " + supportedSpeeds() + ")"};
     }},
    {"--pacing", nullptr, "send replies at the wire speed",
     [](Settings& s, const Value&) { s.opts.pacing = true; }},
    {"--seed", "N", "seed of the live values (default 1)",
     [](Settings& s, const Value& v) { s.opts.seed = static_cast<uint32_t>(v.number(0, UINT32_MAX)); }},
    {"--archive-seed", "N", "seed of the archive's values (default 1)",
     [](Settings& s, const Value& v) {
         s.opts.archiveSeed = static_cast<uint32_t>(v.number(0, UINT32_MAX));
     }},
    {"--guard", "HHHH",
     "guard code of the address write, two bytes in hex,\n"
     "first byte first (default A55A)",
     [](Settings& s, const Value& v) {
         // No blanks or signs are allowed, and the length check below also rejects shorter inputs
         // that still parse, such as "5A". "A55A" gives 0xA55A, which is split into {0xA5, 0x5A}:
         // the high byte is the first byte.
         constexpr zl::IntSyntax kHexDigits{.leadingBlanks = false,
                                            .trailingBlanks = false,
                                            .plus = false,
                                            .minus = false,
                                            .digits = zl::IntSyntax::Hex};
         const auto g = zl::parseInt(v.text, 0, 0xFFFF, kHexDigits);
         if (v.text.size() != 4 || !g)
             throw UsageError{"bad value for --guard: " + v.text + " (four hex digits)"};
         s.opts.addrGuard = {static_cast<uint8_t>(g.value >> 8), static_cast<uint8_t>(g.value & 0xFF)};
     }},
    {"--log", "FILE",
     "write one line per request received, as it comes:\n"
     "time, address, command, data in hex, and what became\n"
     "of the reply; the file is started afresh",
     [](Settings& s, const Value& v) {
         // Only "--log=" can reach this with an empty name; a separate argument is taken as it
         // stands.
         if (v.text.empty())
             throw UsageError{"empty file name for --log"};
         s.opts.requestLog = v.text;
     }},
    {"--help", nullptr, "this text", nullptr},

    {"--silent", nullptr, "no reply at all", [](Settings& s, const Value&) { s.faults.silent = true; },
     "\n"
     "Faults (every reply gets the faults given, unless --fault-skip or\n"
     "--fault-count limit them; several may be combined):\n"},
    {"--late", "MS", "reply MS milliseconds late (1..60000)",
     [](Settings& s, const Value& v) { s.faults.delayMs = static_cast<int>(v.number(1, 60000)); }},
    {"--bad-crc", nullptr, "spoil the reply's checksum",
     [](Settings& s, const Value&) { s.faults.badCrc = true; }},
    {"--noise", "N", "N random bytes before the reply (1..4096)",
     [](Settings& s, const Value& v) { s.faults.noiseBytes = static_cast<int>(v.number(1, 4096)); }},
    {"--foreign-address", nullptr, "reply from the next address up",
     [](Settings& s, const Value&) { s.faults.foreignAddress = true; }},
    {"--wrong-length", "D",
     "reply data D bytes longer (zeros added) or, with D < 0,\n"
     "shorter (-255..255, not 0)",
     [](Settings& s, const Value& v) {
         // Zero passes the range but would change nothing, so it is refused as a separate case.
         s.faults.lengthDelta = static_cast<int>(v.number(-255, 255));
         if (s.faults.lengthDelta == 0)
             throw UsageError{"bad value for --wrong-length: 0 (a length change from -255 to 255, not 0)"};
     }},
    {"--fault-command", "N",
     "spoil only replies to command N (0..255); the\n"
     "skip and the count then count those replies only",
     [](Settings& s, const Value& v) {
         // Any value here makes the field non-negative, which faultSummary and main treat as
         // "limited to one command"; main refuses it later if no fault is given.
         s.faults.command = static_cast<int>(v.number(0, 255));
     }},
    {"--fault-skip", "N", "answer the first N requests normally (default 0)",
     [](Settings& s, const Value& v) {
         s.faults.skip = static_cast<int>(v.number(0, 1000000000));
         s.limited = true;
     }},
    {"--fault-count", "N",
     "then spoil N replies only and answer normally again\n"
     "(default 0: every reply)",
     [](Settings& s, const Value& v) {
         s.faults.count = static_cast<int>(v.number(0, 1000000000));
         s.limited = true;
     }},
};

// Each row is "  name arg", padded with blanks to kHelpColumn, or to two blanks past its end if it
// is longer. After every '\n' in the help, the next line is indented to the same column. For
// example, "  --ports-dir DIR" is 17 characters and gets 6 blanks, so its help starts at column
// 23.
std::string usage()
{
    constexpr size_t kHelpColumn = 23;  // where every help text starts
    std::string out = kUsageHead;
    for (const Option& o : kOptions) {
        if (o.section)
            out += o.section;
        std::string line = std::string("  ") + o.name + (o.arg ? std::string(" ") + o.arg : "");
        line.resize(std::max(line.size() + 2, kHelpColumn), ' ');
        for (const char* h = o.help; *h; ++h) {
            line += *h;
            if (*h == '\n')
                line.append(kHelpColumn, ' ');
        }
        out += line + "\n";
    }
    return out + kUsageTail;
}

// Matches whole names only, so abbreviations are unknown; an inline "=value" is cut off before the
// lookup.
const Option* findOption(const std::string& name)
{
    for (const Option& o : kOptions)
        if (name == o.name)
            return &o;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    settings.opts.portsDir = "./ports";
    settings.opts.installation = "Котельная №1";

    // Arguments are handled strictly left to right, so the first bad one ends the run, and a value
    // given twice keeps the last one.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h")
            arg = "--help";
        Value value;
        bool inlineValue = false;
        // Only arguments starting with "--" are split, and only at the first '=', so
        // "--installation=a=b" gets the value "a=b". A plain word containing '=' stays whole and
        // is reported as an unexpected argument.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value.text = arg.substr(eq + 1);
            arg.resize(eq);
            inlineValue = true;
        }
        const Option* option = findOption(arg);
        if (!option)
            return usageError(arg.rfind("--", 0) == 0 ? "unknown option " + arg
                                                      : "unexpected argument " + arg);
        // A flag written with "=" is refused even when the value is empty, as in "--pacing=".
        if (!option->arg && inlineValue)
            return usageError("option " + arg + " takes no value");
        // --help acts as soon as it is reached: options before it have already been checked, and
        // options after it are never looked at.
        if (!option->apply) {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        // The next argument is taken as the value even if it starts with "--", so "--log --pacing"
        // logs to a file named "--pacing".
        if (option->arg && !inlineValue) {
            if (i + 1 >= argc)
                return usageError("option " + arg + " needs a value");
            value.text = argv[++i];
        }
        // The name is stored without any inline "=value", so error messages quote the option as it
        // appears in the help.
        value.option = arg;
        try {
            option->apply(settings, value);
        } catch (const UsageError& e) {
            return usageError(e.text);
        }
    }
    zlsim::SimOptions& opts = settings.opts;
    const zlsim::Faults& faults = settings.faults;
    // Checked here rather than in the option because "--ports-dir=" and an empty separate argument
    // both reach this point.
    if (opts.portsDir.empty())
        return usageError("empty ports folder");
    // Cross-option rules can only be checked once every argument has been read, because the order
    // of the options is free.
    if (settings.limited && !faults.any())
        return usageError("--fault-skip and --fault-count need a fault to limit");
    if (faults.command >= 0 && !faults.any())
        return usageError("--fault-command needs a fault to limit");

    // The signals are taken with sigwait on this thread; block them before
    // the worker starts so it inherits the mask.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    std::error_code ec;
    // The error_code overload reports failure instead of throwing, and a folder that already
    // exists is not an error.
    std::filesystem::create_directories(opts.portsDir, ec);
    if (ec) {
        std::fprintf(stderr, "zlsim: cannot create %s: %s\n", opts.portsDir.c_str(), ec.message().c_str());
        return 1;
    }

    zlsim::Simulator sim(opts);
    sim.setFaults(faults);
    std::string error;
    // start fills `error` on failure; nothing has been published yet at that point, so returning
    // is enough.
    if (!sim.start(&error)) {
        std::fprintf(stderr, "zlsim: %s\n", error.c_str());
        return 1;
    }
    std::printf("zlsim: COM%d -> %s at %d baud, address %d, channels %d\n", opts.comNumber,
                sim.slavePath().c_str(), static_cast<int>(opts.speed), opts.address, opts.channels);
    if (faults.any())
        std::printf("zlsim: faults: %s\n", faultSummary(faults).c_str());
    if (!opts.requestLog.empty())
        std::printf("zlsim: requests logged to %s\n", opts.requestLog.c_str());
    std::fflush(stdout);

    int sig = 0;
    // sigwait returns non-zero on failure, so the loop retries until a blocked SIGINT or SIGTERM
    // is actually taken; only then is the simulator stopped.
    while (sigwait(&sigs, &sig) != 0) {}
    sim.stop();
    return 0;
}
