#pragma once
// Wire frame: 0x7E | addr ctl cmd len data[len] crc_lo crc_hi | 0x7E, with
// 0x7E and 0x7D inside the flags sent as 0x7D, byte ^ 0x20. ctl bit 7 is the
// direction (1 = reply), bits 0-6 the request's sequence number. The CRC is
// CRC-16/CCITT-FALSE over addr..data. See docs/wire-format.md.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zlframe {

constexpr uint8_t kFlag = 0x7E;
constexpr uint8_t kEscape = 0x7D;
constexpr uint8_t kEscapeXor = 0x20;
constexpr uint8_t kReplyBit = 0x80;
constexpr uint8_t kSeqMask = 0x7F;

struct Frame {
    uint8_t addr = 0;
    uint8_t control = 0;
    uint8_t cmd = 0;
    std::vector<uint8_t> data;

    bool isReply() const { return (control & kReplyBit) != 0; }
    uint8_t seq() const { return control & kSeqMask; }
};

uint16_t crc16(const uint8_t* p, size_t n);

// Whole frame with both flags; data longer than 255 bytes is not encodable
// and yields an empty vector. A non-zero crcXor spoils the checksum on
// purpose: the simulator's fault of a garbled reply.
std::vector<uint8_t> encodeFrame(const Frame& f, uint16_t crcXor = 0);

// Byte-stream parser: feed whatever arrives, get every complete frame with a
// good CRC and a consistent length. Anything else between two flags is
// dropped, and the parser resynchronises on the next flag.
class FrameParser {
public:
    // Returns true and fills `out` when byte `b` completes a frame.
    bool push(uint8_t b, Frame& out);
    void reset();

private:
    bool finish(Frame& out);

    std::vector<uint8_t> body_;
    bool inFrame_ = false;
    bool escaped_ = false;
    bool overflow_ = false;
};

}  // namespace zlframe
