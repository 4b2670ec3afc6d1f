// The zlsim program as the demo starts it: its options reach the simulated
// controller, bad ones are refused, and SIGTERM ends it tidily. Its fault
// options and request log, as used to reproduce a bad line by hand.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cp1251.h"
#include "link.h"
#include "linkcore.h"
#include "ports_folder.h"
#include "timeouts.h"

namespace {

// Reads a text file into its lines, newline characters dropped; a file that cannot be opened gives
// an empty vector, which the callers turn into a failure with ASSERT_FALSE(lines.empty()).
std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

// Formats at most the first n bytes as upper-case two-digit hex joined by single spaces, the form
// the fault cases use for replies: {0xD2, 0x04} with n = 2 gives "D2 04". An n past the vector's
// end is clipped to its size, and n = 0 gives "".
std::string hex(const std::vector<uint8_t>& bytes, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n && i < bytes.size(); ++i) {
        char b[4];
        // Four chars fit a space, two digits and the terminator; only the first byte goes without
        // the leading space.
        std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", static_cast<unsigned>(bytes[i]));
        out += b;
    }
    return out;
}

// Local time as the log writes it, to the second.
std::string localStamp()
{
    // The stamp has fixed-width zero-padded fields, "YYYY-MM-DD HH:MM:SS", so plain string
    // comparison orders stamps by time, which the log test relies on with EXPECT_LE.
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Starts zlsim with explicit options, reads each one back through the high-level Link, then stops
// it and expects exit code 0 and the port file gone.
TEST(ZlsimProgram, ServesItsOptionsUntilTerminated)
{
    zltest::PortsFolder ports;
    // 500000 baud: a speed only the shared speed table knew of at one time.
    zltest::SimProgram& sim = ports.startProgram(4, {"--address", "9", "--channels", "1", "--serial", "4660",
                                                     "--speed", "500000", "--installation", "Котельная №7"});

    zl::Link link;
    link.DevAddr = 9;
    // The link must open at the same 500000 baud zlsim was started with.
    ASSERT_TRUE(link.PortOpen(4, 500000));
    uint16_t serial = 0;
    std::string info, comment;
    EXPECT_TRUE(link.ZL_Serial_Rd(serial));
    EXPECT_TRUE(link.ZL_Info_Rd(info));
    EXPECT_TRUE(link.ZL_Comment_Rd(comment));
    EXPECT_EQ(serial, 4660);
    // No --identity was given, so the info text is the default identity for the one channel asked
    // for.
    EXPECT_EQ(zl::cp1251::toUtf8(info), zlsim::defaultIdentity(1));
    EXPECT_EQ(zl::cp1251::toUtf8(comment), "Котельная №7");
    link.ClosePort();

    // Checked before stop so that the exit code below reflects the SIGTERM ending rather than an
    // earlier exit.
    EXPECT_TRUE(sim.running());
    EXPECT_EQ(sim.stop(), 0);
    // access returns nonzero once the port path no longer exists.
    EXPECT_NE(::access(sim.portPath().c_str(), F_OK), 0) << "the port is withdrawn";
}

TEST(ZlsimProgram, TakesTheGuardCodeAndTheArchiveSeed)
{
    zltest::PortsFolder ports;
    ports.startProgram(2, {"--guard", "12aB", "--archive-seed", "7", "--channels", "1"});
    zl::LinkCore link(37, 41);
    ASSERT_TRUE(link.PortOpen(2, 115200));

    // Channel 1's newest record, from the same seed in this process.
    const zlsim::ControllerState model(1, 1, "", "", 1, 7);
    // The four offset bytes are little-endian, so E0 04 02 00 is 0x000204E0, and 0x20 asks for 32
    // bytes, which ends at 0x20500 as compared below.
    const uint8_t block[] = {0xE0, 0x04, 0x02, 0x00, 0x20};  // 0x204E0
    std::copy(std::begin(block), std::end(block), link.TxBuf.begin());
    ASSERT_TRUE(link.exchange(zl::Cmd::ArcRd, 5, 1900));
    const std::vector<uint8_t> got(link.RxBuf.begin(), link.RxBuf.begin() + link.TxLen);
    EXPECT_EQ(got, std::vector<uint8_t>(model.archive.begin() + 0x204E0, model.archive.begin() + 0x20500));
    const zlsim::ControllerState seed1(1, 1, "", "", 1, 1);
    EXPECT_NE(got, std::vector<uint8_t>(seed1.archive.begin() + 0x204E0, seed1.archive.begin() + 0x20500));

    // The guard "12aB" arrives as bytes 0x12, 0xAB, first byte first, with hex letters of either
    // case accepted; 9 is the new address.
    const uint8_t move[] = {0x12, 0xAB, 9};
    std::copy(std::begin(move), std::end(move), link.TxBuf.begin());
    ASSERT_TRUE(link.exchange(zl::Cmd::AddrWr, 3, 1900));
    // After an exchange TxLen holds the reply's data length; one data byte of 0 means the write
    // was accepted, where a refused guard gets 1.
    EXPECT_EQ(link.TxLen, 1);
    EXPECT_EQ(link.RxBuf[0], 0);
    link.DevAddr = 9;
    ASSERT_TRUE(link.exchange(zl::Cmd::AddrRd, 0, 1900));
    EXPECT_EQ(link.RxBuf[0], 9);
    link.ClosePort();
}

// Each bad option set must make zlsim exit with 2 before creating its port, with a first stderr
// line that starts "zlsim: " and contains the expected message.
TEST(ZlsimProgram, RefusesBadOptions)
{
    zltest::PortsFolder ports;
    struct Case {
        std::vector<std::string> args;
        std::string message;  // within the first line on stderr
    };
    const Case cases[] = {
        {{"--speed", "12345"}, "unsupported speed 12345"},
        {{"--speed", "0"}, "bad value for --speed"},
        {{"--channels", "3"}, "bad value for --channels"},
        {{"--address", "0"}, "bad value for --address"},
        {{"--address", "128"}, "bad value for --address"},
        {{"--serial", "65536"}, "bad value for --serial"},
        {{"--bogus", "1"}, "unknown option --bogus"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"stray"}, "unexpected argument stray"},
        {{"--speed"}, "option --speed needs a value"},
        {{"--guard", "12345"}, "bad value for --guard"},
        {{"--guard", "12G4"}, "bad value for --guard"},
        {{"--archive-seed", "-1"}, "bad value for --archive-seed"},
        {{"--late", "0"}, "bad value for --late: \"0\" (a whole number from 1 to 60000)"},
        {{"--late", "60001"}, "bad value for --late"},
        {{"--late", "5x"}, "bad value for --late: \"5x\""},
        {{"--late", " 5"}, "bad value for --late"},
        {{"--late", "+5"}, "bad value for --late"},
        {{"--late", ""}, "bad value for --late"},
        {{"--late=-5"}, "bad value for --late"},
        {{"--noise", "0"}, "bad value for --noise"},
        {{"--noise", "4097"}, "bad value for --noise: \"4097\" (a whole number from 1 to 4096)"},
        {{"--wrong-length", "0"}, "bad value for --wrong-length: 0"},
        {{"--wrong-length", "256"}, "bad value for --wrong-length"},
        {{"--wrong-length", "-256"}, "bad value for --wrong-length"},
        {{"--wrong-length", "--silent"}, "bad value for --wrong-length"},
        {{"--silent", "--fault-count", "-1"}, "bad value for --fault-count"},
        {{"--silent", "--fault-skip", "1.5"}, "bad value for --fault-skip"},
        {{"--fault-count", "2"}, "--fault-skip and --fault-count need a fault"},
        {{"--fault-skip", "1"}, "--fault-skip and --fault-count need a fault"},
        {{"--fault-command", "7"}, "--fault-command needs a fault"},
        {{"--silent", "--fault-command", "256"}, "bad value for --fault-command"},
        {{"--silent=yes"}, "option --silent takes no value"},
        {{"--bad-crc="}, "option --bad-crc takes no value"},
        {{"--log"}, "option --log needs a value"},
        {{"--log", ""}, "empty file name for --log"},
    };
    // Each case gets its own COM number and errors file, so no case sees a port or message left by
    // an earlier one.
    int com = 1;
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += (shown.empty() ? "" : " ") + a;
        SCOPED_TRACE(shown);
        const std::string errors = ports.file("errors" + std::to_string(com));
        zltest::SimProgram& sim = ports.spawnProgram(com, c.args, zltest::zlsimPath(), errors);
        EXPECT_EQ(sim.wait(zltest::kProgramWaitMs), 2);
        EXPECT_NE(::access(ports.portPath(com).c_str(), F_OK), 0);
        const auto lines = readLines(errors);
        ASSERT_FALSE(lines.empty());
        // rfind at position 0 returning 0 is a starts-with test.
        EXPECT_EQ(lines[0].rfind("zlsim: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        ++com;
    }

    // A log that cannot be written is no usage error, but zlsim does not run.
    const std::string errors = ports.file("errors-log");
    // An unwritable log path exits with 1, not the usage code 2, and the system error text for the
    // path is the first line on stderr.
    zltest::SimProgram& sim =
        ports.spawnProgram(com, {"--log", ports.file("no-such-folder/log")}, zltest::zlsimPath(), errors);
    EXPECT_EQ(sim.wait(zltest::kProgramWaitMs), 1);
    const auto lines = readLines(errors);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("no-such-folder/log: No such file or directory"), std::string::npos) << lines[0];
}

