// TxFrame/RxFrame against a pseudo-terminal with the test as the controller.
#include "pty_peer.h"
#include "timeouts.h"

#include <functional>

using namespace zlframe;
using Clock = std::chrono::steady_clock;

namespace {

const Bytes kRequestData{0x10, 0x20};
const Bytes kGoodData{0x7E, 0x11, 0x7D, 0x22};  // escapes split when trickled
const Bytes kJunkData{0xBA, 0xD0};

int64_t msSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

class Exchange : public PtyPortTest {
protected:
    zlframe::Frame req;

    void SetUp() override
    {
        PtyPortTest::SetUp();
        ASSERT_EQ(OpenCOM("COM3", 115200), 1);
    }

    void send(uint8_t cmd = 3, const Bytes& data = kRequestData)
    {
        ASSERT_EQ(TxFrame(1, cmd, static_cast<uint8_t>(data.size()), data.data()), 1);
        ASSERT_TRUE(pty.readFrame(req));
        ASSERT_FALSE(req.isReply());
        ASSERT_EQ(req.cmd, cmd);
        ASSERT_EQ(req.data, data);
    }

    // RxFrame into a buffer of `capacity`; returns the result byte.
    uint8_t receive(int32_t timeoutMs, Bytes& got, uint32_t capacity = 128)
    {
        uint8_t addr = 1, cmd = req.cmd, len = 0xEE;
        Bytes buf(capacity + 8, 0xCC);
        const uint8_t ok = RxFrame(timeoutMs, &addr, &cmd, &len, buf.data(), capacity);
        // Nothing beyond the capacity is ever touched.
        for (size_t i = capacity; i < buf.size(); ++i)
            EXPECT_EQ(buf[i], 0xCC) << "byte " << i << " written past the capacity";
        got.assign(buf.begin(), buf.begin() + (ok ? len : 0));
        if (ok) {
            EXPECT_EQ(addr, req.addr);
            EXPECT_EQ(cmd, req.cmd);
        }
        return ok;
    }
};

struct ResyncCase {
    const char* name;
    std::function<Bytes(const zlframe::Frame& req)> junk;  // comes before the right reply
    bool trickle;                                          // one byte per write, with gaps
};

void PrintTo(const ResyncCase& c, std::ostream* os) { *os << c.name; }

class RxResync : public Exchange, public ::testing::WithParamInterface<ResyncCase> {};

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes badCrc(const zlframe::Frame& req)
{
    Bytes b = replyBytes(req, kJunkData);
    b[5] ^= 0x01;  // first data byte; nothing before it is escaped
    return b;
}

Bytes escapeAborted(const zlframe::Frame& req)
{
    // A complete junk reply that would be accepted but for the escaped flag.
    Bytes b = replyBytes(req, kJunkData);
    b.insert(b.end() - 1, kEscape);
    return b;
}

const ResyncCase kResyncCases[] = {
    {"Clean", [](const auto&) { return Bytes{}; }, false},
    {"NoiseBeforeReply",
     [](const auto&) {
         return Bytes{0x00, 0x55, 0xFF, 0x13, 0x7D};
     },
     false},
    {"FalseFlagInNoise",
     [](const auto&) {
         return Bytes{0x12, 0x7E, 0x34, 0x7E, 0x56};
     },
     false},
    {"BadCrcFirst", badCrc, false},
    {"OwnEcho", [](const auto& r) { return encodeFrame(r); }, false},
    {"StaleSequence", [](const auto& r) { return replyBytes(r, kJunkData, -1); }, false},
    {"ForeignAddress", [](const auto& r) { return replyBytes(r, kJunkData, 0, 1); }, false},
    {"WrongCommand", [](const auto& r) { return replyBytes(r, kJunkData, 0, 0, 1); }, false},
    {"EscapeAbort", escapeAborted, false},
    {"TrickledReply",
     [](const auto&) {
         return Bytes{0x00, 0x7E, 0x01};
     },
     true},
    {"EverythingTrickled",
     [](const auto& r) {
         return cat({{0x12, 0x7E, 0x34},
                     badCrc(r),
                     encodeFrame(r),
                     replyBytes(r, kJunkData, -1),
                     replyBytes(r, kJunkData, 0, 1),
                     escapeAborted(r)});
     },
     true},
};

}  // namespace

