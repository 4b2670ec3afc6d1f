#pragma once
// Tenths, hundredths and BCD to text and back. All results are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records.h"

namespace zl {

// One decimal with a comma whatever the locale; "???,?" for -3000.
std::string TempToStr(int32_t tenths);
// TempToStr followed by " C°"; "???,?" alone for -3000.
std::string TempToStrC(int32_t tenths);
// Packed BCD of 0..99 (the low 8 bits of q*16 + r for other inputs).
uint8_t ByteToBcd(int8_t v);

// Two upper-case hex digits, the byte as stored (BCD shows as its digits).
std::string HexByte(uint8_t b);
std::string ClockDateText(const TClock& c);  // "31.12.09"
std::string ClockTimeText(const TClock& c);  // "23:59:05"
std::string ClockHourMinText(const TClock& c);  // "23:59"

// Typed decimal text to a fixed-point int16 with `decimals` places (1 for
// tenths, 2 for hundredths). Digits past those places are cut toward zero,
// taken as text so 0,57 is exactly 57 hundredths. Both ',' and '.' are
// decimal separators whatever the locale; blanks around the number are
// allowed. nullopt for text that is no number and for a value that does not
// fit int16.
std::optional<int16_t> parseFixed(std::string_view text, int decimals);
inline std::optional<int16_t> parseTenths(std::string_view t) { return parseFixed(t, 1); }
inline std::optional<int16_t> parseHundredths(std::string_view t) { return parseFixed(t, 2); }

}  // namespace zl
