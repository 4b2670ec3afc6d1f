#include "archive_image.h"

#include <algorithm>
#include <cmath>

namespace zlsim {

namespace {

constexpr uint32_t kSectorSlots = 4096 / zl::kArchiveSlotSize;
constexpr uint32_t kSecondChannelSamples = 3000;

uint8_t toBcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }
int fromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// Day numbers of the Gregorian calendar, day 0 being 1.1.2000.
int64_t daysFromCivil(int y, int m, int d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 - 10957;  // 10957: 1.1.1970 to 1.1.2000
}

void civilFromDays(int64_t z, int& y, int& m, int& d)
{
    z += 719468 + 10957;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Seconds since 1.1.2000 00:00:00 of a valid clock.
int64_t secondsOf(const zl::TClock& c)
{
    const int64_t days = daysFromCivil(2000 + fromBcd(c.Year), fromBcd(c.Month), fromBcd(c.Day));
    return days * 86400 + fromBcd(c.Hour) * 3600 + fromBcd(c.Min) * 60 + fromBcd(c.Sec);
}

zl::TClock clockAt(int64_t seconds)
{
    const int64_t days = seconds / 86400;
    const int64_t rest = seconds % 86400;
    int y = 0, m = 0, d = 0;
    civilFromDays(days, y, m, d);
    zl::TClock c;
    c.Sec = toBcd(static_cast<int>(rest % 60));
    c.Min = toBcd(static_cast<int>(rest / 60 % 60));
    c.Hour = toBcd(static_cast<int>(rest / 3600));
    c.WeekDay = static_cast<uint8_t>((days + 5) % 7 + 1);  // 1.1.2000 was a Saturday
    c.Day = toBcd(d);
    c.Month = toBcd(m);
    c.Year = toBcd(y % 100);
    return c;
}

// A value in [-1, 1) that depends only on its inputs: each field of each
// sample has its own, whatever order the image is made in.
double noise(uint32_t seed, uint64_t a, uint64_t b)
{
    uint64_t z = (uint64_t{seed} << 32) ^ (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xD1B54A32D192ED03ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) / static_cast<double>(uint64_t{1} << 52) - 1.0;
}

int16_t tenths(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -2999.0, 2999.0))); }

bool isHotWater(int mode) { return mode >= 1 && mode <= 3; }

// The outside temperature is the same for both channels at a time: a daily
// swing around +1 C, a thaw and a frost over the days, and a little noise.
double outside(uint32_t seed, int64_t t)
{
    const double hours = static_cast<double>(t % 86400) / 3600.0;
    const double days = static_cast<double>(t) / 86400.0;
    return 10 + 50 * std::sin((hours - 9) / 24 * 2 * M_PI) + 60 * std::sin(days / 5 * 2 * M_PI) +
           3 * noise(seed, static_cast<uint64_t>(t), 0);
}

zl::TArchiveRecord sample(const ChannelModel& m, int channel, uint32_t seed, int64_t t)
{
    zl::TArchiveRecord r;
    r.Stamp = clockAt(t);
    r.Marker = zl::TArchiveRecord::kMarker;
    auto jitter = [&](int field) {
        return noise(seed, static_cast<uint64_t>(t), 16 * (channel + 1) + field);
    };

    r.TOut = tenths(outside(seed, t));
    const double x = std::clamp(r.TOut / 10.0 + 35, 0.0, 50.0);
    const int i = std::min(static_cast<int>(x), 49);
    const double f = x - i;
    r.TGraf = tenths(m.graf.Points[i] * (1 - f) + m.graf.Points[i + 1] * f);

    const int day = r.Stamp.WeekDay;
    const zl::TUstavka& point = schedulePoint(m.week[day], fromBcd(r.Stamp.Hour) * 60 + fromBcd(r.Stamp.Min));
    const bool hot = isHotWater(m.kf.Mode);
    double lo = m.kf.TDirMin, hi = m.kf.TDirMax;
    if (lo >= hi)
        lo = 200, hi = 950;
    if (hot) {
        r.TSet = point.Temp;
        r.TReq = point.Temp;
    } else {
        r.TReq = tenths(std::clamp(r.TGraf + 150.0, lo, hi));
        r.TSet = tenths(std::clamp(r.TReq + 2.0 * (point.Temp - 200), lo, hi));
    }
    r.TDir = tenths(r.TSet + (hot ? 20 : 15) * jitter(0));
    r.TRet = tenths(std::min(r.TDir - (hot ? 50 : 80) + 5 * jitter(1), r.TDir - 10.0));
    r.Tp1 = static_cast<int16_t>(r.TDir - 12);
    r.Tp2 = static_cast<int16_t>(r.TRet + 8);
    r.Tp = r.Tp1;
    r.TVozd = static_cast<int16_t>(std::lround((hot ? 2000 : 2050) + 20 * jitter(2)));
    r.Rele = releRule(m, r.TDir, r.TRet, r.TOut, point);
    return r;
}

}  // namespace