TEST_P(RxResync, TakesOnlyTheReplyToTheLastRequest)
{
    const ResyncCase& c = GetParam();
    send();
    const Bytes stream = cat({c.junk(req), replyBytes(req, kGoodData)});
    std::thread peer([&] {
        if (!c.trickle) {
            pty.write(stream);
            return;
        }
        for (uint8_t b : stream) {
            pty.write({b});
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    Bytes got;
    const uint8_t ok = receive(zltest::kLongReplyMs, got);
    peer.join();
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(got, kGoodData);
}

INSTANTIATE_TEST_SUITE_P(Cases, RxResync, ::testing::ValuesIn(kResyncCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Exchange, StoresAtMostTheCapacity)
{
    const struct {
        size_t replyLen;
        uint32_t capacity;
    } cases[] = {{0, 128}, {10, 4}, {5, 0}, {128, 128}, {255, 128}, {255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE("reply " + std::to_string(c.replyLen) + ", capacity " + std::to_string(c.capacity));
        send();
        Bytes data(c.replyLen);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(0x70 + i);
        pty.write(replyBytes(req, data));
        Bytes got;
        ASSERT_EQ(receive(zltest::kLongReplyMs, got, c.capacity), 1);
        const size_t stored = std::min<size_t>(c.replyLen, c.capacity);
        EXPECT_EQ(got, Bytes(data.begin(), data.begin() + stored));
    }
}

TEST_F(Exchange, TimesOutAtTheDeadlineAndKeepsWaitingForTheSameReply)
{
    send();
    const Bytes reply = replyBytes(req, kGoodData);
    // Half a reply before the time-out, the rest after it.
    pty.write(Bytes(reply.begin(), reply.begin() + 5));
    Bytes got;
    const auto t0 = Clock::now();
    EXPECT_EQ(receive(100, got), 0);
    const auto elapsed = msSince(t0);
    EXPECT_GE(elapsed, 95);
    // Far above any stall of a busy machine; a wait that ignores its
    // time-out, or takes it for seconds, would not end before it.
    EXPECT_LT(elapsed, 10000);

    // The request is still outstanding: a second wait takes the late reply.
    pty.write(Bytes(reply.begin() + 5, reply.end()));
    ASSERT_EQ(receive(zltest::kLongReplyMs, got), 1);
    EXPECT_EQ(got, kGoodData);
}

TEST_F(Exchange, NoRequestOutstanding)
{
    Bytes got;
    // Nothing sent since the port opened.
    zlframe::Frame fake{1, 1, 3, {}};
    pty.write(replyBytes(fake, kJunkData));
    ASSERT_TRUE(pty.waitSlaveReadable());
    EXPECT_EQ(receive(100, got), 0);

    // The reply was already taken: the same reply again is not a new one.
    send();
    const Bytes reply = replyBytes(req, kGoodData);
    pty.write(reply);
    ASSERT_EQ(receive(zltest::kLongReplyMs, got), 1);
    pty.write(reply);
    ASSERT_TRUE(pty.waitSlaveReadable());
    // A time-out far longer than any stall: only a wait for it takes that long.
    constexpr int kLongMs = 60000;
    const auto t0 = Clock::now();
    EXPECT_EQ(receive(kLongMs, got), 0);
    EXPECT_LT(msSince(t0), kLongMs / 2) << "no request is outstanding, so there is nothing to wait for";
}

TEST_F(Exchange, TxFrameDiscardsLateReplies)
{
    send(7, {});
    const uint8_t first = req.seq();
    // A late reply to this request, and one carrying the next request's
    // sequence number: only the flush can keep the latter out.
    pty.write(cat({replyBytes(req, kJunkData), replyBytes(req, kJunkData, 1)}));
    ASSERT_TRUE(pty.waitSlaveReadable());

    send(7, {});
    ASSERT_EQ(req.seq(), (first + 1) & kSeqMask);
    Bytes got;
    EXPECT_EQ(receive(50, got), 0);
    pty.write(replyBytes(req, kGoodData));
    ASSERT_EQ(receive(zltest::kLongReplyMs, got), 1);
    EXPECT_EQ(got, kGoodData);
}

TEST_F(Exchange, RequestFramesCarryIncrementingSequenceNumbers)
{
    send(5, Bytes(255, 0x7E));  // the longest request, every byte escaped
    uint8_t prev = req.seq();
    for (int i = 0; i < 130; ++i) {  // past the wrap from 127 to 0
        send(5, {static_cast<uint8_t>(i)});
        EXPECT_EQ(req.addr, 1);
        EXPECT_EQ(req.seq(), (prev + 1) & kSeqMask);
        prev = req.seq();
    }
}

TEST_F(Exchange, HungUpLineEndsTheWaitEarly)
{
    send();
    ::close(pty.master);
    pty.master = -1;
    Bytes got;
    // A time-out far longer than any stall: only a wait for it takes that long.
    constexpr int kLongMs = 60000;
    const auto t0 = Clock::now();
    EXPECT_EQ(receive(kLongMs, got), 0);
    EXPECT_LT(msSince(t0), kLongMs / 2) << "the hang-up ends the wait";
    const uint8_t b = 0;
    EXPECT_EQ(TxFrame(1, 3, 1, &b), 0);
}
