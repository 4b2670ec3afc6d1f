// Value codecs. Every table runs under the "C" locale and under one whose
// decimal separator is a comma: the results must not change.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <optional>
#include <string>

#include "codecs.h"
#include "cp1251.h"

namespace {

// A locale with a decimal comma: an installed one, or one compiled into a
// private folder when the system has none (LOCPATH points glibc there).
class CommaLocale {
public:
    // The function-local static probes and builds the locale only once per process. All
    // comma-locale runs then share the result, which is nullptr when no such locale is available.
    static const char* name()
    {
        static CommaLocale instance;
        return instance.name_;
    }

private:
    // Installed locales are tried first. Failing those, localedef compiles de_DE into the
    // temporary folder. Because that folder belongs to the static instance, the compiled locale
    // stays on disk for as long as the process runs.
    CommaLocale()
    {
        for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "ru_RU.UTF-8", "ru_RU.utf8", "fr_FR.UTF-8"})
            if (hasComma(n)) {
                name_ = n;
                return;
            }
        if (!dir_.isValid())
            return;
        const std::string target = dir_.path().toStdString() + "/de_DE.UTF-8";
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return;
        // LOCPATH must be set before the second probe, so that glibc looks in the private folder.
        setenv("LOCPATH", dir_.path().toLocal8Bit().constData(), 1);
        if (hasComma("de_DE.UTF-8"))
            name_ = "de_DE.UTF-8";
    }

    static bool hasComma(const char* n)
    {
        // A locale that is not installed makes setlocale return null, and the short-circuit then
        // gives false. The reset to "C" on both paths means that probing never leaves the process
        // in another locale.
        const bool ok = std::setlocale(LC_ALL, n) && *std::localeconv()->decimal_point == ',';
        std::setlocale(LC_ALL, "C");
        return ok;
    }

    QTemporaryDir dir_;
    const char* name_ = nullptr;
};

// SetUp switches both the C locale and the C++ global locale, so formatting through either path
// sees the comma separator. The "comma" parameter skips the test when no such locale exists.
class Codecs : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const char* n = GetParam();
        if (std::string(n) == "comma") {
            n = CommaLocale::name();
            if (!n)
                GTEST_SKIP() << "no locale with a decimal comma here";
        }
        ASSERT_NE(std::setlocale(LC_ALL, n), nullptr);
        std::locale::global(std::locale(n));
    }
    void TearDown() override
    {
        // Both locales go back to "C" so that tests in other suites run unaffected.
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }
};

