#include "servicelock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

#include <algorithm>

namespace korsel {

const char* const ServiceLock::kDefaultDigest =
    "34f8255adf675b3ac82fdbd730f3a881ead72b3443b24c5bb4a356af0164d7b7";

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The transformed entry is as secret as the entry: wipe it after use.
void wipe(std::string& s)
{
    for (volatile char& c : s)
        c = 0;
}

}  // namespace

Sha256Digest sha256(std::string_view bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    const QByteArray result = hash.result();
    Sha256Digest out{};
    std::copy_n(result.constData(), out.size(), out.begin());
    return out;
}

std::string toHex(const Sha256Digest& d)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string transformLockEntry(std::string_view cp1251)
{
    std::string out(cp1251);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = char(uint8_t(uint8_t(out[i]) + 2 * i));
    return out;
}

ServiceLock::ServiceLock() : ServiceLockCode(*parseDigest(kDefaultDigest)) {}

ServiceLock ServiceLock::fromSetting(const std::optional<std::string>& hex)
{
    if (!hex)
        return ServiceLock();
    ServiceLock lock;
    lock.ServiceLockCode = parseDigest(*hex);
    return lock;
}

std::optional<Sha256Digest> ServiceLock::parseDigest(std::string_view hex)
{
    if (hex.size() != 64)
        return std::nullopt;
    Sha256Digest d{};
    for (size_t i = 0; i < d.size(); ++i) {
        const int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        d[i] = uint8_t(hi << 4 | lo);
    }
    return d;
}

std::string ServiceLock::digestOf(std::string_view cp1251Code)
{
    std::string t = transformLockEntry(cp1251Code);
    const Sha256Digest d = sha256(t);
    wipe(t);
    return toHex(d);
}

bool ServiceLock::opens(std::string_view cp1251Entry) const
{
    if (!ServiceLockCode)
        return false;
    std::string t = transformLockEntry(cp1251Entry);
    const Sha256Digest d = sha256(t);
    wipe(t);
    // Every byte compared, so the time taken says nothing about the code.
    uint8_t diff = 0;
    for (size_t i = 0; i < d.size(); ++i)
        diff |= uint8_t(d[i] ^ (*ServiceLockCode)[i]);
    return diff == 0;
}

}  // namespace korsel
