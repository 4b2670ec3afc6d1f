// Golden bytes of every controller record, both directions, and the field
// tables they are made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "records.h"
#include "samples.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct RecordCase {
    std::string name;
    Bytes bytes;
    std::function<Bytes()> encoded;               // record -> bytes
    std::function<bool(const Bytes&)> decodesTo;  // bytes -> the same record
};

template <typename T>
RecordCase rec(std::string name, const T& r, Bytes bytes)
{
    return {std::move(name), std::move(bytes),
            [r] {
                Bytes out(T::kSize, 0xEE);
                zl::encode(r, out.data());
                return out;
            },
            [r](const Bytes& b) {
                T back;
                zl::decode(b.data(), back);
                return back == r;
            }};
}

zl::TChannelState sampleState()
{
    zl::TChannelState s;
    s.TDir = 235;
    s.TRet = -5;
    s.Tp1 = 0x1234;
    s.Tp2 = -3000;
    s.Tp = 1;
    s.TOut = -32768;
    s.TGraf = 32767;
    s.TSet = 0x0A0B;
    s.TReq = 0x0C0D;
    s.TVozd = 2150;
    s.Delta = -1;
    s.Mode = 7;
    s.ValveBits = 0x12;
    s.Reserved = 0x34;
    s.AlarmBits = 0xFF;
    s.Valve = -1;
    s.Rele = -128;
    return s;
}

zl::TRetGraf sampleGraf()
{
    zl::TRetGraf g;
    for (size_t k = 0; k < zl::TRetGraf::kPoints; ++k)
        g.Points[k] = static_cast<int16_t>(700 - 97 * static_cast<int>(k));  // crosses zero
    return g;
}

Bytes grafBytes()
{
    Bytes b;
    for (size_t k = 0; k < zl::TRetGraf::kPoints; ++k) {
        const uint16_t v = static_cast<uint16_t>(700 - 97 * static_cast<int>(k));
        b.push_back(v & 0xFF);
        b.push_back(v >> 8);
    }
    return b;
}

// Every field a different value, so a field at a wrong offset shows.
zl::TArchiveRecord sampleArchiveRecord()
{
    zl::TArchiveRecord r;
    r.Stamp = {0x59, 0x30, 0x12, 0x03, 0x31, 0x12, 0x09};
    r.TDir = -3000;
    r.TRet = -5;
    r.Tp1 = 0x1234;
    r.Tp2 = 1;
    r.Tp = 235;
    r.TOut = -32768;
    r.TGraf = 32767;
    r.TSet = 0x0A0B;
    r.TReq = 0x0C0D;
    r.TVozd = 2150;
    r.Rele = 200;
    r.Marker = zl::TArchiveRecord::kMarker;
    return r;
}

zl::TArchiveSettings sampleArchiveSettings()
{
    zl::TArchiveSettings r;
    r.Stamp = {0x00, 0x15, 0x08, 0x01, 0x15, 0x01, 0x24};
    r.Mode = 7;
    r.RegType = 1;
    r.K1 = -3000;
    r.K2 = 215;
    r.Point1 = 80;
    r.Point2 = -150;
    r.Kc = -2;
    r.CycleTime = 10;
    r.ConstTime = 120;
    r.Kp = 0x1234;
    r.Ki = 5;
    r.Kd = -32768;
    r.DeadTime = 50;
    r.Marker = zl::TArchiveSettings::kMarker;
    return r;
}

