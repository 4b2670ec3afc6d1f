#include "codecs.h"

#include <cstdlib>

namespace zl {

// Integer formatting only: the programs run under the user's locale
// (QApplication sets it), and a tenths value must always show a comma.
std::string TempToStr(int32_t tenths)
{
    if (tenths == kMissing)
        return "???,?";
    const int64_t v = tenths;
    const int64_t a = v < 0 ? -v : v;
    std::string s;
    if (v < 0)
        s += '-';
    s += std::to_string(a / 10);
    s += ',';
    s += static_cast<char>('0' + a % 10);
    return s;
}

std::string TempToStrC(int32_t tenths)
{
    if (tenths == kMissing)
        return "???,?";
    return TempToStr(tenths) + " C\xC2\xB0";
}

uint8_t ByteToBcd(int8_t v)
{
    const int q = v / 10;  // truncates toward zero
    const int r = v - 10 * q;
    return static_cast<uint8_t>((q * 16 + r) & 0xFF);
}

std::string HexByte(uint8_t b)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

std::string ClockDateText(const TClock& c)
{
    return HexByte(c.Day) + "." + HexByte(c.Month) + "." + HexByte(c.Year);
}

std::string ClockTimeText(const TClock& c)
{
    return HexByte(c.Hour) + ":" + HexByte(c.Min) + ":" + HexByte(c.Sec);
}

std::string ClockHourMinText(const TClock& c)
{
    return HexByte(c.Hour) + ":" + HexByte(c.Min);
}

std::optional<int16_t> parseFixed(std::string_view text, int decimals)
{
    if (decimals < 0 || decimals > 4)
        return std::nullopt;
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };

    size_t i = 0;
    const size_t n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }

    // Accumulates whole units scaled by 10^decimals; anything past 32768
    // cannot fit, so stop counting there instead of overflowing.
    constexpr int64_t kCap = 100000;
    int64_t whole = 0;
    int64_t frac = 0;
    int fracDigits = 0;
    int digits = 0;
    bool separator = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (isDigit(c)) {
            ++digits;
            if (!separator) {
                whole = whole * 10 + (c - '0');
                if (whole > kCap)
                    whole = kCap;
            } else if (fracDigits < decimals) {
                frac = frac * 10 + (c - '0');
                ++fracDigits;
            }
        } else if ((c == ',' || c == '.') && !separator) {
            separator = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::nullopt;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i != n)
        return std::nullopt;

    int64_t scale = 1;
    for (int k = 0; k < decimals; ++k)
        scale *= 10;
    for (int k = fracDigits; k < decimals; ++k)
        frac *= 10;
    int64_t value = whole * scale + frac;
    if (negative)
        value = -value;
    if (value < INT16_MIN || value > INT16_MAX)
        return std::nullopt;
    return static_cast<int16_t>(value);
}

}  // namespace zl
