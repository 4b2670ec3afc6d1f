// Text at the edges: code page 1251 both ways, the typed-number parser of
// the pages and the whole-number parsers of the INI file and the dialogs,
// and the statistics window's line and field splitting.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codecs.h"
#include "cp1251.h"
#include "guard.h"
#include "inifile.h"
#include "tfmstat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // Every CP1251 byte has a character, and back again.
    const std::string utf8 = zl::cp1251::toUtf8(bytes);
    if (zl::cp1251::fromUtf8(utf8) != bytes)
        std::abort();
    // Any text encodes to one byte a character ('?' where none exists).
    const std::string cp = zl::cp1251::fromUtf8(bytes);
    if (cp.size() > bytes.size())
        std::abort();

    for (int decimals : {1, 2}) {
        if (const auto v = zl::parseFixed(bytes, decimals)) {
            // A value read from text shows as text that reads back the same.
            if (decimals == 1 && v.value != zl::kMissing &&
                zl::parseTenths(zl::TempToStr(v.value)).optional() != v.value)
                std::abort();
        }
    }
    for (const zl::IntSyntax syntax : {zl::IntSyntax{}, zl::kLibraryInt, zl::kCellInt, zl::kOptionInt,
                                       zl::IntSyntax{.digits = zl::IntSyntax::Hex}}) {
        // A number read is in its range, and one out of range is refused.
        const auto v = zl::parseInt(bytes, -1000, 1000, syntax);
        if (v && (v.value < -1000 || v.value > 1000))
            std::abort();
        const int64_t clamped = zl::clampInt(bytes, -1000, 1000, syntax);
        if (clamped < -1000 || clamped > 1000)
            std::abort();
    }
    (void)zl::IniFile::parseInt(bytes);
    try {
        (void)zl::StrToInt(QString::fromUtf8(bytes.data(), int(bytes.size())));
    } catch (const zl::ConvertError&) {
    }

    const QByteArray raw(bytes.data(), int(bytes.size()));
    int total = 0;
    for (const QByteArray& line : tarmis::statview::splitLines(raw)) {
        if (line.contains('\r') || line.contains('\n'))
            std::abort();
        total += tarmis::statview::splitFields(line).size();
    }
    (void)total;
    return 0;
}
