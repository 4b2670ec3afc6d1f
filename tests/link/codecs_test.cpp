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
    static const char* name()
    {
        static CommaLocale instance;
        return instance.name_;
    }

private:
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
        const std::string cmd =
            "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return;
        setenv("LOCPATH", dir_.path().toLocal8Bit().constData(), 1);
        if (hasComma("de_DE.UTF-8"))
            name_ = "de_DE.UTF-8";
    }

    static bool hasComma(const char* n)
    {
        const bool ok = std::setlocale(LC_ALL, n) && *std::localeconv()->decimal_point == ',';
        std::setlocale(LC_ALL, "C");
        return ok;
    }

    QTemporaryDir dir_;
    const char* name_ = nullptr;
};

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
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }
};

TEST_P(Codecs, TempToStr)
{
    const std::pair<int32_t, const char*> cases[] = {
        {235, "23,5"},       {-5, "-0,5"},         {0, "0,0"},          {32767, "3276,7"},
        {-32768, "-3276,8"}, {-2999, "-299,9"},    {-3000, "???,?"},    {-3001, "-300,1"},
        {10, "1,0"},         {-10, "-1,0"},        {9, "0,9"},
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
    const std::pair<int, int> bcd[] = {{59, 0x59}, {7, 0x07}, {0, 0x00}, {99, 0x99}, {10, 0x10}};
    for (const auto& [v, b] : bcd)
        EXPECT_EQ(zl::ByteToBcd(static_cast<int8_t>(v)), b) << v;
    // Outside 0..99 the low byte of q*16 + r: -1 -> 0xFF, 127 -> 12*16+7.
    EXPECT_EQ(zl::ByteToBcd(-1), 0xFF);
    EXPECT_EQ(zl::ByteToBcd(127), uint8_t(12 * 16 + 7));

    const zl::TClock c{0x05, 0x59, 0x23, 0x07, 0x31, 0x12, 0x09};
    EXPECT_EQ(zl::ClockDateText(c), "31.12.09");
    EXPECT_EQ(zl::ClockTimeText(c), "23:59:05");
    EXPECT_EQ(zl::ClockHourMinText(c), "23:59");
    EXPECT_EQ(zl::HexByte(0x3A), "3A");
    EXPECT_EQ(zl::HexByte(0x00), "00");
    EXPECT_EQ(zl::HexByte(0xFF), "FF");
    const zl::TClock odd{0x3A, 0x0B, 0xFF, 1, 0x3A, 0x00, 0xC0};
    EXPECT_EQ(zl::ClockDateText(odd), "3A.00.C0");
    EXPECT_EQ(zl::ClockTimeText(odd), "FF:0B:3A");
}

TEST_P(Codecs, ParseFixed)
{
    struct Case {
        const char* text;
        int decimals;
        std::optional<int16_t> value;
    };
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
        {"3276,8", 1, std::nullopt},
        {"-3276,9", 1, std::nullopt},
        {"5000,0", 1, std::nullopt},
        {"99999999999999999999", 1, std::nullopt},
        {"", 1, std::nullopt},
        {"   ", 1, std::nullopt},
        {"abc", 1, std::nullopt},
        {",", 1, std::nullopt},
        {"-", 1, std::nullopt},
        {"1,2,3", 1, std::nullopt},
        {"1,2.3", 1, std::nullopt},
        {"1 2", 1, std::nullopt},
        {"- 1", 1, std::nullopt},
        {"1e2", 1, std::nullopt},
        {"12,3x", 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" decimals " + std::to_string(c.decimals));
        EXPECT_EQ(zl::parseFixed(c.text, c.decimals), c.value);
    }
    EXPECT_EQ(zl::parseTenths("-0,55"), -5);
    EXPECT_EQ(zl::parseHundredths("0,57"), 57);
}

INSTANTIATE_TEST_SUITE_P(Locales, Codecs, ::testing::Values("C", "comma"),
                         [](const auto& info) { return std::string(info.param) == "C" ? "C" : "Comma"; });

}  // namespace
