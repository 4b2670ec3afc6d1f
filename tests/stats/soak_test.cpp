// The statistics logger killed with SIGKILL, again and again: a child process
// runs the logger's ticks one after another and reports each finished tick;
// the test kills it at some point and starts the next one, as the program
// would be killed and started again. The program's own period is whole
// minutes, too slow to be killed between ticks many times here.
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "stats_fixture.h"

namespace {

class StatSoak : public StatTest {
protected:
    void SetUp() override
    {
        StatTest::SetUp();
        state.ChannelCount = 2;
    }

    // The cache and the computer's clock at tick k: each line of the run
    // differs from every other, its tick in the raw " Твозд." field.
    void setTick(int k)
    {
        for (int ch = 0; ch < 2; ++ch) {
            zl::TChannelState& s = state.ChState[size_t(ch)];
            s.Mode = int8_t((k + ch) % 8);
            s.Valve = int8_t(k % 100);
            s.AlarmBits = uint8_t(k);
            s.TDir = int16_t(400 + k % 300);
            s.TVozd = int16_t(k);
        }
        state.ClockNow = zl::TClock{0x00, 0x30, 0x12, 5, 0x05, 0x03, 0x27};
        now = QDateTime(QDate(2027, 3, 5), QTime(9, 0)).addSecs(k);
    }

    std::string expectedLine(int k, int ch)
    {
        setTick(k);
        return tarmis::statfile::dataLine(state, ch, now);
    }

    // A child that logs ticks `first`, `first` + 1, ... until it is killed,
    // writing each tick's number to `ack` once both lines are written.
    // `sizeLimit` caps the size of every file it writes, as a full disk would.
    pid_t startLogging(int first, int ack, std::optional<rlim_t> sizeLimit = {})
    {
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        if (sizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{*sizeLimit, *sizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &r);
        }
        for (int k = first;; ++k) {
            setTick(k);
            logger->Timer2Timer();
            if (::write(ack, &k, sizeof k) != sizeof k)
                ::_exit(1);
        }
    }

    // Runs one child until it has reported `ticks` ticks (none: at once),
    // waits `extraUs` more and kills it. The ticks it reported go to `acked`,
    // unless its files were capped.
    void runAndKill(int first, int ticks, int extraUs, std::optional<rlim_t> sizeLimit = {})
    {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = startLogging(first, fds[1], sizeLimit);
        ASSERT_GT(pid, 0);
        ::close(fds[1]);
        bool stalled = false;
        for (int seen = 0; seen < ticks && !stalled;) {
            pollfd p{fds[0], POLLIN, 0};
            int k = 0;
            if (::poll(&p, 1, 30000) <= 0 || ::read(fds[0], &k, sizeof k) != sizeof k) {
                stalled = true;
                break;
            }
            if (!sizeLimit)
                acked.insert(k);
            ++seen;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(extraUs));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(fds[0]);
        ASSERT_FALSE(stalled) << "the logging child stopped reporting";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }

