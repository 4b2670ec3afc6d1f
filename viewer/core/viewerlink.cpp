#include "viewerlink.h"

#include <algorithm>

#include "records.h"

namespace korsel {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

std::array<uint8_t, kCommentFieldSize> commentField(std::string_view cp1251)
{
    std::array<uint8_t, kCommentFieldSize> field;
    field.fill(' ');
    const size_t n = std::min(cp1251.size(), field.size());
    std::copy_n(cp1251.begin(), n, field.begin());
    if (n < field.size())
        field[n] = 0;
    return field;
}

std::optional<AddrGuard> parseAddrGuard(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\t')
            continue;
        if (hexDigit(c) < 0)
            return std::nullopt;
        digits += c;
    }
    if (digits.size() != 4)
        return std::nullopt;
    return AddrGuard{uint8_t(hexDigit(digits[0]) << 4 | hexDigit(digits[1])),
                     uint8_t(hexDigit(digits[2]) << 4 | hexDigit(digits[3]))};
}

ViewerLink::ViewerLink() : LinkCore(kTxBufSize, kRxBufSize), AddrWriteGuard(zl::kAddrWriteGuardDefault) {}

bool ViewerLink::setLineMode()
{
    if (!SetModeCOM(3, 0))
        return false;
    SetModeCOM(3, 0);
    return true;
}

bool ViewerLink::ZL_Info_Rd(std::string& text)
{
    refused_ = false;
    return readText(zl::Cmd::InfoRd, text, timing.viewerReplyMs);
}

bool ViewerLink::ZL_Comment_Rd(std::string& text)
{
    refused_ = false;
    return readText(zl::Cmd::CommentRd, text, timing.viewerReplyMs);
}

bool ViewerLink::ZL_Serial_Rd(uint16_t& serial)
{
    refused_ = false;
    if (!exchange(zl::Cmd::SerialRd, 0, timing.viewerReplyMs))
        return false;
    serial = zl::getU16(RxBuf.data());
    return true;
}

bool ViewerLink::ZL_Addr_Rd(uint8_t& addr)
{
    refused_ = false;
    if (!exchange(zl::Cmd::AddrRd, 0, timing.viewerReplyMs))
        return false;
    addr = RxBuf[0];
    return true;
}

bool ViewerLink::ZL_Addr_Wr(uint8_t newAddr)
{
    refused_ = false;
    TxBuf[0] = AddrWriteGuard[0];
    TxBuf[1] = AddrWriteGuard[1];
    TxBuf[2] = newAddr;
    if (!exchange(zl::Cmd::AddrWr, 3, timing.viewerReplyMs))
        return false;
    // A refused write must not move the viewer to an address nobody answers.
    // After the reply TxLen holds its length: a first byte other than 0
    // refuses, whatever follows it; a reply without data is no acceptance
    // (an accepting controller answers 0) and leaves the address as well.
    if (TxLen == 0 || RxBuf[0] != 0) {
        refused_ = true;
        return false;
    }
    DevAddr = newAddr;
    return true;
}

bool ViewerLink::ZL_Serial_Wr(uint16_t serial)
{
    refused_ = false;
    TxBuf[0] = uint8_t(serial & 0xFF);
    TxBuf[1] = uint8_t(serial >> 8);
    return exchange(zl::Cmd::SerialWr, 2, timing.viewerReplyMs);
}

bool ViewerLink::ZL_Comment_Wr(std::string_view cp1251)
{
    refused_ = false;
    const auto field = commentField(cp1251);
    std::copy(field.begin(), field.end(), TxBuf.begin());
    return exchange(zl::Cmd::CommentWr, uint8_t(field.size()), timing.viewerTextWriteMs);
}

std::string ViewerLink::failureText() const
{
    if (refused_)
        return "Регулятор не принял новый сетевой адрес!";
    switch (failedStep()) {
    case zl::Step::Send: return "TX Error";
    case zl::Step::Receive: return "RX Error";
    case zl::Step::None: break;
    }
    return {};
}

}  // namespace korsel