TEST(ZlsimProgram, HelpListsTheFaultsAndTheLog)
{
    // The path is single-quoted so the shell keeps it as one word even with spaces in it.
    FILE* help = ::popen(("'" + zltest::zlsimPath() + "' --help").c_str(), "r");
    ASSERT_NE(help, nullptr);
    std::string text;
    char buf[4096];
    // fread returns 0 at end of output, which ends the loop.
    while (const size_t n = std::fread(buf, 1, sizeof buf, help))
        text.append(buf, n);
    EXPECT_EQ(::pclose(help), 0);
    // Each option must start a help line ("\n  " before it) and be followed by a space, so a
    // mention inside another option's text does not count.
    for (const char* option : {"--silent", "--late MS", "--bad-crc", "--noise N", "--foreign-address",
                               "--wrong-length D", "--fault-skip N", "--fault-count N", "--fault-command N",
                               "--log FILE"})
        EXPECT_NE(text.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    // Every other option too, each help text in one column, the faults after their heading.
    for (const char* line :
         {"usage: zlsim [options]\n  --ports-dir DIR      folder for the COMn link (default ./ports)\n",
          "\n  --com N              port number (default 1)\n",
          "\n  --address N          network address 1..127 (default 1)\n",
          "\n  --channels 1|2       channel count (default 2)\n",
          "\n  --serial N           serial number 0..65535 (default 1234)\n",
          "\n  --installation TEXT  installation text, UTF-8 (default \"Котельная №1\")\n",
          "\n  --identity TEXT      identity text",
          "\n  --speed N            line speed in baud (default 115200)\n",
          "\n  --pacing             send replies at the wire speed\n",
          "\n  --seed N             seed of the live values (default 1)\n",
          "\n  --archive-seed N     seed of the archive's values (default 1)\n",
          "\n  --guard HHHH         guard code of the address write, two bytes in hex,\n"
          "                       first byte first (default A55A)\n",
          "\n  --help               this text\n\nFaults (",
          "several may be combined):\n  --silent             no reply at all\n",
          "\n  --foreign-address    reply from the next address up\n",
          "\n                       (default 0: every reply)\n"
          "Requests for another address or with no answer count for neither.\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// Each row runs zlsim with fault options and reads the serial number through
// the frame library: in time, late (missed by the first wait, caught by the
// second) or not at all; the log then tells what zlsim did with each.
TEST(ZlsimProgram, FaultOptionsSpoilTheRepliesAndTheLogSaysHow)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> replies;   // per request: data in hex, "late ...", "none"
        std::vector<std::string> outcomes;  // per request, as logged
    };
    // The default serial 1234 is 0x04D2, sent low byte first as "D2 04", and the log calls that
    // unspoiled reply "reply 2 bytes".
    const std::string ok = "reply 2 bytes";
    // A late reply is seconds late: the first wait, seconds long for a
    // prompt reply on a busy machine, ends two seconds before it comes; the
    // second ends two seconds after.
    constexpr int32_t kPromptWaitMs = 2000;
    // With --late 4000, the first 2000 ms wait ends 2000 ms before the reply; the second wait,
    // 4000 ms long, runs to 6000 ms, 2000 ms after it.
    constexpr int32_t kLateWaitMs = 2 * kPromptWaitMs;
    const std::string late = std::to_string(2 * kPromptWaitMs);
    const Case cases[] = {
        {{"--silent", "--fault-count", "1"}, {"none", "D2 04"}, {"silent", ok}},
        {{"--late", late, "--fault-skip", "1", "--fault-count", "1"},
         {"D2 04", "late D2 04", "D2 04"},
         {ok, "late " + late + " ms, reply 2 bytes", ok}},
        {{"--bad-crc", "--fault-count", "1"}, {"none", "D2 04"}, {"bad CRC, reply 2 bytes", ok}},
        // The library finds its reply behind the noise.
        {{"--noise", "40"},
         {"D2 04", "D2 04"},
         {"40 noise bytes, reply 2 bytes", "40 noise bytes, reply 2 bytes"}},
        {{"--foreign-address", "--fault-count", "2"},
         {"none", "none", "D2 04"},
         {"from address 2, reply 2 bytes", "from address 2, reply 2 bytes", ok}},
        {{"--wrong-length", "-1"}, {"D2"}, {"length -1, reply 1 byte"}},
        {{"--wrong-length", "3", "--fault-skip", "1"},
         {"D2 04", "D2 04 00 00 00"},
         {ok, "length +3, reply 5 bytes"}},
        // Replies to other commands neither get the fault nor count for it.
        {{"--silent", "--fault-command", "3"}, {"D2 04", "D2 04"}, {ok, ok}},
        {{"--silent", "--fault-command", "7", "--fault-skip", "1", "--fault-count", "1"},
         {"D2 04", "none", "D2 04"},
         {ok, "silent", ok}},
        {{"--noise", "5", "--wrong-length", "1", "--late", late, "--fault-count", "1"},
         {"late D2 04 00", "D2 04"},
         {"late " + late + " ms, 5 noise bytes, length +1, reply 3 bytes", ok}},
    };
    // Matches a log line with its millisecond stamp for a serial read (cmd 7, no data) to address
    // 1 and captures the outcome after the arrow.
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} addr 1 cmd 7 data - -> (.*))");
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += (shown.empty() ? "" : " ") + a;
        SCOPED_TRACE(shown);
        // A fresh folder per case gives each zlsim its own port 1 and its own log.
        zltest::PortsFolder ports;
        const std::string logFile = ports.file("requests.log");
        std::vector<std::string> args{"--log", logFile};
        args.insert(args.end(), c.args.begin(), c.args.end());
        zltest::SimProgram& sim = ports.startProgram(1, args);

        zl::LinkCore link(8, 128);
        ASSERT_TRUE(link.PortOpen(1, 115200));
        std::vector<std::string> replies;
        for (size_t i = 0; i < c.replies.size(); ++i) {
            // Send and receive are split so that, after the prompt wait fails, a second receive
            // can still catch a late reply to the same request.
            ASSERT_TRUE(link.send(zl::Cmd::SerialRd, 0));
            std::string got;
            if (link.receive(kPromptWaitMs))
                got = hex(link.RxBuf, link.TxLen);
            else if (link.receive(kLateWaitMs))
                got = "late " + hex(link.RxBuf, link.TxLen);
            else
                got = "none";
            replies.push_back(got);
        }
        link.ClosePort();
        EXPECT_EQ(replies, c.replies);

        // Every line is there while zlsim still runs.
        std::vector<std::string> outcomes;
        for (const std::string& l : readLines(logFile)) {
            std::smatch m;
            EXPECT_TRUE(std::regex_match(l, m, line)) << l;
            // When a line fails to match, m is empty, so the whole line is kept and shows up in
            // the outcomes comparison.
            outcomes.push_back(m.size() > 1 ? m[1].str() : l);
        }
        EXPECT_EQ(outcomes, c.outcomes);
        // Stopped only after the log is read, so the lines checked are those written while zlsim
        // was still running.
        EXPECT_EQ(sim.stop(), 0);
    }
}

