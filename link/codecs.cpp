#include "codecs.h"

#include <algorithm>
#include <limits>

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

std::string ClockHourMinText(const TClock& c) { return HexByte(c.Hour) + ":" + HexByte(c.Min); }

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

int digitOf(char c, int base)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Far past every range a caller checks, and still no overflow once scaled
// by 10^4 or shifted by one more hexadecimal digit.
constexpr int64_t kSaturation = 100'000'000'000'000;

// A number as its text writes it.
struct Scanned {
    bool number = false;
    bool negative = false;
    bool hex = false;
    int64_t whole = 0;  // saturated at kSaturation
    int64_t frac = 0;   // the first `decimals` digits after the separator
};

// The one reading of a number's text. `decimals` < 0: a whole number, no
// separator; otherwise one ',' or '.' may stand among the digits.
Scanned scan(std::string_view text, const IntSyntax& syntax, int decimals)
{
    Scanned s;
    size_t i = 0;
    const size_t n = text.size();
    if (syntax.leadingBlanks)
        while (i < n && isBlank(text[i]))
            ++i;
    if (i < n && ((text[i] == '-' && syntax.minus) || (text[i] == '+' && syntax.plus))) {
        s.negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (syntax.digits == IntSyntax::Hex) {
        base = 16;
    } else if (syntax.digits == IntSyntax::DecimalOrHex) {
        if (i < n && text[i] == '$') {
            base = 16;
            ++i;
        } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
    }
    s.hex = base == 16;

    int digits = 0;
    int fracDigits = 0;
    bool separator = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (const int d = digitOf(c, base); d >= 0) {
            ++digits;
            if (!separator) {
                s.whole = std::min(s.whole * base + d, kSaturation);
            } else if (fracDigits < decimals) {
                s.frac = s.frac * 10 + d;
                ++fracDigits;
            }
        } else if (decimals >= 0 && (c == ',' || c == '.') && !separator) {
            separator = true;
        } else {
            break;
        }
    }
    for (; fracDigits < decimals; ++fracDigits)
        s.frac *= 10;
    if (syntax.trailingBlanks)
        while (i < n && isBlank(text[i]))
            ++i;
    s.number = digits > 0 && i == n;
    return s;
}

template <class T>
Number<T> checked(int64_t value, int64_t lo, int64_t hi)
{
    if (value < lo || value > hi) {
        constexpr int64_t kMin = std::numeric_limits<T>::min(), kMax = std::numeric_limits<T>::max();
        return {static_cast<T>(std::clamp(value, kMin, kMax)), NumberError::OutOfRange};
    }
    return {static_cast<T>(value), NumberError::None};
}

}  // namespace

Number<int64_t> parseInt(std::string_view text, int64_t lo, int64_t hi, IntSyntax syntax)
{
    const Scanned s = scan(text, syntax, -1);
    if (!s.number)
        return {};
    int64_t v = s.negative ? -s.whole : s.whole;
    if (s.hex && syntax.digits == IntSyntax::DecimalOrHex && v > INT32_MAX && v <= int64_t(UINT32_MAX))
        v = static_cast<int32_t>(static_cast<uint32_t>(v));
    return checked<int64_t>(v, lo, hi);
}

int64_t clampInt(std::string_view text, int64_t lo, int64_t hi, IntSyntax syntax)
{
    const Number<int64_t> n = parseInt(text, lo, hi, syntax);
    return n.error == NumberError::NotNumber ? lo : std::clamp(n.value, lo, hi);
}

Number<int16_t> parseFixed(std::string_view text, int decimals, int lo, int hi)
{
    if (decimals < 0 || decimals > 4)
        return {};
    const Scanned s = scan(text, IntSyntax{}, decimals);
    if (!s.number)
        return {};
    int64_t scale = 1;
    for (int k = 0; k < decimals; ++k)
        scale *= 10;
    const int64_t v = s.whole * scale + s.frac;
    return checked<int16_t>(s.negative ? -v : v, std::max(lo, INT16_MIN), std::min(hi, INT16_MAX));
}

}  // namespace zl