TEST_P(Codecs, TempToStr)
{
    const std::pair<int32_t, const char*> cases[] = {
        {235, "23,5"},       {-5, "-0,5"},      {0, "0,0"},       {32767, "3276,7"},
        {-32768, "-3276,8"}, {-2999, "-299,9"}, {-3000, "???,?"}, {-3001, "-300,1"},
        {10, "1,0"},         {-10, "-1,0"},     {9, "0,9"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(zl::TempToStr(v), text) << v;
}

TEST_P(Codecs, TempToStrC)
{
    EXPECT_EQ(zl::TempToStrC(215), "21,5 C\xC2\xB0");
    EXPECT_EQ(zl::TempToStrC(-3000), "???,?");
    EXPECT_EQ(zl::cp1251::fromUtf8(zl::TempToStrC(215)), "21,5 C\xB0");
    EXPECT_EQ(zl::cp1251::fromUtf8(zl::TempToStrC(-15)), "-1,5 C\xB0");
}

TEST_P(Codecs, ByteToBcdAndClockTexts)
{
    // The tens digit goes into the high nibble and the units digit into the low nibble, so 59
    // becomes 0x59.
    const std::pair<int, int> bcd[] = {{59, 0x59}, {7, 0x07}, {0, 0x00}, {99, 0x99}, {10, 0x10}};
    for (const auto& [v, b] : bcd)
        EXPECT_EQ(zl::ByteToBcd(static_cast<int8_t>(v)), b) << v;
    // Outside 0..99 the low byte of q*16 + r: -1 -> 0xFF, 127 -> 12*16+7.
    EXPECT_EQ(zl::ByteToBcd(-1), 0xFF);
    EXPECT_EQ(zl::ByteToBcd(127), uint8_t(12 * 16 + 7));

    // By the expected texts, the date is built from the fifth, sixth and seventh bytes, and the
    // time from the third, second and first. The fourth byte appears in neither. Each byte prints
    // as two hex digits, so BCD reads as decimal.
    const zl::TClock c{0x05, 0x59, 0x23, 0x07, 0x31, 0x12, 0x09};
    EXPECT_EQ(zl::ClockDateText(c), "31.12.09");
    EXPECT_EQ(zl::ClockTimeText(c), "23:59:05");
    EXPECT_EQ(zl::ClockHourMinText(c), "23:59");
    EXPECT_EQ(zl::HexByte(0x3A), "3A");
    EXPECT_EQ(zl::HexByte(0x00), "00");
    EXPECT_EQ(zl::HexByte(0xFF), "FF");
    // Bytes that are not BCD are printed as hex without being checked, so 0x3A shows as "3A".
    const zl::TClock odd{0x3A, 0x0B, 0xFF, 1, 0x3A, 0x00, 0xC0};
    EXPECT_EQ(zl::ClockDateText(odd), "3A.00.C0");
    EXPECT_EQ(zl::ClockTimeText(odd), "FF:0B:3A");
}

TEST_P(Codecs, ParseFixed)
{
    using enum zl::NumberError;
    struct Case {
        const char* text;
        int decimals;
        std::optional<int16_t> value;
        zl::NumberError error = None;
    };
    // The result is the text scaled by 10^decimals. Comma and dot are both accepted, surrounding
    // spaces and tabs are trimmed, and extra digits are cut toward zero, so "12.39" gives 123 and
    // "-0,05" gives 0. Short fractions are padded, so "1,1" at 2 decimals gives 110. Either part
    // may be empty ("+7,", ",5"). The int16 range ends at 3276,7 and -3276,8.
    const Case cases[] = {
        {"12,3", 1, 123},
        {"12.39", 1, 123},
        {" -0,55 ", 1, -5},
        {"0,57", 2, 57},
        {"1,05", 2, 105},
        {"0,95", 2, 95},
        {"1,1", 2, 110},
        {"12", 1, 120},
        {"+7,", 1, 70},
        {",5", 1, 5},
        {"-0,05", 1, 0},
        {"\t21,5\t", 1, 215},
        {"0003,2", 1, 32},
        {"3276,7", 1, 32767},
        {"-3276,8", 1, -32768},
        {"3276,8", 1, std::nullopt, OutOfRange},
        {"-3276,9", 1, std::nullopt, OutOfRange},
        {"5000,0", 1, std::nullopt, OutOfRange},
        {"99999999999999999999", 1, std::nullopt, OutOfRange},
        {"", 1, std::nullopt, NotNumber},
        {"   ", 1, std::nullopt, NotNumber},
        {"abc", 1, std::nullopt, NotNumber},
        {",", 1, std::nullopt, NotNumber},
        {"-", 1, std::nullopt, NotNumber},
        {"1,2,3", 1, std::nullopt, NotNumber},
        {"1,2.3", 1, std::nullopt, NotNumber},
        {"1 2", 1, std::nullopt, NotNumber},
        {"- 1", 1, std::nullopt, NotNumber},
        {"1e2", 1, std::nullopt, NotNumber},
        {"12,3x", 1, std::nullopt, NotNumber},
        {"$1F", 1, std::nullopt, NotNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" decimals " + std::to_string(c.decimals));
        const zl::Number<int16_t> got = zl::parseFixed(c.text, c.decimals);
        // As the rows show, optional() is empty whenever an error is set.
        EXPECT_EQ(got.optional(), c.value);
        EXPECT_EQ(got.error, c.error);
    }
    EXPECT_EQ(zl::parseTenths("-0,55").optional(), -5);
    EXPECT_EQ(zl::parseHundredths("0,57").optional(), 57);
}

// A caller's own range refuses as out of range, never as no number.
TEST_P(Codecs, ParseFixedInARange)
{
    using enum zl::NumberError;
    const struct {
        const char* text;
        int decimals;
        zl::NumberError error;
    } cases[] = {
        {"0,90", 2, None},       {"1,10", 2, None},        {"0,89", 2, OutOfRange}, {"1,11", 2, OutOfRange},
        {"1,109", 2, None},      {"99999", 2, OutOfRange}, {"-5,0", 1, None},       {"5,09", 1, None},
        {"-5,1", 1, OutOfRange}, {"5,1", 1, OutOfRange},   {"5,1x", 1, NotNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The bounds are in scaled units: 90..110 means 0,90..1,10, and -50..50 means -5,0..5,0.
        // "1,109" truncates to 110 and passes. "5,09" becomes 50 and passes. "5,1x" still reports
        // NotNumber rather than OutOfRange.
        const int lo = c.decimals == 2 ? 90 : -50, hi = c.decimals == 2 ? 110 : 50;
        EXPECT_EQ(zl::parseFixed(c.text, c.decimals, lo, hi).error, c.error);
    }
}

// Each caller's rule for whole numbers, on the same texts. A value of
// `kRefused` stands for "not a number"; an out-of-range row gives the
// number as written, saturated, beside the error.
TEST_P(Codecs, ParseIntByEachCallersRule)
{
    using enum zl::NumberError;
    // By its column in the table, this rule reads bare hex digits, so "12abc" is accepted. It
    // refuses signs, whitespace and the "$" and "0x" prefixes.
    constexpr zl::IntSyntax kHexDigits{false, false, false, false, zl::IntSyntax::Hex};
    const struct Syntax {
        const char* name;
        zl::IntSyntax syntax;
    } syntaxes[] = {
        {"spin box", zl::IntSyntax{}}, {"library", zl::kLibraryInt}, {"cell", zl::kCellInt},
        {"option", zl::kOptionInt},    {"hex digits", kHexDigits},
    };
    // INT64_MIN serves only as a marker: no row expects that value as a result.
    constexpr int64_t kRefused = INT64_MIN;
    struct Case {
        const char* text;
        int64_t spin, library, cell, option, hex;
    };
    // By the columns: the spin box takes whitespace on both sides and signs. The library rule adds
    // "$" and "0x" hex, a negated hex value, and "$FFFFFFFF" read as the 32-bit pattern -1. The
    // cell rule allows leading whitespace only. The option rule takes plain digits only.
    const Case cases[] = {
        {"42", 42, 42, 42, 42, 0x42},
        {"007", 7, 7, 7, 7, 7},
        {" 5", 5, 5, 5, kRefused, kRefused},
        {"\t5", 5, 5, 5, kRefused, kRefused},
        {"5 ", 5, 5, kRefused, kRefused, kRefused},
        {" -7 ", -7, -7, kRefused, kRefused, kRefused},
        {"-7", -7, -7, -7, kRefused, kRefused},
        {"+3", 3, 3, 3, kRefused, kRefused},
        {"- 1", kRefused, kRefused, kRefused, kRefused, kRefused},
        {"$1F", kRefused, 31, kRefused, kRefused, kRefused},
        {"0x10", kRefused, 16, kRefused, kRefused, kRefused},
        {"-$10", kRefused, -16, kRefused, kRefused, kRefused},
        {"$FFFFFFFF", kRefused, -1, kRefused, kRefused, kRefused},
        {"1F", kRefused, kRefused, kRefused, kRefused, 0x1F},
        {"a55A", kRefused, kRefused, kRefused, kRefused, 0xA55A},
        {"$", kRefused, kRefused, kRefused, kRefused, kRefused},
        {"0x", kRefused, kRefused, kRefused, kRefused, kRefused},
        {"", kRefused, kRefused, kRefused, kRefused, kRefused},
        {"-", kRefused, kRefused, kRefused, kRefused, kRefused},
        {"1.5", kRefused, kRefused, kRefused, kRefused, kRefused},
        {"1,5", kRefused, kRefused, kRefused, kRefused, kRefused},
        {"1 2", kRefused, kRefused, kRefused, kRefused, kRefused},
        {"12abc", kRefused, kRefused, kRefused, kRefused, 0x12ABC},
    };
    for (const Case& c : cases) {
        const int64_t expected[] = {c.spin, c.library, c.cell, c.option, c.hex};
        for (size_t k = 0; k < std::size(syntaxes); ++k) {
            SCOPED_TRACE(std::string("\"") + c.text + "\" as a " + syntaxes[k].name);
            // The full int32 range means only syntax can refuse here, so every refusal must be
            // NotNumber.
            const auto got = zl::parseInt(c.text, INT32_MIN, INT32_MAX, syntaxes[k].syntax);
            if (expected[k] == kRefused) {
                EXPECT_EQ(got.error, NotNumber);
            } else {
                EXPECT_EQ(got.error, None);
                EXPECT_EQ(got.value, expected[k]);
            }
        }
    }
}

TEST_P(Codecs, ParseIntRangeAndSaturation)
{
    using enum zl::NumberError;
    const struct {
        const char* text;
        int64_t lo, hi;
        zl::NumberError error;
        int64_t value;
    } cases[] = {
        {"2147483647", INT32_MIN, INT32_MAX, None, INT32_MAX},
        {"-2147483648", INT32_MIN, INT32_MAX, None, INT32_MIN},
        {"2147483648", INT32_MIN, INT32_MAX, OutOfRange, 2147483648},
        {"0", 1, 127, OutOfRange, 0},
        {"128", 1, 127, OutOfRange, 128},
        {"127", 1, 127, None, 127},
        {"99999999999999999999999", 0, 9999, OutOfRange, 100'000'000'000'000},
        {"-99999999999999999999999", 0, 9999, OutOfRange, -100'000'000'000'000},
        {"4294967295", 0, UINT32_MAX, None, 4294967295},
        {"4294967296", 0, UINT32_MAX, OutOfRange, 4294967296},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = zl::parseInt(c.text, c.lo, c.hi);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(got.value, c.value);
    }
    // Hexadecimal reads as a 32-bit pattern only up to FFFFFFFF.
    EXPECT_EQ(zl::parseInt("$100000000", INT32_MIN, INT32_MAX, zl::kLibraryInt).error, OutOfRange);
    // Past 32 bits, hexadecimal is out of range rather than not a number; a negated FFFFFFFF is
    // refused the same way.
    EXPECT_EQ(zl::parseInt("-$FFFFFFFF", INT32_MIN, INT32_MAX, zl::kLibraryInt).error, OutOfRange);
    // A sign the rule leaves out makes no number, whatever the range.
    zl::IntSyntax withMinus = zl::kOptionInt;
    withMinus.minus = true;
    // "-0" lies inside 0..10, yet under a rule without a minus sign it is still NotNumber. Setting
    // minus makes "-5" parse.
    EXPECT_EQ(zl::parseInt("-0", 0, 10, zl::kOptionInt).error, NotNumber);
    EXPECT_EQ(zl::parseInt("-5", -255, 255, withMinus).value, -5);
}

// The spin-box reading: brought to the nearer end, no number reads as the minimum.
TEST_P(Codecs, ClampIntForASpinBox)
{
    // The value is clamped to [lo, hi], and unreadable text gives lo. "-5" becomes 0, "10000"
    // becomes 9999, and "5,5" becomes 0 because whole numbers take no decimal part.
    const std::pair<const char*, int64_t> cases[] = {
        {"50", 50},
        {" 50 ", 50},
        {"+50", 50},
        {"-5", 0},
        {"10000", 9999},
        {"99999999999999999999", 9999},
        {"-99999999999999999999", 0},
        {"abc", 0},
        {"", 0},
        {"5,5", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(zl::clampInt(text, 0, 9999), value) << '"' << text << '"';
    EXPECT_EQ(zl::clampInt("x", 10, 20), 10);
}

// The name generator turns the parameters into the test-name suffixes "C" and "Comma".
INSTANTIATE_TEST_SUITE_P(Locales, Codecs, ::testing::Values("C", "comma"),
                         [](const auto& info) { return std::string(info.param) == "C" ? "C" : "Comma"; });

}  // namespace
