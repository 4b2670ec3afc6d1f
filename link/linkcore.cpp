#include "linkcore.h"

#include <algorithm>

namespace zl {

namespace {

bool validPort(int32_t port) { return port >= 1 && port <= 255; }

}  // namespace

std::string portName(int32_t port) { return "COM" + std::to_string(port); }

LinkCore::LinkCore(size_t txSize, size_t rxSize) : TxBuf(txSize, 0), RxBuf(rxSize, 0) {}

uint8_t LinkCore::PortAccessible(int32_t port)
{
    if (!validPort(port)) {
        portError_ = zlframe::PortError::NoSuchPort;
        return 0;
    }
    const uint8_t ok = AccessCOM(portName(port).c_str());
    portError_ = ok ? zlframe::PortError::None : zlframe::lastPortError();
    return ok;
}

bool LinkCore::PortOpen(int32_t port, int32_t speed)
{
    portError_ = zlframe::PortError::None;
    if (port == 0) {
        if (ActivePort != 0)
            CloseCOM();
        ActivePort = 0;
        return false;
    }
    if (port == ActivePort)
        return true;
    if (ActivePort != 0)
        CloseCOM();
    ActivePort = 0;
    // A bad number is treated like a port that does not open; the library
    // is never asked to resolve a name such as "COM-1".
    if (!validPort(port)) {
        portError_ = zlframe::PortError::NoSuchPort;
        return false;
    }
    if (!OpenCOM(portName(port).c_str(), speed)) {
        portError_ = zlframe::lastPortError();
        return false;
    }
    if (!setLineMode()) {
        CloseCOM();
        portError_ = zlframe::PortError::Io;
        return false;
    }
    ActivePort = port;
    return true;
}

bool LinkCore::setLineMode()
{
    SetModeCOM(3, 0);
    return true;
}

void LinkCore::ClosePort()
{
    CloseCOM();
    ActivePort = 0;
}

std::string LinkCore::portErrorText(zlframe::PortError e) { return zlframe::portErrorText(e); }

bool LinkCore::send(Cmd cmd, uint8_t len)
{
    TxCmd = code(cmd);
    TxLen = len;
    // The library takes the length on trust; never let it read past TxBuf.
    const bool sent = len <= TxBuf.size() && TxFrame(DevAddr, TxCmd, TxLen, TxBuf.data()) != 0;
    failed_ = sent ? Step::None : Step::Send;
    return sent;
}

bool LinkCore::receive(int32_t timeoutMs)
{
    const bool got =
        RxFrame(timeoutMs, &DevAddr, &TxCmd, &TxLen, RxBuf.data(), static_cast<uint32_t>(RxBuf.size())) != 0;
    failed_ = got ? Step::None : Step::Receive;
    return got;
}

bool LinkCore::exchange(Cmd cmd, uint8_t len, int32_t timeoutMs)
{
    if (ActivePort == 0) {
        failed_ = Step::Send;
        return false;
    }
    return send(cmd, len) && receive(timeoutMs);
}

bool LinkCore::readText(Cmd cmd, std::string& text, int32_t timeoutMs)
{
    if (!exchange(cmd, 0, timeoutMs))
        return false;
    const size_t n = std::min<size_t>(TxLen, RxBuf.size());
    const auto* begin = RxBuf.data();
    const auto* end = std::find(begin, begin + n, uint8_t{0});
    text.assign(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
    return true;
}

}  // namespace zl
