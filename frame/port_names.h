#pragma once
// "COMn" names to Linux device paths. With ZL_PORTS_DIR set, COMn is
// $ZL_PORTS_DIR/COMn and nothing else; otherwise COMn is the n-th serial port
// present: /dev/ttyUSB*, then /dev/ttyACM*, then the real UARTs among
// /dev/ttyS*, each group in numeric order. See docs/ports.md.
#include <optional>
#include <string>
#include <vector>

namespace zlframe {

constexpr int kMaxPortNumber = 255;

// n for "COMn" with n in 1..255 written without leading zeros; 0 otherwise.
int portNumber(const char* name);

// Device path for a port name; nullopt when the name is not a port or no
// such port is present. The path is not checked when ZL_PORTS_DIR is set.
std::optional<std::string> resolvePort(const char* name);

struct PortEntry {
    int number;        // n of COMn
    std::string path;  // what it opens
};

// The current COMn mapping, the way resolvePort sees it.
std::vector<PortEntry> listPorts();

// Serial devices found under devDir, in COMn order (element 0 is COM1).
// sysTtyDir is where the kernel reports each tty's UART type.
std::vector<std::string> enumerateSerialDevices(const std::string& devDir, const std::string& sysTtyDir);

// Tests point discovery at a fake /dev and /sys/class/tty; empty strings
// restore the real ones.
void setDeviceDirsForTesting(const std::string& devDir, const std::string& sysTtyDir);

}  // namespace zlframe
