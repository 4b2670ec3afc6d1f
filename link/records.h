#pragma once
// Controller records: fixed little-endian byte layouts. Each struct is
// followed by its field table (member, byte offset), from which encode and
// decode are made; several int16 fields sit at odd offsets, so nothing here
// is a cast of a packed struct.
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

#include "layout.h"

namespace zl {

// A tenths value of -3000 marks a missing measurement (a sensor fault).
constexpr int32_t kMissing = -3000;

struct TClock {  // 7 bytes; BCD except WeekDay (1 = Monday)
    static constexpr size_t kSize = 7;
    uint8_t Sec = 0, Min = 0, Hour = 0, WeekDay = 0, Day = 0, Month = 0, Year = 0;
    bool operator==(const TClock&) const = default;
};

constexpr auto fieldsOf(std::type_identity<TClock>)
{
    using R = TClock;
    using layout::field;
    return std::tuple{field(&R::Sec, 0), field(&R::Min, 1),   field(&R::Hour, 2), field(&R::WeekDay, 3),
                      field(&R::Day, 4), field(&R::Month, 5), field(&R::Year, 6)};
}

struct TChannelState {  // 28 bytes
    static constexpr size_t kSize = 28;
    int16_t TDir = 0, TRet = 0, Tp1 = 0, Tp2 = 0, Tp = 0, TOut = 0, TGraf = 0, TSet = 0, TReq = 0, TVozd = 0,
            Delta = 0;
    int8_t Mode = 0;
    uint8_t ValveBits = 0;
    uint8_t Reserved = 0;
    uint8_t AlarmBits = 0;
    int8_t Valve = 0;
    int8_t Rele = 0;
    bool operator==(const TChannelState&) const = default;
};

constexpr auto fieldsOf(std::type_identity<TChannelState>)
{
    using R = TChannelState;
    using layout::field;
    return std::tuple{field(&R::TDir, 0),       field(&R::TRet, 2),      field(&R::Tp1, 4),
                      field(&R::Tp2, 6),        field(&R::Tp, 8),        field(&R::TOut, 10),
                      field(&R::TGraf, 12),     field(&R::TSet, 14),     field(&R::TReq, 16),
                      field(&R::TVozd, 18),     field(&R::Delta, 20),    field(&R::Mode, 22),
                      field(&R::ValveBits, 23), field(&R::Reserved, 24), field(&R::AlarmBits, 25),
                      field(&R::Valve, 26),     field(&R::Rele, 27)};
}

struct TChannelKf {  // 37 bytes
    static constexpr size_t kSize = 37;
    uint8_t Mode = 0;
    uint8_t RegType = 0;
    int16_t Kp = 0, Ki = 0, Kd = 0, DeadTime = 0, ArcPeriod = 0, ArcRewrite = 0, CycleTime = 0, ConstTime = 0,
            DeadZone = 0, K1 = 0, K2 = 0, Kc = 0, Point1 = 0, Point2 = 0, TRetMax = 0, TDirMin = 0,
            TDirMax = 0;
    uint8_t Out = 0;
    bool operator==(const TChannelKf&) const = default;
};

constexpr auto fieldsOf(std::type_identity<TChannelKf>)
{
    using R = TChannelKf;
    using layout::field;
    return std::tuple{field(&R::Mode, 0),       field(&R::RegType, 1),     field(&R::Kp, 2),
                      field(&R::Ki, 4),         field(&R::Kd, 6),          field(&R::DeadTime, 8),
                      field(&R::ArcPeriod, 10), field(&R::ArcRewrite, 12), field(&R::CycleTime, 14),
                      field(&R::ConstTime, 16), field(&R::DeadZone, 18),   field(&R::K1, 20),
                      field(&R::K2, 22),        field(&R::Kc, 24),         field(&R::Point1, 26),
                      field(&R::Point2, 28),    field(&R::TRetMax, 30),    field(&R::TDirMin, 32),
                      field(&R::TDirMax, 34),   field(&R::Out, 36)};
}

struct TReleKf {  // 11 bytes
    static constexpr size_t kSize = 11;
    uint8_t Mode = 0;
    int16_t TOutside = 0, TDirect = 0, TReturn = 0, TDReturn = 0, TimeMin = 0;
    bool operator==(const TReleKf&) const = default;
};

constexpr auto fieldsOf(std::type_identity<TReleKf>)
{
    using R = TReleKf;
    using layout::field;
    return std::tuple{field(&R::Mode, 0),    field(&R::TOutside, 1), field(&R::TDirect, 3),
                      field(&R::TReturn, 5), field(&R::TDReturn, 7), field(&R::TimeMin, 9)};
}

struct TUstavka {  // 5 bytes; a day is six in a row
    static constexpr size_t kSize = 5;
    int8_t Hour = 0;
    int8_t Min = 0;
    int16_t Temp = 0;
    uint8_t Rele = 0;
    bool operator==(const TUstavka&) const = default;
};

constexpr auto fieldsOf(std::type_identity<TUstavka>)
{
    using R = TUstavka;
    using layout::field;
    return std::tuple{field(&R::Hour, 0), field(&R::Min, 1), field(&R::Temp, 2), field(&R::Rele, 4)};
}

struct THoliday {  // 2 bytes, plain numbers; the table is sixteen in a row
    static constexpr size_t kSize = 2;
    int8_t Day = 0;
    int8_t Month = 0;
    bool operator==(const THoliday&) const = default;
};

constexpr auto fieldsOf(std::type_identity<THoliday>)
{
    using layout::field;
    return std::tuple{field(&THoliday::Day, 0), field(&THoliday::Month, 1)};
}

struct TTsRec {  // 7 bytes; nine sensors, indexes 0..8
    static constexpr size_t kSize = 7;
    int16_t Value = 0;  // tenths
    int16_t Kb = 0;     // hundredths
    int16_t Kc = 0;     // tenths
    uint8_t Errors = 0;
    bool operator==(const TTsRec&) const = default;
};

constexpr auto fieldsOf(std::type_identity<TTsRec>)
{
    using R = TTsRec;
    using layout::field;
    return std::tuple{field(&R::Value, 0), field(&R::Kb, 2), field(&R::Kc, 4), field(&R::Errors, 6)};
}

struct TRetGraf {  // 102 bytes; point k belongs to outside temperature k - 35 C
    static constexpr size_t kPoints = 51;
    static constexpr size_t kSize = kPoints * 2;
    static constexpr int kFirstOutsideTemp = -35;
    // Outside temperature in whole degrees that point k belongs to.
    static constexpr int outsideTemp(size_t k) { return kFirstOutsideTemp + static_cast<int>(k); }
    std::array<int16_t, kPoints> Points{};
    bool operator==(const TRetGraf&) const = default;
};

constexpr auto fieldsOf(std::type_identity<TRetGraf>)
{
    return std::tuple{layout::field(&TRetGraf::Points, 0)};
}

// Archive memory: one data record per sample, four settings records per
// channel after them. Both kinds are 32 bytes and begin with the time stamp;
// a slot holds a record only when its marker is in place.
struct TArchiveRecord {  // 32 bytes
    static constexpr size_t kSize = 32;
    static constexpr uint32_t kMarker = 0x00001233;  // bytes 33 12 00 00
    static constexpr size_t kMarkerOffset = 28;
    TClock Stamp;
    int16_t TDir = 0, TRet = 0, Tp1 = 0, Tp2 = 0, Tp = 0, TOut = 0, TGraf = 0, TSet = 0,
            TReq = 0;   // tenths
    int16_t TVozd = 0;  // raw count
    uint8_t Rele = 0;
    uint32_t Marker = 0;
    bool operator==(const TArchiveRecord&) const = default;
};

constexpr auto fieldsOf(std::type_identity<TArchiveRecord>)
{
    using R = TArchiveRecord;
    using layout::field;
    return std::tuple{field(&R::Stamp, 0),
                      field(&R::TDir, 7),
                      field(&R::TRet, 9),
                      field(&R::Tp1, 11),
                      field(&R::Tp2, 13),
                      field(&R::Tp, 15),
                      field(&R::TOut, 17),
                      field(&R::TGraf, 19),
                      field(&R::TSet, 21),
                      field(&R::TReq, 23),
                      field(&R::TVozd, 25),
                      field(&R::Rele, 27),
                      field(&R::Marker, R::kMarkerOffset)};
}

struct TArchiveSettings {  // 32 bytes; the coefficient set's values, in another order
    static constexpr size_t kSize = 32;
    static constexpr uint8_t kMarker = 0x51;
    static constexpr size_t kMarkerOffset = 31;
    TClock Stamp;
    uint8_t Mode = 0;
    uint8_t RegType = 0;
    int16_t K1 = 0, K2 = 0, Point1 = 0, Point2 = 0, Kc = 0, CycleTime = 0, ConstTime = 0, Kp = 0, Ki = 0,
            Kd = 0, DeadTime = 0;
    uint8_t Marker = 0;
    bool operator==(const TArchiveSettings&) const = default;
};

constexpr auto fieldsOf(std::type_identity<TArchiveSettings>)
{
    using R = TArchiveSettings;
    using layout::field;
    return std::tuple{field(&R::Stamp, 0),      field(&R::Mode, 7),      field(&R::RegType, 8),
                      field(&R::K1, 9),         field(&R::K2, 11),       field(&R::Point1, 13),
                      field(&R::Point2, 15),    field(&R::Kc, 17),       field(&R::CycleTime, 19),
                      field(&R::ConstTime, 21), field(&R::Kp, 23),       field(&R::Ki, 25),
                      field(&R::Kd, 27),        field(&R::DeadTime, 29), field(&R::Marker, R::kMarkerOffset)};
}

// Geometry of the archive memory: the same size whatever the channel count,
// split into equal channel areas in channel order; each area is its data
// records, then its four settings records, with no gap.
constexpr uint32_t kArchiveSize = 270336;  // 0x42000
constexpr uint32_t kArchiveSlotSize = 32;  // either record
constexpr uint32_t kArchiveSettingsCount = 4;
constexpr uint32_t kArchiveBlockSize = 32;  // bytes asked per block read

// Bytes of one channel's area; 0 for a channel count other than 1 or 2.
constexpr uint32_t archiveAreaSize(int channels)
{
    return channels == 1 || channels == 2 ? kArchiveSize / static_cast<uint32_t>(channels) : 0;
}

// Data records per channel (RecordCount): 8444 for one channel, 4220 for two.
constexpr uint32_t archiveRecordCount(int channels)
{
    const uint32_t area = archiveAreaSize(channels);
    return area ? (area - kArchiveSettingsCount * kArchiveSlotSize) / kArchiveSlotSize : 0;
}

// Memory offset of channel `channel`'s area, of its data record `slot`
// (0-based) and of its settings record `j` (0..3).
constexpr uint32_t archiveAreaOffset(int channel, int channels)
{
    return static_cast<uint32_t>(channel) * archiveAreaSize(channels);
}
constexpr uint32_t archiveRecordOffset(int channel, int channels, uint32_t slot)
{
    return archiveAreaOffset(channel, channels) + slot * kArchiveSlotSize;
}
constexpr uint32_t archiveSettingsOffset(int channel, int channels, uint32_t j)
{
    return archiveRecordOffset(channel, channels, archiveRecordCount(channels)) + j * kArchiveSlotSize;
}

constexpr size_t kUstavkaPerDay = 6;
constexpr size_t kHolidayCount = 16;
constexpr size_t kSensorCount = 9;
using TDaySchedule = std::array<TUstavka, kUstavkaPerDay>;
using THolidays = std::array<THoliday, kHolidayCount>;
using TSensors = std::array<TTsRec, kSensorCount>;

// encode/decode of every record (and of records in a row): layout.h.

// Little-endian helpers shared by the records, the requests and the simulator.
inline int16_t getI16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
inline uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void putI16(uint8_t* p, int16_t v)
{
    p[0] = static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF);
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

}  // namespace zl
