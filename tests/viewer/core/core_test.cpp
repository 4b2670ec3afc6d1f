// The viewer's parts without a window: the installation-text field, the
// address write's guard setting and the service lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp1251.h"
#include "servicelock.h"
#include "viewerlink.h"

namespace {

// The string's bytes unchanged, for comparing with the 32-byte field.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::vector<uint8_t> blanks(size_t n) { return std::vector<uint8_t>(n, ' '); }
// Appends b to the copy of a, to build expected fields piece by piece.
std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 40 distinct characters, so a cut at 31 or 32 bytes shows exactly where the field ends.
const std::string k40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";

// The field is always 32 bytes. Shorter text is followed by one zero byte and then blanks, so 5
// bytes give 5 + 1 + 26. Text of 31 bytes just fits its zero byte, text of 32 bytes has none, and
// longer text is cut to 32.
TEST(CommentField, TextThenZeroThenBlanksOrTheFirst32Bytes)
{
    // Converted to CP1251 first, where each of these characters takes one byte, 12 in all, leaving
    // 19 blanks after the zero.
    const std::string cyr = zl::cp1251::fromUtf8("Котельная №1");  // 12 bytes
    const struct Case {
        const char* what;
        std::string text;
        std::vector<uint8_t> field;
    } cases[] = {
        {"empty", "", join({0}, blanks(31))},
        {"5 bytes", "Boile", join(join(bytes("Boile"), {0}), blanks(26))},
        {"31 bytes", k40.substr(0, 31), join(bytes(k40.substr(0, 31)), {0})},
        {"32 bytes", k40.substr(0, 32), bytes(k40.substr(0, 32))},
        {"40 bytes", k40, bytes(k40.substr(0, 32))},
        {"Cyrillic", cyr,
         join(join({0xCA, 0xEE, 0xF2, 0xE5, 0xEB, 0xFC, 0xED, 0xE0, 0xFF, 0x20, 0xB9, 0x31}, {0}),
              blanks(19))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = korsel::commentField(c.text);
        EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.end()), c.field);
    }
}

// Exactly two hex bytes, with or without a space between them and in either case, in the order
// they are sent. One byte, three bytes, a 0x prefix or a non-hex digit give nullopt.
TEST(AddrGuardSetting, TwoHexBytesInWireOrderElseNothing)
{
    const struct Case {
        const char* text;
        std::optional<korsel::AddrGuard> guard;
    } cases[] = {
        {"A5 5A", korsel::AddrGuard{0xA5, 0x5A}},
        {"a55a", korsel::AddrGuard{0xA5, 0x5A}},
        {"00 ff", korsel::AddrGuard{0x00, 0xFF}},
        {"", std::nullopt},
        {"A5", std::nullopt},
        {"A5 5A 01", std::nullopt},
        {"0xA55A", std::nullopt},
        {"G5 5A", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(korsel::parseAddrGuard(c.text), c.guard);
    }
}

// Lengths 55, 56 and 64 straddle the single-block limit of SHA-256 padding. 55 bytes still fit one
// 64-byte block with the 0x80 byte and the 8-byte length; 56 need a second block. The 1000-byte
// case spans many blocks.
TEST(Sha256, KnownDigestsAcrossThePaddingBoundaries)
{
    const struct Case {
        std::string text;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(korsel::toHex(korsel::sha256(c.text)), c.hex);
    }
}

// Byte i is raised by 2*i, wrapping at 256. So AAAA becomes A+0, A+2, A+4, A+6, and FF at position
// 1 becomes 0xFF + 2 = 0x101, kept as 01.
TEST(ServiceLock, EachByteMovesByTwiceItsPositionModulo256)
{
    EXPECT_EQ(korsel::transformLockEntry("AAAA"), "ACEG");
    EXPECT_EQ(korsel::transformLockEntry(std::string("\xFF\xFF\x01", 3)), std::string("\xFF\x01\x05", 3));
    // Every position counts, far past the code's length.
    const std::string t = korsel::transformLockEntry(std::string(200, '\0'));
    // Position 128 adds 256, which wraps to 0. Position 199 adds 398 mod 256 = 142.
    EXPECT_EQ(uint8_t(t[128]), 0);
    EXPECT_EQ(uint8_t(t[199]), uint8_t(398 % 256));
}

// A default-built lock opens only for the exact built-in code. Case, one character more or less,
// the transformed form of the code, and empty or long entries are all refused.
TEST(ServiceLock, OnlyTheCodeOpensIt)
{
    const korsel::ServiceLock builtIn;
    const struct Case {
        const char* what;
        std::string entry;
        bool opens;
    } cases[] = {
        {"the code", "ZL4170-SRV", true},
        {"another case", "zl4170-srv", false},
        {"one character more", "ZL4170-SRVX", false},
        {"one character less", "ZL4170-SR", false},
        {"already transformed", korsel::transformLockEntry("ZL4170-SRV"), false},
        {"empty", "", false},
        {"255 characters", std::string(255, 'Z'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(builtIn.opens(c.entry), c.opens);
    }
}

// A setting is the 64-hex-digit digest of the own code, in either case, and replaces the built-in
// code. No setting keeps the built-in code. A setting that is not such a digest (empty, one digit
// short or long, or the plain code) makes the lock open for no entry at all, the empty one
// included.
TEST(ServiceLock, ASettingReplacesTheCodeAndAMistypedOneOpensForNothing)
{
    const std::string own = zl::cp1251::fromUtf8("Котёл-2024");
    const std::string digest = korsel::ServiceLock::digestOf(own);
    ASSERT_EQ(digest.size(), 64u);

    const auto mine = korsel::ServiceLock::fromSetting(digest);
    EXPECT_TRUE(mine.opens(own));
    EXPECT_FALSE(mine.opens("ZL4170-SRV"));

    std::string upper = digest;
    for (char& c : upper)
        c = char(std::toupper(uint8_t(c)));
    EXPECT_TRUE(korsel::ServiceLock::fromSetting(upper).opens(own));

    EXPECT_TRUE(korsel::ServiceLock::fromSetting(std::nullopt).opens("ZL4170-SRV"));
    for (const std::string& bad :
         {std::string(), digest.substr(1), digest + "0", std::string("ZL4170-SRV")}) {
        SCOPED_TRACE(bad);
        const auto lock = korsel::ServiceLock::fromSetting(bad);
        EXPECT_FALSE(lock.opens("ZL4170-SRV"));
        EXPECT_FALSE(lock.opens(own));
        EXPECT_FALSE(lock.opens(""));
    }
}

}  // namespace
