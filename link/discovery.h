#pragma once
// The search for the controller on the COM ports, the same for both
// programs: which port answers as a controller, and why ports that could
// not even be tried were refused.
#include <cstdint>
#include <string>
#include <vector>

#include "linkcore.h"

namespace zl {

// What an identity text must contain to be the controller (UTF-8 here; the
// controller sends it in CP1251), and what marks a two-channel one.
inline constexpr const char* kControllerMark = "Тавс ЗL-41";
inline constexpr const char* kTwoChannelMark = "-2К";

struct Discovery {
    int32_t port = 0;                   // 0: no controller found
    std::string info;                   // identity text (CP1251) of the found controller
    int channels = 0;                   // 2 when info contains "-2К", else 1; 0 when not found
    std::vector<std::string> problems;  // UTF-8 lines, one per port refused for a reason the user can fix
};

// Tries firstPort, then COM1..COM19, at link.ComSpeed and link.DevAddr; a
// port is taken when it opens and the identity request (command 3, reply
// time-out replyTimeoutMs) answers with a text containing "Тавс ЗL-41". On
// return the found port is open and link.ActivePort is it; otherwise no
// port is open and ActivePort is 0.
Discovery discover(LinkCore& link, int32_t firstPort, int32_t replyTimeoutMs);

}  // namespace zl
