#pragma once
// Loads the office module (korsel_calc.so) on first use, so that the viewer
// builds, starts and does everything else where no office is installed.
#include <memory>
#include <string>

#include "calcautomation.h"

namespace korsel {

inline constexpr const char* kCalcModuleFile = "korsel_calc.so";
// Raised whenever CalcAutomation changes, so a stale module is refused.
inline constexpr int kCalcModuleVersion = 1;

// A new wrapper from the module in folder (the running program's own folder
// when empty); null when the module is missing or cannot be loaded (its
// office libraries are not installed), with the reason in *why. The module
// stays loaded for the rest of the run.
std::unique_ptr<CalcAutomation> loadCalcAutomation(std::string* why = nullptr,
                                                   const std::string& folder = {});

}  // namespace korsel
