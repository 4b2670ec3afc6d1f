#include "link.h"

#include <chrono>
#include <thread>

namespace zl {

Link::Link()
    : LinkCore(kLinkBufSize, kLinkBufSize),
      sleepMs([](int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

// A read takes its record only from a reply that holds all of it; a shorter
// reply would otherwise mix in bytes of earlier replies.
bool Link::readRequest(Cmd cmd, uint8_t len, size_t need)
{
    return exchange(cmd, len, timing.replyMs) && TxLen >= need;
}

bool Link::writeAccepted() const { return TxLen == 1 && RxBuf[0] == 0; }

bool Link::writeRequest(Cmd cmd, uint8_t len, int32_t timeoutMs)
{
    return exchange(cmd, len, timeoutMs) && writeAccepted();
}

bool Link::control(Cmd cmd, uint8_t channel, uint8_t manual, uint8_t& inout)
{
    TxBuf[0] = channel;
    TxBuf[1] = manual;
    TxBuf[2] = inout;
    if (!exchange(cmd, 3, timing.replyMs) || TxLen != 1)
        return false;
    inout = RxBuf[0];
    return true;
}

// --- identification ----------------------------------------------------------

bool Link::ZL_Info_Rd(std::string& text) { return readText(Cmd::InfoRd, text, timing.replyMs); }

bool Link::ZL_Comment_Rd(std::string& text) { return readText(Cmd::CommentRd, text, timing.replyMs); }

bool Link::ZL_Serial_Rd(uint16_t& serial)
{
    if (!readRequest(Cmd::SerialRd, 0, 2))
        return false;
    serial = getU16(RxBuf.data());
    return true;
}

// --- command set -------------------------------------------------------------

bool Link::ZL_State_Rd(TChannelState& state, uint8_t channel)
{
    TxBuf[0] = channel;
    if (!readRequest(Cmd::StateRd, 1, TChannelState::kSize))
        return false;
    decode(RxBuf.data(), state);
    return true;
}

bool Link::ZL_Clock_Rd(TClock& clock)
{
    if (!readRequest(Cmd::ClockRd, 0, TClock::kSize))
        return false;
    decode(RxBuf.data(), clock);
    return true;
}

bool Link::ZL_Clock_Wr(const TClock& clock)
{
    encode(clock, TxBuf.data());
    return writeRequest(Cmd::ClockWr, TClock::kSize, timing.replyMs);
}

bool Link::ZL_Rele_Rd_Kf(TReleKf& rele, uint8_t channel)
{
    TxBuf[0] = channel;
    if (!readRequest(Cmd::ReleRdKf, 1, TReleKf::kSize))
        return false;
    decode(RxBuf.data(), rele);
    return true;
}

bool Link::ZL_Rele_Wr_Kf(const TReleKf& rele, uint8_t channel)
{
    TxBuf[0] = channel;
    encode(rele, TxBuf.data() + 1);
    return writeRequest(Cmd::ReleWrKf, 1 + TReleKf::kSize, timing.replyMs);
}

bool Link::ZL_Holidays_Rd(THolidays& days)
{
    constexpr size_t kBytes = kHolidayCount * THoliday::kSize;
    if (!readRequest(Cmd::HolidaysRd, 0, kBytes))
        return false;
    decode(RxBuf.data(), days);
    return true;
}

bool Link::ZL_Holidays_Wr(const THolidays& days)
{
    encode(days, TxBuf.data());
    return writeRequest(Cmd::HolidaysWr, kHolidayCount * THoliday::kSize, timing.replyMs);
}

bool Link::ZL_Ustavka_Rd(TDaySchedule& points, uint8_t channel, uint8_t day)
{
    constexpr size_t kBytes = kUstavkaPerDay * TUstavka::kSize;
    TxBuf[0] = channel;
    TxBuf[1] = day;
    if (!readRequest(Cmd::UstavkaRd, 2, kBytes))
        return false;
    decode(RxBuf.data(), points);
    return true;
}

bool Link::ZL_Ustavka_Wr(const TDaySchedule& points, uint8_t channel, uint8_t day)
{
    TxBuf[0] = channel;
    TxBuf[1] = day;
    encode(points, TxBuf.data() + 2);
    return writeRequest(Cmd::UstavkaWr, 2 + kUstavkaPerDay * TUstavka::kSize, timing.replyMs);
}

namespace {

// The graph travels in two pieces: points 0-24, then 25-50.
struct GrafPiece {
    uint8_t first;
    uint8_t count;
};
constexpr GrafPiece kGrafPieces[2] = {{0, 25}, {25, 26}};

}  // namespace

bool Link::ZL_Rd_Graf(TRetGraf& graf, uint8_t channel)
{
    for (const auto& piece : kGrafPieces) {
        TxBuf[0] = channel;
        TxBuf[1] = piece.first;
        TxBuf[2] = piece.count;
        if (!readRequest(Cmd::GrafRd, 3, piece.count * 2u))
            return false;
        for (size_t k = 0; k < piece.count; ++k)
            graf.Points[piece.first + k] = getI16(RxBuf.data() + 2 * k);
    }
    return true;
}

bool Link::ZL_Wr_Graf(const TRetGraf& graf, uint8_t channel)
{
    for (const auto& piece : kGrafPieces) {
        TxBuf[0] = channel;
        TxBuf[1] = piece.first;
        TxBuf[2] = piece.count;
        for (size_t k = 0; k < piece.count; ++k)
            putI16(TxBuf.data() + 3 + 2 * k, graf.Points[piece.first + k]);
        const int32_t timeout = piece.first == 0 ? timing.replyMs : timing.graphSecondMs;
        if (!writeRequest(Cmd::GrafWr, static_cast<uint8_t>(3 + 2 * piece.count), timeout))
            return false;
    }
    return true;
}

bool Link::ZL_Password_Wr(uint16_t password)
{
    putI16(TxBuf.data(), static_cast<int16_t>(password));
    // The request declares four bytes; the last two are sent as zero rather
    // than whatever an earlier request left in the buffer.
    TxBuf[2] = 0;
    TxBuf[3] = 0;
    const bool ok = writeRequest(Cmd::PasswordWr, 4, timing.replyMs);
    // The password is kept nowhere, not even in the shared transmit buffer.
    TxBuf[0] = TxBuf[1] = 0;
    return ok;
}

bool Link::ZL_TS_Rd(TSensors& sensors)
{
    for (size_t i = 0; i < kSensorCount; ++i) {
        TxBuf[0] = static_cast<uint8_t>(i);
        if (!readRequest(Cmd::TsRd, 1, TTsRec::kSize))
            return false;
        decode(RxBuf.data(), sensors[i]);
    }
    return true;
}

bool Link::ZL_TS_Wr(const TSensors& sensors)
{
    for (size_t i = 0; i < kSensorCount; ++i) {
        TxBuf[0] = static_cast<uint8_t>(i);
        putI16(TxBuf.data() + 1, sensors[i].Kb);
        putI16(TxBuf.data() + 3, sensors[i].Kc);
        if (!writeRequest(Cmd::TsWr, 5, timing.replyMs))
            return false;
    }
    return true;
}

bool Link::ZL_Channel_Rd_Kf(TChannelKf& kf, uint8_t channel)
{
    TxBuf[0] = channel;
    if (!readRequest(Cmd::ChannelRdKf, 1, TChannelKf::kSize))
        return false;
    decode(RxBuf.data(), kf);
    return true;
}

bool Link::ZL_Channel_Wr_Kf(const TChannelKf& kf, uint8_t channel)
{
    TxBuf[0] = channel;
    encode(kf, TxBuf.data() + 1);
    return writeRequest(Cmd::ChannelWrKf, 1 + TChannelKf::kSize, timing.replyMs);
}

bool Link::ZL_Rele_Control(uint8_t channel, uint8_t manual, uint8_t& rele)
{
    return control(Cmd::ReleControl, channel, manual, rele);
}

bool Link::ZL_Ch_Control(uint8_t channel, uint8_t manual, uint8_t& action)
{
    return control(Cmd::ChControl, channel, manual, action);
}

bool Link::ZL_Arc_Erase(uint8_t channel)
{
    if (ActivePort == 0)
        return false;
    TxBuf[0] = channel;
    if (!send(Cmd::ArcErase, 1))
        return false;
    // The controller erases its archive before it answers.
    if (sleepMs)
        sleepMs(timing.erasePauseMs);
    return receive(timing.replyMs) && writeAccepted();
}

}  // namespace zl