std::vector<RecordCase> recordCases()
{
    return {
        rec("clock 23:59:05 Sunday 31.12.09", zl::TClock{0x05, 0x59, 0x23, 0x07, 0x31, 0x12, 0x09},
            {0x05, 0x59, 0x23, 0x07, 0x31, 0x12, 0x09}),
        rec("channel state", sampleState(),
            {0xEB, 0x00, 0xFB, 0xFF, 0x34, 0x12, 0x48, 0xF4, 0x01, 0x00, 0x00, 0x80, 0xFF, 0x7F,
             0x0B, 0x0A, 0x0D, 0x0C, 0x66, 0x08, 0xFF, 0xFF, 0x07, 0x12, 0x34, 0xFF, 0xFF, 0x80}),
        rec("channel coefficients", sampleKf(),
            {0x05, 0x01, 0x02, 0x01, 0x2C, 0x01, 0xFE, 0xFF, 0x0F, 0x00, 0x06, 0x00, 0x01,
             0x00, 0x3C, 0x00, 0x08, 0x07, 0x05, 0x00, 0x0C, 0x00, 0xF4, 0xFF, 0x40, 0x9C,
             0x50, 0x00, 0x6A, 0xFF, 0xBC, 0x02, 0xFA, 0x00, 0xB6, 0x03, 0x01}),
        rec("relay settings", zl::TReleKf{6, -100, 450, 0x0304, 50, 15},
            {0x06, 0x9C, 0xFF, 0xC2, 0x01, 0x04, 0x03, 0x32, 0x00, 0x0F, 0x00}),
        rec("schedule point", zl::TUstavka{23, 59, -3000, 1}, {0x17, 0x3B, 0x48, 0xF4, 0x01}),
        rec("schedule point, signed hour", zl::TUstavka{-1, -128, 215, 0}, {0xFF, 0x80, 0xD7, 0x00, 0x00}),
        rec("holiday", zl::THoliday{31, 12}, {0x1F, 0x0C}),
        rec("holiday, signed day", zl::THoliday{-1, -128}, {0xFF, 0x80}),
        rec("sensor", zl::TTsRec{-3000, 105, -50, 200}, {0x48, 0xF4, 0x69, 0x00, 0xCE, 0xFF, 0xC8}),
        rec("return-water graph", sampleGraf(), grafBytes()),
        rec("archive data record", sampleArchiveRecord(),
            {0x59, 0x30, 0x12, 0x03, 0x31, 0x12, 0x09, 0x48, 0xF4, 0xFB, 0xFF, 0x34, 0x12, 0x01, 0x00, 0xEB,
             0x00, 0x00, 0x80, 0xFF, 0x7F, 0x0B, 0x0A, 0x0D, 0x0C, 0x66, 0x08, 0xC8, 0x33, 0x12, 0x00, 0x00}),
        rec("archive settings record", sampleArchiveSettings(),
            {0x00, 0x15, 0x08, 0x01, 0x15, 0x01, 0x24, 0x07, 0x01, 0x48, 0xF4, 0xD7, 0x00, 0x50, 0x00, 0x6A,
             0xFF, 0xFE, 0xFF, 0x0A, 0x00, 0x78, 0x00, 0x34, 0x12, 0x05, 0x00, 0x00, 0x80, 0x32, 0x00, 0x51}),
    };
}

TEST(Records, GoldenBytesBothWays)
{
    for (const auto& c : recordCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.encoded(), c.bytes);
        EXPECT_TRUE(c.decodesTo(c.bytes));
    }
}

TEST(Records, SignedAndUnsignedBytesOfTheState)
{
    zl::TChannelState s;
    Bytes b(zl::TChannelState::kSize, 0);
    b[22] = 0xFF;  // Mode, signed
    b[23] = 0xFF;  // ValveBits, unsigned
    b[25] = 0xFF;  // AlarmBits, unsigned
    b[26] = 0xFF;  // Valve, signed
    b[27] = 0xFF;  // Rele, signed
    zl::decode(b.data(), s);
    EXPECT_EQ(int(s.Valve), -1);
    EXPECT_EQ(int(s.Rele), -1);
    EXPECT_EQ(int(s.Mode), -1);
    EXPECT_EQ(int(s.AlarmBits), 255);
    EXPECT_EQ(int(s.ValveBits), 255);

    zl::TChannelKf kf;
    Bytes k(zl::TChannelKf::kSize, 0);
    k[24] = 0x40;
    k[25] = 0x9C;
    zl::decode(k.data(), kf);
    EXPECT_EQ(kf.Kc, -25536);
}

