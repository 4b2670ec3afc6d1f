#pragma once
// The service lock of the serial-number and address fields. An entry is
// transformed byte by byte, (code + 2 x position) mod 256, and opens the lock
// when its transformed form equals the access code's. The code itself is
// never kept: only the SHA-256 digest of its transformed form.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korsel {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);
// 64 lower-case hexadecimal digits.
std::string toHex(const Sha256Digest& d);

// The transformed form of an entry (CP1251 bytes), every position counted.
std::string transformLockEntry(std::string_view cp1251);

class ServiceLock {
public:
    // The built-in ServiceLockCode: digest (hex) of the code's transformed form.
    static const char* const kDefaultDigest;

    ServiceLock();
    explicit ServiceLock(const Sha256Digest& digest) : ServiceLockCode(digest) {}

    // From the stored setting: none gives the built-in code; a value that is
    // no digest opens for no entry, so a mistyped setting never falls back
    // to the built-in code.
    static ServiceLock fromSetting(const std::optional<std::string>& hex);

    // 64 hexadecimal digits, either case; anything else is no digest.
    static std::optional<Sha256Digest> parseDigest(std::string_view hex);
    // What an installer stores for a code of their own (CP1251 bytes).
    static std::string digestOf(std::string_view cp1251Code);

    // Whether the entry (CP1251 bytes) is the access code.
    bool opens(std::string_view cp1251Entry) const;

private:
    // The access code, kept only as the digest of its transformed form; none
    // when the setting was no digest.
    std::optional<Sha256Digest> ServiceLockCode;
};

}  // namespace korsel
