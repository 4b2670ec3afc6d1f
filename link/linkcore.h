#pragma once
// The exchange core both programs' links stand on: the port in use, the
// network address, the shared frame cells and one request/reply exchange
// that tells which step failed. The command sets live above it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commands.h"
#include "timing.h"
#include "zlframe.h"

namespace zl {

// Where the last request stopped: not sent, or no reply within its time-out.
enum class Step { None, Send, Receive };

// "COM" + decimal number, as the frame library expects.
std::string portName(int32_t port);

class LinkCore {
public:
    // Link state, under the names the programs use.
    uint8_t DevAddr = 1;
    int32_t ComSpeed = 115200;
    int32_t ActivePort = 0;
    uint8_t TxCmd = 0;
    uint8_t TxLen = 0;
    std::vector<uint8_t> TxBuf, RxBuf;  // zeroed, of the sizes given
    // The waits of the command sets above; the programs keep the defaults.
    Timing timing;

    LinkCore(size_t txSize, size_t rxSize);
    virtual ~LinkCore() = default;

    // Port handling. A port number outside 1..255 fails without touching
    // the file system.
    uint8_t PortAccessible(int32_t port);
    // 0 closes the port in use; the port in use is kept as it is, whatever
    // the speed; any other port replaces it, and a failed open leaves none.
    bool PortOpen(int32_t port, int32_t speed);
    void ClosePort();

    // Why the last PortAccessible or PortOpen failed (None after success).
    zlframe::PortError lastPortError() const { return portError_; }
    // UTF-8 text for the user; empty for None.
    static std::string portErrorText(zlframe::PortError e);

    // One request on the shared cells: the command and TxBuf[0..len) out,
    // then the reply into RxBuf (at most its size; TxLen becomes the reply
    // length). With no port in use nothing is sent and the request fails at
    // Step::Send.
    bool exchange(Cmd cmd, uint8_t len, int32_t timeoutMs);
    // The two halves, for requests that pause between them or receive after
    // a failed send. Neither looks at ActivePort.
    bool send(Cmd cmd, uint8_t len);
    bool receive(int32_t timeoutMs);
    // The step the last request failed at; None after success.
    Step failedStep() const { return failed_; }

    // A text reply: RxBuf up to the first zero byte or the reply's length.
    // On failure the text is left as it was.
    bool readText(Cmd cmd, std::string& text, int32_t timeoutMs);

protected:
    // Sets the line mode of a port that has just opened. False fails the
    // open and the port is closed again; the tool's link sets it once and
    // takes the answer on trust.
    virtual bool setLineMode();

private:
    zlframe::PortError portError_ = zlframe::PortError::None;
    Step failed_ = Step::None;
};

}  // namespace zl
