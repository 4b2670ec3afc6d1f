// The viewer's requests to the simulator through the real frame library and
// a pseudo-terminal, on a link with the viewer's buffer sizes and time-outs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cp1251.h"
#include "linkcore.h"
#include "ports_folder.h"
#include "records.h"
#include "timeouts.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kPort = 3;
// Every reply meant to come is awaited long; silence, briefly.
constexpr int32_t kTimeoutMs = zltest::kLongReplyMs;
constexpr int32_t kSilenceMs = zltest::kShortReplyMs;

class ViewerRequests : public ::testing::Test {
protected:
    void start(int channels)
    {
        sim = &ports.addSim(kPort, [&](zlsim::SimOptions& o) {
            o.channels = channels;
            o.installation = "Котельная №1";
        });
        sim->withState([](zlsim::ControllerState& s) { s.frozen = true; });
        ASSERT_TRUE(link.PortOpen(kPort, 115200));
    }

    // One exchange: the request data out, the reply's data back (nullopt
    // when no reply came).
    std::optional<Bytes> ask(zl::Cmd cmd, const Bytes& data, int32_t timeoutMs = kTimeoutMs)
    {
        std::copy(data.begin(), data.end(), link.TxBuf.begin());
        if (!link.exchange(cmd, static_cast<uint8_t>(data.size()), timeoutMs))
            return std::nullopt;
        return Bytes(link.RxBuf.begin(), link.RxBuf.begin() + link.TxLen);
    }

    zltest::PortsFolder ports;
    zlsim::Simulator* sim = nullptr;
    zl::LinkCore link{37, 41};  // the viewer's buffers
};

Bytes guarded(uint8_t address)
{
    return {zl::kAddrWriteGuardDefault[0], zl::kAddrWriteGuardDefault[1], address};
}

Bytes textField(const std::string& utf8)
{
    Bytes b(32, 0x20);
    const std::string t = zl::cp1251::fromUtf8(utf8);
    std::copy(t.begin(), t.end(), b.begin());
    b[t.size()] = 0;
    return b;
}

}  // namespace

TEST_F(ViewerRequests, AnAddressWriteMovesTheStationAfterItsReply)
{
    start(2);
    link.DevAddr = 1;
    EXPECT_EQ(ask(zl::Cmd::AddrRd, {}), Bytes{1});

    // The reply still comes from the old address.
    EXPECT_EQ(ask(zl::Cmd::AddrWr, guarded(5)), Bytes{0});
    EXPECT_EQ(link.DevAddr, 1);

    EXPECT_EQ(ask(zl::Cmd::AddrRd, {}, kSilenceMs), std::nullopt) << "the old address is silent now";
    EXPECT_EQ(link.failedStep(), zl::Step::Receive);

    link.DevAddr = 5;
    EXPECT_EQ(ask(zl::Cmd::AddrRd, {}), Bytes{5});
    EXPECT_EQ(ask(zl::Cmd::SerialWr, {0x34, 0x12}), Bytes{0});
    EXPECT_EQ(ask(zl::Cmd::CommentWr, textField("Цех 5")), Bytes{0});
    EXPECT_EQ(ask(zl::Cmd::SerialRd, {}), (Bytes{0x34, 0x12}));
    std::string text;
    ASSERT_TRUE(link.readText(zl::Cmd::CommentRd, text, kTimeoutMs));
    EXPECT_EQ(zl::cp1251::toUtf8(text), "Цех 5");

    sim->withState([](zlsim::ControllerState& s) {
        EXPECT_EQ(s.address, 5);
        EXPECT_EQ(s.serial, 0x1234);
    });
}

TEST_F(ViewerRequests, AWrongGuardIsRefusedAndTheStationStays)
{
    start(1);
    link.DevAddr = 1;
    Bytes wrong = guarded(5);
    wrong[0] ^= 0xFF;
    EXPECT_EQ(ask(zl::Cmd::AddrWr, wrong), Bytes{1});
    EXPECT_EQ(ask(zl::Cmd::AddrRd, {}), Bytes{1});
    link.DevAddr = 5;
    EXPECT_EQ(ask(zl::Cmd::AddrRd, {}, kSilenceMs), std::nullopt) << "nobody at the new address";
}

// The whole memory as the viewer reads it, 32 bytes a block, equals the
// model's image; after an erase of channel 2 its area reads blank.
TEST_F(ViewerRequests, TheWholeArchiveReadsBlockByBlockAndAnEraseShows)
{
    start(2);
    Bytes image;
    image.reserve(zl::kArchiveSize);
    for (uint32_t offset = 0; offset < zl::kArchiveSize; offset += zl::kArchiveBlockSize) {
        const Bytes request{static_cast<uint8_t>(offset), static_cast<uint8_t>(offset >> 8),
                            static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 24),
                            zl::kArchiveBlockSize};
        const auto block = ask(zl::Cmd::ArcRd, request);
        ASSERT_TRUE(block) << "offset " << offset;
        ASSERT_EQ(block->size(), zl::kArchiveBlockSize) << "offset " << offset;
        image.insert(image.end(), block->begin(), block->end());
    }
    sim->withState([&](zlsim::ControllerState& s) { EXPECT_EQ(image, s.archive); });
    EXPECT_EQ(sim->requestCount(zl::Cmd::ArcRd), 8448u);

    // Channel 2's first record and the settings after its data.
    const Bytes marker{0x33, 0x12, 0x00, 0x00};
    EXPECT_EQ(Bytes(image.begin() + 0x21000 + 28, image.begin() + 0x21000 + 32), marker);
    EXPECT_EQ(image[0x41F80 + 31], zl::TArchiveSettings::kMarker);

    EXPECT_EQ(ask(zl::Cmd::ArcErase, {1}), Bytes{0});
    EXPECT_EQ(ask(zl::Cmd::ArcRd, {0x00, 0x10, 0x02, 0x00, 0x20}), Bytes(32, 0xFF));
    EXPECT_EQ(ask(zl::Cmd::ArcRd, {0x80, 0x1F, 0x04, 0x00, 0x20}), Bytes(32, 0xFF));
    EXPECT_EQ(ask(zl::Cmd::ArcRd, {0, 0, 0, 0, 0x20}), Bytes(image.begin(), image.begin() + 32))
        << "channel 1 keeps its records";

    // Past the end of the memory the controller stays silent.
    EXPECT_EQ(ask(zl::Cmd::ArcRd, {0x00, 0x20, 0x04, 0x00, 0x20}, kSilenceMs), std::nullopt);
}