TEST(Records, GraphPointsBelongToOutsideTemperatures)
{
    EXPECT_EQ(zl::TRetGraf::outsideTemp(0), -35);
    EXPECT_EQ(zl::TRetGraf::outsideTemp(35), 0);
    EXPECT_EQ(zl::TRetGraf::outsideTemp(50), 15);

    // Point 35 sits at byte 70 of the record.
    zl::TRetGraf g;
    g.Points[35] = 0x1234;
    Bytes b(zl::TRetGraf::kSize, 0);
    zl::encode(g, b.data());
    EXPECT_EQ(b[70], 0x34);
    EXPECT_EQ(b[71], 0x12);
}

// Where a record's table leaves a gap, overlaps or misses its size; empty
// when the fields lie edge to edge over exactly kSize bytes.
template <typename T>
std::string coverageFault()
{
    auto spans = zl::layout::spans<T>();
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    size_t at = 0;
    for (const auto& s : spans) {
        if (s.offset > at)
            return "gap at byte " + std::to_string(at);
        if (s.offset < at)
            return "overlap at byte " + std::to_string(s.offset);
        at += s.width;
    }
    if (at != T::kSize)
        return "fields end at byte " + std::to_string(at) + " of " + std::to_string(T::kSize);
    return "";
}

// Tables with the faults the check is there for.
struct Gap {
    static constexpr size_t kSize = 4;
    uint8_t A = 0;
    int16_t B = 0;
};
constexpr auto fieldsOf(std::type_identity<Gap>)
{
    return std::tuple{zl::layout::field(&Gap::A, 0), zl::layout::field(&Gap::B, 2)};
}

struct Overlap {
    static constexpr size_t kSize = 3;
    int16_t A = 0;
    uint8_t B = 0;
};
constexpr auto fieldsOf(std::type_identity<Overlap>)
{
    return std::tuple{zl::layout::field(&Overlap::A, 0), zl::layout::field(&Overlap::B, 1)};
}

struct Short {
    static constexpr size_t kSize = 5;
    int16_t A = 0;
    std::array<uint8_t, 2> B{};
};
constexpr auto fieldsOf(std::type_identity<Short>)
{
    return std::tuple{zl::layout::field(&Short::A, 0), zl::layout::field(&Short::B, 2)};
}

// The shape of the archive records: a clock, a row of values, a 32-bit
// marker, and a byte placed before a field that comes earlier in the struct.
struct Stamped {
    static constexpr size_t kSize = 7 + 2 * 3 + 1 + 4;
    zl::TClock Stamp;
    std::array<int16_t, 3> Values{};
    uint32_t Marker = 0;
    uint8_t Flags = 0;
    bool operator==(const Stamped&) const = default;
};
constexpr auto fieldsOf(std::type_identity<Stamped>)
{
    using zl::layout::field;
    return std::tuple{field(&Stamped::Stamp, 0), field(&Stamped::Flags, 7), field(&Stamped::Values, 8),
                      field(&Stamped::Marker, 14)};
}

}  // namespace

TEST(Records, EveryTableCoversItsRecordEdgeToEdge)
{
    EXPECT_EQ(coverageFault<zl::TClock>(), "");
    EXPECT_EQ(coverageFault<zl::TChannelState>(), "");  // Reserved is a field too
    EXPECT_EQ(coverageFault<zl::TChannelKf>(), "");
    EXPECT_EQ(coverageFault<zl::TReleKf>(), "");
    EXPECT_EQ(coverageFault<zl::TUstavka>(), "");
    EXPECT_EQ(coverageFault<zl::THoliday>(), "");
    EXPECT_EQ(coverageFault<zl::TTsRec>(), "");
    EXPECT_EQ(coverageFault<zl::TRetGraf>(), "");
    EXPECT_EQ(coverageFault<zl::TArchiveRecord>(), "");
    EXPECT_EQ(coverageFault<zl::TArchiveSettings>(), "");
    EXPECT_EQ(coverageFault<Stamped>(), "");

    EXPECT_EQ(coverageFault<Gap>(), "gap at byte 1");
    EXPECT_EQ(coverageFault<Overlap>(), "overlap at byte 1");
    EXPECT_EQ(coverageFault<Short>(), "fields end at byte 4 of 5");
}