    // Checks a channel's file: the header, then complete lines of ticks in
    // rising order, each byte for byte as logged, every reported tick among
    // them. A kill in the middle of a write may leave part of a line (the
    // next append ends it and starts its own line after it); a line that
    // holds anything else is a fault.
    // Returns the ticks found.
    std::vector<int> checkFile(int ch)
    {
        const std::string bytes = read(tarmis::statfile::fileName(517, ch, now.date()));
        setTick(0);
        const std::string head = tarmis::statfile::header(state, link.DevAddr);
        std::vector<int> ticks;
        if (bytes.rfind(head, 0) != 0) {
            ADD_FAILURE() << "channel " << ch + 1 << ": the file does not start with its header";
            return ticks;
        }
        size_t at = head.size();
        while (at < bytes.size()) {
            const size_t end = bytes.find('\n', at);
            if (end == std::string::npos) {
                const std::string rest = bytes.substr(at);
                if (head.rfind(rest, 0) == 0 || expectedLinePrefixOfSomeTick(rest, ch))
                    break;
                ADD_FAILURE() << "channel " << ch + 1 << ": a torn line that no tick wrote: " << rest;
                break;
            }
            const std::string line = bytes.substr(at, end + 1 - at);
            at = end + 1;
            // The tick is field 16.
            size_t field = 0;
            for (int tabs = 0; tabs < 15 && field != std::string::npos; ++tabs)
                field = line.find('\t', field) + 1;
            const int k = std::atoi(line.c_str() + field);
            // A line a kill cut short stays, ended by the next append, which
            // starts its own line after it: part of one line alone.
            if (line != expectedLine(k, ch) &&
                expectedLinePrefixOfSomeTick(line.substr(0, line.size() - 1), ch))
                continue;
            if (line != expectedLine(k, ch) || (!ticks.empty() && k <= ticks.back())) {
                ADD_FAILURE() << "channel " << ch + 1 << ", line after tick "
                              << (ticks.empty() ? -1 : ticks.back()) << ": " << line;
                break;
            }
            ticks.push_back(k);
        }
        for (int k : acked)
            if (!std::binary_search(ticks.begin(), ticks.end(), k)) {
                ADD_FAILURE() << "channel " << ch + 1 << ": tick " << k << " was written and is gone";
                break;
            }
        return ticks;
    }

    // The tick a restarted logger goes on from.
    int nextTick()
    {
        int next = 0;
        for (int ch = 0; ch < 2; ++ch) {
            const auto t = checkFile(ch);
            if (!t.empty())
                next = std::max(next, t.back() + 1);
        }
        return next;
    }

    // The file up to its last complete line.
    size_t fileSize(int ch) const
    {
        const std::string bytes = read(tarmis::statfile::fileName(517, ch, now.date()));
        const size_t lf = bytes.rfind('\n');
        return lf == std::string::npos ? 0 : lf + 1;
    }

    bool expectedLinePrefixOfSomeTick(const std::string& part, int ch)
    {
        for (int k = 0; k < 2000; ++k)
            if (expectedLine(k, ch).rfind(part, 0) == 0)
                return true;
        return false;
    }

    std::set<int> acked;
};

TEST_F(StatSoak, KilledBetweenTicksItLosesNoLineAndLeavesNoneHalfWritten)
{
    // Ticks reported before the kill, and how long the child runs on: the
    // chosen rounds first, then rounds drawn at random.
    struct Round {
        int ticks;
        int extraUs;
    };
    std::vector<Round> rounds = {{40, 0}, {1, 0}, {0, 0}, {25, 300}, {3, 1000}, {0, 200}};
    std::mt19937 rng(13);
    for (int i = 0; i < 24; ++i)
        rounds.push_back({int(rng() % 30), int(rng() % 2000)});

    int next = 0;
    for (size_t i = 0; i < rounds.size(); ++i) {
        SCOPED_TRACE("round " + std::to_string(i));
        runAndKill(next, rounds[i].ticks, rounds[i].extraUs);
        next = nextTick();
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_GE(acked.size(), 100u) << "the rounds logged next to nothing";
}

// A write the disk cannot take whole is taken back: the next tick, of this
// run or of the next, starts on a line of its own.
TEST_F(StatSoak, ALineThatDoesNotFitIsTakenBackAndTheNextStartsCleanly)
{
    runAndKill(0, 5, 0);
    int next = nextTick();
    ASSERT_FALSE(HasFailure());

    // Room for half a line more in the longer file: nothing of it stays once
    // the logger has run again (a kill may land between the short write and
    // its undoing).
    const size_t line = expectedLine(next, 0).size();
    const int longer = fileSize(0) >= fileSize(1) ? 0 : 1;
    const size_t size = fileSize(longer);
    runAndKill(next, 3, 0, rlim_t(size + line / 2));
    EXPECT_EQ(fileSize(longer), size);
    next = nextTick();
    ASSERT_FALSE(HasFailure());

    runAndKill(next, 5, 0);
    nextTick();
}

}  // namespace
