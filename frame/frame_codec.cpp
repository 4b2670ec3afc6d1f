#include "frame_codec.h"

namespace zlframe {

namespace {
// addr ctl cmd len + 255 data + 2 crc
constexpr size_t kMaxBody = 4 + 255 + 2;

void putEscaped(std::vector<uint8_t>& out, uint8_t b)
{
    if (b == kFlag || b == kEscape) {
        out.push_back(kEscape);
        out.push_back(static_cast<uint8_t>(b ^ kEscapeXor));
    } else {
        out.push_back(b);
    }
}
}  // namespace

uint16_t crc16(const uint8_t* p, size_t n)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint16_t>(p[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc =
                (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

std::vector<uint8_t> encodeFrame(const Frame& f, uint16_t crcXor)
{
    if (f.data.size() > 255)
        return {};
    std::vector<uint8_t> body{f.addr, f.control, f.cmd, static_cast<uint8_t>(f.data.size())};
    body.insert(body.end(), f.data.begin(), f.data.end());
    const uint16_t crc = crc16(body.data(), body.size()) ^ crcXor;
    body.push_back(static_cast<uint8_t>(crc & 0xFF));
    body.push_back(static_cast<uint8_t>(crc >> 8));

    std::vector<uint8_t> out;
    out.reserve(body.size() * 2 + 2);
    out.push_back(kFlag);
    for (uint8_t b : body)
        putEscaped(out, b);
    out.push_back(kFlag);
    return out;
}

void FrameParser::reset()
{
    body_.clear();
    inFrame_ = false;
    escaped_ = false;
    overflow_ = false;
}

bool FrameParser::finish(Frame& out)
{
    const bool ok =
        !overflow_ && !escaped_ && body_.size() >= 6 && body_.size() == static_cast<size_t>(body_[3]) + 6 &&
        crc16(body_.data(), body_.size() - 2) == (body_[body_.size() - 2] | (body_[body_.size() - 1] << 8));
    if (ok) {
        out.addr = body_[0];
        out.control = body_[1];
        out.cmd = body_[2];
        out.data.assign(body_.begin() + 4, body_.end() - 2);
    }
    // The closing flag may also open the next frame.
    body_.clear();
    escaped_ = false;
    overflow_ = false;
    inFrame_ = true;
    return ok;
}

bool FrameParser::push(uint8_t b, Frame& out)
{
    if (b == kFlag)
        return finish(out);
    if (!inFrame_)
        return false;
    if (b == kEscape) {
        escaped_ = true;
        return false;
    }
    if (escaped_) {
        b ^= kEscapeXor;
        escaped_ = false;
    }
    if (body_.size() >= kMaxBody)
        overflow_ = true;
    else
        body_.push_back(b);
    return false;
}

}  // namespace zlframe