TEST(Records, NestedRecordsRowsAndWideFieldsFollowTheirTable)
{
    Stamped r;
    r.Stamp = {0x05, 0x59, 0x23, 0x07, 0x31, 0x12, 0x09};
    r.Flags = 0x81;
    r.Values = {235, -3000, -1};
    r.Marker = 0x00001233;
    const Bytes bytes{0x05, 0x59, 0x23, 0x07, 0x31, 0x12, 0x09, 0x81, 0xEB,
                      0x00, 0x48, 0xF4, 0xFF, 0xFF, 0x33, 0x12, 0x00, 0x00};
    Bytes out(Stamped::kSize, 0xEE);
    zl::encode(r, out.data());
    EXPECT_EQ(out, bytes);
    Stamped back;
    zl::decode(bytes.data(), back);
    EXPECT_EQ(back, r);

    // Records in a row, as the schedule and holiday requests carry them.
    const std::array<zl::THoliday, 3> days{zl::THoliday{1, 1}, {-1, 12}, {31, -128}};
    Bytes row(6, 0xEE);
    zl::encode(days, row.data());
    EXPECT_EQ(row, (Bytes{0x01, 0x01, 0xFF, 0x0C, 0x1F, 0x80}));
    std::array<zl::THoliday, 3> backDays{};
    zl::decode(row.data(), backDays);
    EXPECT_EQ(backDays, days);
}

TEST(Records, ArchiveMarkersSitInTheLastBytes)
{
    // Only the marker tells a record from an empty slot: a data slot ending
    // 33 12 00 00, a settings slot ending 51.
    Bytes data(zl::TArchiveRecord::kSize, 0xFF);
    zl::TArchiveRecord r;
    r.Marker = zl::TArchiveRecord::kMarker;
    zl::encode(r, data.data());
    EXPECT_EQ(Bytes(data.begin() + 28, data.end()), (Bytes{0x33, 0x12, 0x00, 0x00}));

    Bytes settings(zl::TArchiveSettings::kSize, 0xFF);
    zl::TArchiveSettings s;
    s.Marker = zl::TArchiveSettings::kMarker;
    zl::encode(s, settings.data());
    EXPECT_EQ(settings[31], 0x51);

    // A marker off by its top byte is another value.
    const Bytes near{0x33, 0x12, 0x00, 0x01};
    std::copy(near.begin(), near.end(), data.begin() + 28);
    zl::decode(data.data(), r);
    EXPECT_NE(r.Marker, zl::TArchiveRecord::kMarker);
}

TEST(Records, ArchiveGeometryForOneAndTwoChannels)
{
    struct Case {
        int channels;
        uint32_t area, records;
        uint32_t secondArea;     // offset of channel 2's area (0: none)
        uint32_t firstSettings;  // channel 1's settings record 1
        uint32_t lastSettings;   // the last channel's settings record 4
    };
    const Case cases[] = {
        {1, 0x42000, 8444, 0, 0x41F80, 0x41FE0},
        {2, 0x21000, 4220, 0x21000, 0x20F80, 0x41FE0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels);
        EXPECT_EQ(zl::archiveAreaSize(c.channels), c.area);
        EXPECT_EQ(zl::archiveRecordCount(c.channels), c.records);
        EXPECT_EQ(zl::archiveSettingsOffset(0, c.channels, 0), c.firstSettings);
        EXPECT_EQ(zl::archiveSettingsOffset(c.channels - 1, c.channels, 3), c.lastSettings);
        EXPECT_EQ(c.lastSettings + 32, zl::kArchiveSize) << "nothing after the last area";
        if (c.secondArea) {
            EXPECT_EQ(zl::archiveAreaOffset(1, c.channels), c.secondArea);
            EXPECT_EQ(zl::archiveRecordOffset(1, c.channels, 0), 135168u);
            EXPECT_EQ(zl::archiveSettingsOffset(1, c.channels, 0), 0x41F80u);
        }
        EXPECT_EQ(zl::kArchiveSize / zl::kArchiveBlockSize, 8448u);
    }
    // No controller found: no records.
    EXPECT_EQ(zl::archiveRecordCount(0), 0u);
}
