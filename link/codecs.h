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
std::string ClockDateText(const TClock& c);     // "31.12.09"
std::string ClockTimeText(const TClock& c);     // "23:59:05"
std::string ClockHourMinText(const TClock& c);  // "23:59"

// ------------------------------------------------------- typed numbers
// One reader for every number a user or a command line gives: the pages'
// fields and cells, the dialogs, the INI files, the simulator's options.
// It says why it refused, so each caller keeps its own message.

enum class NumberError : uint8_t {
    None,
    NotNumber,   // not the shape of a number at all
    OutOfRange,  // a number, but not one the caller takes
};

// A number read from text, or why there is none. An out-of-range number
// keeps its value, saturated at the type's ends (far past any range for
// whole numbers), so a caller can still bring it to the nearer end.
template <class T>
struct Number {
    T value{};
    NumberError error = NumberError::NotNumber;

    bool ok() const { return error == NumberError::None; }
    explicit operator bool() const { return ok(); }
    std::optional<T> optional() const { return ok() ? std::optional<T>(value) : std::nullopt; }
};

// What the text of a whole number may hold around its digits. Blanks are
// ' ' and '\t'; a sign stands before any blank-free digits ("- 1" is none).
struct IntSyntax {
    bool leadingBlanks = true;
    bool trailingBlanks = true;
    bool plus = true;
    bool minus = true;
    enum Digits : uint8_t {
        Decimal,
        // "$1F" or "0x1F" after the sign, else decimal; hexadecimal up to
        // FFFFFFFF reads as a 32-bit pattern ("$FFFFFFFF" is -1).
        DecimalOrHex,
        Hex,  // hexadecimal digits alone, no prefix
    } digits = Decimal;
};

// The rules of the callers that differ, each with its reason; a spin box
// takes the plain IntSyntax{} (blanks either side, a sign, decimal).
//
// The tool's dialogs, the week schedule's hours and minutes and the INI
// files read whole numbers as the forms' class library does, hexadecimal
// included; blanks either side are let through, as the INI files always had.
inline constexpr IntSyntax kLibraryInt{.digits = IntSyntax::DecimalOrHex};
// The holiday cells and the parts of the clock and password fields: a
// trailing blank is no number, since that is what an unfilled position of
// a mask leaves behind.
inline constexpr IntSyntax kCellInt{.trailingBlanks = false};
// Command-line values are the digits alone: a typing slip there should stop
// the program, not be read generously. The caller allows '-' where its
// range has negative numbers.
inline constexpr IntSyntax kOptionInt{
    .leadingBlanks = false, .trailingBlanks = false, .plus = false, .minus = false};

// A whole number in lo..hi.
Number<int64_t> parseInt(std::string_view text, int64_t lo, int64_t hi, IntSyntax syntax = {});
// The spin-box reading: a number outside lo..hi is brought to the nearer
// end, and text that is no number reads as lo.
int64_t clampInt(std::string_view text, int64_t lo, int64_t hi, IntSyntax syntax = {});

// Typed decimal text to fixed point with `decimals` places (1 for tenths, 2
// for hundredths), checked against lo..hi. Digits past those places are cut
// toward zero, taken as text so 0,57 is exactly 57 hundredths. Both ',' and
// '.' are decimal separators whatever the locale (a mask's comma must read
// under any locale); blanks around the number are allowed. A number that
// does not fit int16 is out of range, never wrapped.
Number<int16_t> parseFixed(std::string_view text, int decimals, int lo = INT16_MIN, int hi = INT16_MAX);
inline Number<int16_t> parseTenths(std::string_view t) { return parseFixed(t, 1); }
// Only the sensor gain Kb counts in hundredths.
inline Number<int16_t> parseHundredths(std::string_view t) { return parseFixed(t, 2); }

}  // namespace zl