// The log as one would read it to reproduce a fault: a line per request the
// moment it arrives, with the data in hex, also for requests zlsim does not
// answer.
TEST(ZlsimProgram, LogHasALinePerRequestAsItArrives)
{
    zltest::PortsFolder ports;
    const std::string logFile = ports.file("requests.log");
    // Only the four new lines are expected below, so zlsim must start the log afresh rather than
    // append to this line.
    std::ofstream(logFile) << "left from an earlier run\n";
    // Taken before start and after the last request, so every log line's seconds must fall between
    // the two.
    const std::string before = localStamp();
    zltest::SimProgram& sim = ports.startProgram(2, {"--log", logFile, "--address", "5"});

    zl::LinkCore link(8, 128);
    link.DevAddr = 5;
    ASSERT_TRUE(link.PortOpen(2, 115200));
    // 0x7E asks for 126 bytes, which the log reports as "reply 126 bytes" and the 128-byte receive
    // buffer holds.
    const uint8_t block[] = {0xE0, 0x04, 0x02, 0x00, 0x7E};
    std::copy(std::begin(block), std::end(block), link.TxBuf.begin());
    EXPECT_TRUE(link.exchange(zl::Cmd::ArcRd, 5, 1900));
    // Read right after the first exchange, so the line must already be on disk, not held until
    // exit.
    EXPECT_EQ(readLines(logFile).size(), 1u) << "written before the next request";
    link.DevAddr = 6;
    // A request to address 6 goes unanswered, so this exchange fails after 200 ms and is logged as
    // for another address.
    EXPECT_FALSE(link.exchange(zl::Cmd::SerialRd, 0, 200));
    link.DevAddr = 5;
    link.TxBuf[0] = 0xFF;
    // An unknown command 99 with one data byte, 0xFF, gets no reply and is logged as no answer.
    EXPECT_FALSE(link.exchange(static_cast<zl::Cmd>(99), 1, 200));
    EXPECT_TRUE(link.exchange(zl::Cmd::SerialRd, 0, 1900));
    link.ClosePort();

    const auto lines = readLines(logFile);
    const std::string after = localStamp();
    ASSERT_EQ(lines.size(), 4u);
    const std::string tails[] = {
        " addr 5 cmd 30 data E0 04 02 00 7E -> reply 126 bytes",
        " addr 6 cmd 7 data - -> for another address",
        " addr 5 cmd 99 data FF -> no answer",
        " addr 5 cmd 7 data - -> reply 2 bytes",
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // The first 23 chars are the 19-char stamp, a dot and three millisecond digits; the tail
        // starts at index 23.
        ASSERT_GT(lines[i].size(), 23u);
        const std::string stamp = lines[i].substr(0, 19);
        EXPECT_LE(before, stamp);
        EXPECT_LE(stamp, after);
        EXPECT_EQ(lines[i][19], '.');
        EXPECT_EQ(lines[i].substr(23), tails[i]);
    }
    EXPECT_EQ(sim.stop(), 0);
}

}  // namespace
