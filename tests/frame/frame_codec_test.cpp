/*
 * Tests the frame codec. encodeFrame wraps address, control, command, length and data with a
 * two-byte CRC between flag bytes, escaping any flag or escape byte inside. FrameParser takes the
 * wire one byte at a time and reports each complete, valid frame. The tests check exact wire
 * bytes, round trips, rejection of broken frames and recovery on the next good frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame_codec.h"

using namespace zlframe;
using Bytes = std::vector<uint8_t>;

namespace {

// One parser reads the whole stream, so whatever state junk leaves behind carries into the frame
// that follows; the resynchronisation cases depend on this.
std::vector<Frame> parseAll(const Bytes& stream)
{
    FrameParser p;
    std::vector<Frame> out;
    Frame f;
    for (uint8_t b : stream)
        if (p.push(b, f))
            out.push_back(f);
    return out;
}

bool sameFrame(const Frame& a, const Frame& b)
{
    return a.addr == b.addr && a.control == b.control && a.cmd == b.cmd && a.data == b.data;
}

// The bytes between the flags must never hold a bare flag.
void expectNoBareFlagInside(const Bytes& wire)
{
    ASSERT_GE(wire.size(), 2u);
    EXPECT_EQ(wire.front(), kFlag);
    EXPECT_EQ(wire.back(), kFlag);
    // Only the bytes strictly between the first and last byte are counted.
    EXPECT_EQ(std::count(wire.begin() + 1, wire.end() - 1, kFlag), 0);
}

}  // namespace

TEST(FrameCodec, CrcIsCcittFalse)
{
    const std::string check = "123456789";
    EXPECT_EQ(crc16(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0x29B1);
    // With no input the CRC is its start value, 0xFFFF.
    EXPECT_EQ(crc16(nullptr, 0), 0xFFFF);
}

TEST(FrameCodec, RoundTrip)
{
    Bytes all(255);
    for (int i = 0; i < 255; ++i)
        all[i] = static_cast<uint8_t>(i + 1);  // every value, flags and escapes included

    // A frame whose CRC itself needs escaping.
    Frame crcEscaped{1, 0x81, 7, {0}};
    bool found = false;
    // Searches two-byte payloads for one whose CRC has a flag in its low byte and an escape in its
    // high byte. Both CRC bytes then need escaping, because the low byte goes on the wire first.
    for (int v = 0; v < 65536 && !found; ++v) {
        crcEscaped.data = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Bytes body{crcEscaped.addr, crcEscaped.control, crcEscaped.cmd, 2};
        body.insert(body.end(), crcEscaped.data.begin(), crcEscaped.data.end());
        const uint16_t crc = crc16(body.data(), body.size());
        found = (crc & 0xFF) == kFlag && (crc >> 8) == kEscape;
    }
    // If no payload were found, the last case would not escape any CRC byte.
    ASSERT_TRUE(found);

    const struct {
        const char* name;
        Frame f;
    } cases[] = {
        {"empty", {1, 0x05, 3, {}}},
        {"flag and escape in data", {1, 0x85, 12, {0x7E, 0x7D, 0x5E, 0x5D, 0x7E}}},
        {"flag as address and command", {0x7E, 0x7D, 0x7E, {1}}},
        {"255 bytes", {127, 0xFF, 30, all}},
        {"CRC needs escaping", crcEscaped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes wire = encodeFrame(c.f);
        expectNoBareFlagInside(wire);
        const auto frames = parseAll(wire);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(sameFrame(frames[0], c.f));
    }
}

TEST(FrameCodec, WireBytesOfAKnownExchange)
{
    // The worked example of docs/wire-format.md: serial number read, sequence
    // number 1, and its reply 0x047E, whose data needs escaping.
    EXPECT_EQ(encodeFrame({1, 0x01, 7, {}}), (Bytes{0x7E, 0x01, 0x01, 0x07, 0x00, 0xD3, 0x5C, 0x7E}));
    // The data byte 0x7E goes out as 0x7D 0x5E, and CRC 0x97AE goes out low byte first as AE 97.
    EXPECT_EQ(encodeFrame({1, 0x81, 7, {0x7E, 0x04}}),
              (Bytes{0x7E, 0x01, 0x81, 0x07, 0x02, 0x7D, 0x5E, 0x04, 0xAE, 0x97, 0x7E}));
}

TEST(FrameCodec, SpoiltChecksumChangesOnlyTheChecksumAndFailsTheParser)
{
    const Frame f{1, 0x81, 7, {0x7E, 0x04}};
    const Bytes good = encodeFrame(f);
    // The second argument is XORed into the CRC, so 0x0100 flips bit 0 of the high byte.
    const Bytes spoilt = encodeFrame(f, 0x0100);
    // Reply of the worked example: CRC 0x97AE becomes 0x96AE.
    EXPECT_EQ(spoilt, (Bytes{0x7E, 0x01, 0x81, 0x07, 0x02, 0x7D, 0x5E, 0x04, 0xAE, 0x96, 0x7E}));
    EXPECT_EQ(encodeFrame(f, 0), good);
    EXPECT_TRUE(parseAll(spoilt).empty());
    // A spoilt checksum that needs escaping is still escaped.
    const Bytes escaped = encodeFrame(f, 0xAE ^ kFlag);
    expectNoBareFlagInside(escaped);
    EXPECT_TRUE(parseAll(escaped).empty());
}

// A single length byte cannot count 256 data bytes, so nothing is encoded.
TEST(FrameCodec, TooLongDataIsNotEncodable) { EXPECT_TRUE(encodeFrame({1, 0, 1, Bytes(256, 0)}).empty()); }

TEST(FrameCodec, ParserRejectsBrokenFramesAndResynchronises)
{
    const Frame good{1, 0x82, 9, {0x10, 0x7E, 0x20}};
    const Bytes goodWire = encodeFrame(good);

    Bytes badCrc = encodeFrame({1, 0x82, 9, {0x11, 0x22}});
    // Byte 5 is the first data byte, 0x11, which becomes 0x10, so the CRC no longer matches.
    badCrc[5] ^= 0x01;

    // Length field claims one byte more than the body holds, CRC consistent.
    Bytes body{1, 0x82, 9, 3, 0xAA, 0xBB};
    const uint16_t crc = crc16(body.data(), body.size());
    body.push_back(static_cast<uint8_t>(crc));
    body.push_back(static_cast<uint8_t>(crc >> 8));
    Bytes badLength{kFlag};
    badLength.insert(badLength.end(), body.begin(), body.end());
    badLength.push_back(kFlag);

    // A complete, valid frame whose closing flag is escaped: aborted.
    Bytes aborted = encodeFrame({1, 0x82, 9, {0x33}});
    aborted.insert(aborted.end() - 1, kEscape);

    Bytes tooLong{kFlag};
    // 400 bytes follow a flag with no closing flag.
    tooLong.insert(tooLong.end(), 400, 0x41);

    const struct {
        const char* name;
        Bytes junk;
    } cases[] = {
        {"noise without flag", {0x00, 0x5E, 0xFF, 0x7D, 0x13}},
        {"false flag in noise", {0x12, 0x7E, 0x34, 0x56}},
        {"bad CRC", badCrc},
        {"length mismatch", badLength},
        {"escaped closing flag", aborted},
        {"body too long", tooLong},
        {"empty frames", {0x7E, 0x7E, 0x7E}},
        {"truncated frame", Bytes(goodWire.begin(), goodWire.begin() + 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each piece of junk alone yields no frame. With the good frame after it, the parser must
        // still return exactly that frame, so the good frame's opening flag has to end a truncated
        // frame.
        EXPECT_TRUE(parseAll(c.junk).empty());
        Bytes stream = c.junk;
        stream.insert(stream.end(), goodWire.begin(), goodWire.end());
        const auto frames = parseAll(stream);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(sameFrame(frames[0], good));
    }
}

TEST(FrameCodec, BackToBackFramesShareAFlag)
{
    const Frame a{1, 0x81, 3, {1, 2}};
    const Frame b{2, 0x82, 4, {}};
    Bytes stream = encodeFrame(a);
    const Bytes wb = encodeFrame(b);
    // Dropping b's opening flag makes a's closing flag also open b.
    stream.insert(stream.end(), wb.begin() + 1, wb.end());  // one flag between them
    const auto frames = parseAll(stream);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(sameFrame(frames[0], a));
    EXPECT_TRUE(sameFrame(frames[1], b));
}
