#pragma once
// The viewer's link: its own exchange core (37/41-byte buffers, the viewer's
// waits of zl::Timing), the device-information requests and the archive
// geometry (zl::archiveRecordCount in records.h). A failed request tells
// whether the frame was not sent, no reply came, or the controller refused
// an address write.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "linkcore.h"

namespace korsel {

constexpr size_t kTxBufSize = 37;
constexpr size_t kRxBufSize = 41;
constexpr size_t kCommentFieldSize = 32;

using AddrGuard = std::array<uint8_t, 2>;

// The installation-text field: the text's bytes, a zero byte, then blanks;
// a text of 32 bytes or more gives its first 32 bytes and no zero byte.
std::array<uint8_t, kCommentFieldSize> commentField(std::string_view cp1251);

// A guard code as stored in the settings: two hexadecimal bytes in wire
// order, with or without a blank between them ("A5 5A", "a55a").
std::optional<AddrGuard> parseAddrGuard(std::string_view text);

class ViewerLink : public zl::LinkCore {
public:
    // Carried in front of the new address by every address write.
    AddrGuard AddrWriteGuard;
    int8_t ChannelCount = 0;
    uint32_t RecordCount = 0;
    uint8_t BlockSize = 0;

    ViewerLink();

    // Reads. Texts are CP1251 bytes up to the first zero byte or the reply's
    // length. On failure the out argument is left as it was.
    bool ZL_Info_Rd(std::string& text);
    bool ZL_Serial_Rd(uint16_t& serial);
    bool ZL_Addr_Rd(uint8_t& addr);
    bool ZL_Comment_Rd(std::string& text);

    // Writes; a reply frame counts as done, except for the address write,
    // which is taken only from a reply whose first byte is 0: a first byte
    // other than 0 (whatever the reply's length) or an empty reply refuses
    // it. The address write goes to DevAddr and, once taken, moves DevAddr
    // to the new address.
    bool ZL_Addr_Wr(uint8_t newAddr);
    bool ZL_Serial_Wr(uint16_t serial);
    bool ZL_Comment_Wr(std::string_view cp1251);

    // Why the last request failed, for the user (UTF-8): "TX Error",
    // "RX Error" or the refusal; empty after success.
    std::string failureText() const;

protected:
    // The mode is set twice; the first answer decides.
    bool setLineMode() override;

private:
    bool refused_ = false;
};

}  // namespace korsel
