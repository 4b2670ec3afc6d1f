#pragma once
// SHA-256 of a byte string, for keeping the service lock's code only as a
// digest. Plain C++, no dependencies.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korsel {

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest sha256(std::string_view bytes);
// 64 lower-case hexadecimal digits.
std::string toHex(const Sha256Digest& d);

}  // namespace korsel
