#pragma once
// The serial frame library: one COM port per process, one request frame out
// and one reply frame back. Every result is one byte; non-zero is success.
#include <cstdint>

extern "C" {

// Non-zero when the port name resolves to an existing tty that no one uses.
uint8_t AccessCOM(const char* portName);

// Opens the port exclusively at the given speed (raw 8N1). Closes a port
// that was open before. Zero: no port is open.
uint8_t OpenCOM(const char* portName, int32_t baud);

// Callers pass 3, 0 after a successful open; non-zero while a port is open.
uint8_t SetModeCOM(int32_t mode, int32_t option);

// Closes the open port; does nothing when none is open.
void CloseCOM(void);

// Sends one request frame. Unread input is discarded first, so a late reply
// to an earlier request can never be taken for this one.
uint8_t TxFrame(uint8_t addr, uint8_t cmd, uint8_t len, const uint8_t* data);

// Waits up to timeoutMs for the reply to the last TxFrame (same address,
// command and sequence number, good CRC). Stores at most `capacity` data
// bytes and sets *len to what it stored; *addr and *cmd get the reply's.
// Zero at the time-out, with no port open, or with no request outstanding.
uint8_t RxFrame(int32_t timeoutMs, uint8_t* addr, uint8_t* cmd, uint8_t* len, uint8_t* data,
                uint32_t capacity);
}

namespace zlframe {

// Why the last AccessCOM/OpenCOM failed, for messages that tell a missing
// permission from a port held by another program.
enum class PortError { None, NoSuchPort, NotATty, Permission, Busy, BadSpeed, Io };
PortError lastPortError();
const char* portErrorText(PortError e);

}  // namespace zlframe
