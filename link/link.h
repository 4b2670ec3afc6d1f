#pragma once
// The link of the configuration tool: the exchange core with 128-byte
// buffers and one operation per controller command. All on the program's
// one thread; one request ends before the next begins.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "linkcore.h"
#include "records.h"

namespace zl {

constexpr int kLinkBufSize = 128;

class Link : public LinkCore {
public:
    // The archive erase sleeps here between send and reply, for
    // timing.erasePauseMs; tests watch it or shorten the pause.
    std::function<void(int32_t ms)> sleepMs;

    Link();

    // Identification. Texts are the controller's CP1251 bytes, ending at the
    // first zero byte or at the reply's length. On failure the out argument
    // is left as it was.
    bool ZL_Info_Rd(std::string& text);
    bool ZL_Comment_Rd(std::string& text);
    bool ZL_Serial_Rd(uint16_t& serial);

    // Command set. Fixed-size reads fail, leaving the record as it was, when
    // the reply is shorter than the record; longer replies are cut.
    bool ZL_State_Rd(TChannelState& state, uint8_t channel);
    bool ZL_Clock_Rd(TClock& clock);
    bool ZL_Clock_Wr(const TClock& clock);
    bool ZL_Rele_Rd_Kf(TReleKf& rele, uint8_t channel);
    bool ZL_Rele_Wr_Kf(const TReleKf& rele, uint8_t channel);
    bool ZL_Holidays_Rd(THolidays& days);
    bool ZL_Holidays_Wr(const THolidays& days);
    bool ZL_Ustavka_Rd(TDaySchedule& points, uint8_t channel, uint8_t day);
    bool ZL_Ustavka_Wr(const TDaySchedule& points, uint8_t channel, uint8_t day);
    bool ZL_Rd_Graf(TRetGraf& graf, uint8_t channel);
    bool ZL_Wr_Graf(const TRetGraf& graf, uint8_t channel);
    bool ZL_Password_Wr(uint16_t password);
    bool ZL_TS_Rd(TSensors& sensors);
    bool ZL_TS_Wr(const TSensors& sensors);
    bool ZL_Channel_Rd_Kf(TChannelKf& kf, uint8_t channel);
    bool ZL_Channel_Wr_Kf(const TChannelKf& kf, uint8_t channel);
    bool ZL_Rele_Control(uint8_t channel, uint8_t manual, uint8_t& rele);
    bool ZL_Ch_Control(uint8_t channel, uint8_t manual, uint8_t& action);
    bool ZL_Arc_Erase(uint8_t channel);

private:
    bool readRequest(Cmd cmd, uint8_t len, size_t need);
    bool writeRequest(Cmd cmd, uint8_t len, int32_t timeoutMs);
    bool writeAccepted() const;
    bool control(Cmd cmd, uint8_t channel, uint8_t manual, uint8_t& inout);
};

}  // namespace zl
