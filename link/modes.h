#pragma once
// Names of the channel modes, by the mode code the controller reports and
// takes. The mode selector, the live table and the statistics log all show
// these texts (UTF-8).
#include <array>
#include <string>

namespace zl {

inline constexpr std::array<const char*, 8> kModeNames{
    "Отключен", "ГВС", "ГВС по гр.", "ГВС по зн.", "ОТП", "ОТП по гр.", "ОТП по ГО", "Ручной",
};

// The name of a mode code; empty for a code without one.
inline std::string modeName(int mode)
{
    return mode >= 0 && mode < int(kModeNames.size()) ? kModeNames[size_t(mode)] : std::string();
}

}  // namespace zl
