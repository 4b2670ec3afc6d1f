#pragma once
// The service lock of the serial-number and address fields. An entry is
// transformed byte by byte, (code + 2 x position) mod 256, and opens the lock
// when its transformed form equals the access code's. The code itself is
// never kept: only the SHA-256 digest of its transformed form.
#include <optional>
#include <string>
#include <string_view>

#include "sha256.h"

namespace korsel {

// The transformed form of an entry (CP1251 bytes), every position counted.
std::string transformLockEntry(std::string_view cp1251);

class ServiceLock {
public:
    // Digest (hex) of the built-in code's transformed form.
    static const char* const kDefaultDigest;

    ServiceLock();
    explicit ServiceLock(const Sha256Digest& digest) : digest_(digest) {}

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
    std::optional<Sha256Digest> digest_;
};

}  // namespace korsel