ArchivePlan archivePlan(int channel, int channels)
{
    ArchivePlan p;
    p.records = zl::archiveRecordCount(channels);
    if (p.records == 0 || channel < 0 || channel >= channels)
        return p;
    if (channel == 0) {
        // Wrapped: the write position stands 40 slots into a sector halfway
        // through the area, the rest of that sector erased ahead of it.
        p.wrapped = true;
        p.erasedFrom = (p.records / 2 / kSectorSlots) * kSectorSlots + 40;
        p.erasedCount = kSectorSlots - 40;
        p.newest = p.erasedFrom - 1;
        p.oldest = p.erasedFrom + p.erasedCount;
        p.samples = p.records - p.erasedCount;
        p.badMarker = p.records - 10;
    } else {
        p.wrapped = false;
        p.oldest = 0;
        p.samples = kSecondChannelSamples;
        p.newest = p.samples - 1;
        p.erasedFrom = p.samples;
        p.erasedCount = p.records - p.samples;
        p.badMarker = 1500;
    }
    p.torn = 10;
    p.tp2MissingFrom = 100;
    p.tp2MissingCount = 30;
    p.tdirMissing = 200;
    return p;
}

void makeArchive(std::vector<uint8_t>& image, int channels, const std::array<ChannelModel, 2>& ch,
                 uint32_t seed)
{
    image.assign(zl::kArchiveSize, 0xFF);
    const int64_t newest = secondsOf(kArchiveNewest);

    for (int c = 0; c < channels; ++c) {
        const ChannelModel& m = ch[c];
        const ArchivePlan p = archivePlan(c, channels);
        const int64_t period = 10 * std::max<int64_t>(m.kf.ArcPeriod, 1);

        for (uint32_t k = 0; k < p.samples; ++k) {  // k: age order, 0 the oldest
            const uint32_t slot = (p.oldest + k) % p.records;
            const int64_t t = newest - static_cast<int64_t>(p.samples - 1 - k) * period;
            zl::TArchiveRecord r = sample(m, c, seed, t);
            if (slot >= p.tp2MissingFrom && slot < p.tp2MissingFrom + p.tp2MissingCount)
                r.Tp2 = static_cast<int16_t>(zl::kMissing);
            if (slot == p.tdirMissing)
                r.TDir = static_cast<int16_t>(zl::kMissing);
            uint8_t* at = image.data() + zl::archiveRecordOffset(c, channels, slot);
            zl::encode(r, at);
            if (slot == p.torn)
                std::fill_n(at + zl::TArchiveRecord::kMarkerOffset, 4, uint8_t{0xFF});
            if (slot == p.badMarker)
                at[zl::TArchiveRecord::kMarkerOffset + 3] = 0x01;
        }

        for (uint32_t j = 0; j < zl::kArchiveSettingsCount; ++j) {
            const zl::TChannelKf& kf = m.kf;
            zl::TArchiveSettings s;
            const int64_t back = (4 - int64_t{j}) * 12 * 3600 - int64_t{j} * 7 * 60;
            s.Stamp = clockAt(newest - back);
            s.Mode = j == 0 ? 0 : kf.Mode;
            s.RegType = kf.RegType;
            s.K1 = kf.K1;
            s.K2 = kf.K2;
            s.Point1 = kf.Point1;
            s.Point2 = kf.Point2;
            s.Kc = kf.Kc;
            s.CycleTime = kf.CycleTime;
            s.ConstTime = kf.ConstTime;
            s.Kp = static_cast<int16_t>(kf.Kp + 2 * (3 - static_cast<int>(j)));
            s.Ki = kf.Ki;
            s.Kd = kf.Kd;
            s.DeadTime = kf.DeadTime;
            s.Marker = zl::TArchiveSettings::kMarker;
            zl::encode(s, image.data() + zl::archiveSettingsOffset(c, channels, j));
        }
    }
}

}  // namespace zlsim
