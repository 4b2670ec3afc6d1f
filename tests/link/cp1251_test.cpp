// Code page 1251 both ways, checked against the C library's own table.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "cp1251.h"

namespace {

using zl::cp1251::fromUtf8;
using zl::cp1251::toUtf8;

// glibc's converter, one byte at a time; empty when it rejects the byte.
std::string iconvOne(uint8_t b)
{
    // A fresh descriptor per byte, closed before returning; a failed open counts as a rejection
    // and gives the empty string.
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == iconv_t(-1))
        return {};
    char in = static_cast<char>(b);
    char out[8] = {};
    char* ip = &in;
    char* op = out;
    size_t il = 1, ol = sizeof out;
    // iconv moves op past what it wrote, so out..op is exactly the UTF-8 for the byte; size_t(-1)
    // means the byte was refused.
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == size_t(-1))
        return {};
    return std::string(out, op);
}

TEST(Cp1251, EveryByteDecodesAndRoundTrips)
{
    // Without a working converter every comparison below would fail, so the test is skipped
    // instead.
    if (iconvOne('A') != "A")
        GTEST_SKIP() << "no CP1251 converter to compare with";
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = toUtf8(one);
        ASSERT_FALSE(utf8.empty());
        // 0x98 is unassigned, so the converter's answer is not compared; the expected U+0098 (C2
        // 98) is checked after the loop.
        if (b != 0x98) {
            EXPECT_EQ(utf8, iconvOne(static_cast<uint8_t>(b)));
        }
        // Every byte, 0x00 and 0x98 included, must come back unchanged.
        EXPECT_EQ(fromUtf8(utf8), one);
    }
    EXPECT_EQ(toUtf8("\x98"), "\xC2\x98");  // the code page's one hole
}

TEST(Cp1251, KnownTexts)
{
    const std::string ru = "Регулятор не обнаружен! Ёё №5 21,5 C°";
    const std::string cp = fromUtf8(ru);
    // 37 characters, and each becomes one byte in the code page.
    EXPECT_EQ(cp.size(), 37u);
    EXPECT_EQ(uint8_t(cp[0]), 0xD0);      // Р
    EXPECT_EQ(uint8_t(cp.back()), 0xB0);  // °
    EXPECT_EQ(toUtf8(cp), ru);
    // The length-3 constructor keeps the embedded NUL, which must pass through.
    EXPECT_EQ(toUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp1251, UnmappableAndInvalidBecomeQuestionMarks)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::string cp1251;
    };
    const Case cases[] = {
        {"CJK",
         "a\xE4\xB8\xAD"
         "b",
         "a?b"},
        {"emoji (4 bytes)", "\xF0\x9F\x98\x80", "?"},
        {"latin e acute", "\xC3\xA9", "?"},
        {"lone continuation byte",
         "a\x80"
         "b",
         "a?b"},
        {"0xFF", "\xFF", "?"},
        {"truncated at the end", "ab\xD0", "ab?"},
        {"truncated before ASCII",
         "\xD0"
         "a",
         "?a"},
        {"overlong NUL", "\xC0\x80", "??"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"euro maps", "\xE2\x82\xAC", "\x88"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fromUtf8(c.utf8), c.cp1251);
    }
}

}  // namespace
