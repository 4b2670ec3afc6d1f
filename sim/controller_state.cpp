#include "controller_state.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "archive_image.h"
#include "commands.h"
#include "cp1251.h"

namespace zlsim {

namespace {

using Bytes = std::vector<uint8_t>;

int fromBcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }
uint8_t toBcd(int v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); }
bool isBcd(uint8_t b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; }

int daysInMonth(int month, int year2)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 31;
    // Two-digit years live in 2000..2099, where every fourth year is a leap year.
    if (month == 2 && year2 % 4 == 0)
        return 29;
    return days[month - 1];
}

bool validClock(const zl::TClock& c)
{
    for (uint8_t b : {c.Sec, c.Min, c.Hour, c.Day, c.Month, c.Year})
        if (!isBcd(b))
            return false;
    const int month = fromBcd(c.Month);
    const int day = fromBcd(c.Day);
    return fromBcd(c.Sec) < 60 && fromBcd(c.Min) < 60 && fromBcd(c.Hour) < 24 && c.WeekDay >= 1 &&
           c.WeekDay <= 7 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(month, fromBcd(c.Year));
}

template <typename T>
Bytes encoded(const T& r)
{
    Bytes out(T::kSize);
    zl::encode(r, out.data());
    return out;
}

Bytes text(const std::string& s)
{
    // Whatever the text, the reply must fit one frame.
    Bytes out(s.begin(), s.begin() + std::min<size_t>(s.size(), 254));
    out.push_back(0);
    return out;
}

const Bytes kOk{0};
constexpr size_t kCommentField = 32;
const Bytes kRejected{1};

bool isHotWater(int mode) { return mode >= 1 && mode <= 3; }
bool isHeating(int mode) { return mode >= 4 && mode <= 7; }

zl::TDaySchedule heatingDay(bool weekend)
{
    using U = zl::TUstavka;
    if (weekend)
        return {U{7, 0, 210, 1},  U{10, 0, 210, 1}, U{14, 0, 210, 1},
                U{18, 0, 210, 1}, U{22, 0, 180, 0}, U{23, 30, 170, 0}};
    return {U{6, 0, 210, 1},  U{8, 30, 200, 1}, U{17, 0, 210, 1},
            U{22, 0, 180, 0}, U{23, 0, 170, 0}, U{23, 30, 170, 0}};
}

zl::TDaySchedule hotWaterDay()
{
    using U = zl::TUstavka;
    return {U{5, 0, 550, 1},  U{8, 0, 500, 1},  U{12, 0, 500, 1},
            U{17, 0, 550, 1}, U{22, 0, 450, 0}, U{23, 0, 450, 0}};
}

zl::TClock hostClock()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    zl::TClock c;
    c.Sec = toBcd(std::min(tm.tm_sec, 59));
    c.Min = toBcd(tm.tm_min);
    c.Hour = toBcd(tm.tm_hour);
    c.WeekDay = static_cast<uint8_t>(tm.tm_wday == 0 ? 7 : tm.tm_wday);
    c.Day = toBcd(tm.tm_mday);
    c.Month = toBcd(tm.tm_mon + 1);
    c.Year = toBcd(tm.tm_year % 100);
    return c;
}

// An arrow while the drive moves the valve, a bar while it sits at an end
// (and is not being driven away from it).
uint8_t valveBits(const ChannelModel& m)
{
    const bool open = m.valvePos >= kValveMax, closed = m.valvePos <= 0;
    return static_cast<uint8_t>(
        (m.valveDir > 0 && !open ? 0x02 : 0) | (m.valveDir < 0 && !closed ? 0x04 : 0) |
        (open && m.valveDir >= 0 ? 0x08 : 0) | (closed && m.valveDir <= 0 ? 0x10 : 0));
}

int16_t clamp16(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0))); }

}  // namespace

std::string defaultIdentity(int channels)
{
    return channels == 2 ? "Тавс ЗL-41-2К v1.07" : "Тавс ЗL-41 v1.07";
}

ControllerState::ControllerState(int channels_, uint16_t serial_, std::string identityCp1251,
                                 std::string installationCp1251, uint32_t seed, uint32_t archiveSeed)
    : channels(channels_ == 1 ? 1 : 2), address(1), serial(serial_), identity(std::move(identityCp1251)),
      installation(std::move(installationCp1251)), clock(hostClock()), rng_(seed ? seed : 0x9E3779B9u)
{
    if (identity.empty())
        identity = zl::cp1251::fromUtf8(defaultIdentity(channels));

    const zl::THoliday days[] = {{1, 1}, {7, 1}, {8, 3}, {1, 5}, {9, 5}, {12, 6}, {4, 11}};
    std::copy(std::begin(days), std::end(days), holidays.begin());

    for (int c = 0; c < 2; ++c) {
        ChannelModel& m = ch[c];
        zl::TChannelKf& kf = m.kf;
        zl::TReleKf& rl = m.rele;
        if (c == 0) {  // heating, three-position regulator
            kf.Mode = 4;
            kf.RegType = 1;
            kf.Kp = 10, kf.Ki = 5, kf.Kd = 0;
            kf.DeadTime = 50, kf.ArcPeriod = 6, kf.ArcRewrite = 1;
            kf.CycleTime = 10, kf.ConstTime = 120, kf.DeadZone = 20;
            kf.K1 = 10, kf.K2 = 10, kf.Kc = 0;
            kf.Point1 = 80, kf.Point2 = 200;
            kf.TRetMax = 700, kf.TDirMin = 300, kf.TDirMax = 950;
            rl.Mode = 2;
            rl.TOutside = 100, rl.TDirect = 0, rl.TReturn = 0, rl.TDReturn = 0, rl.TimeMin = 5;
            for (int d = 0; d < kDays; ++d)
                m.week[d] = heatingDay(d == 6 || d == 7 || d == 8);
        } else {  // hot water, PID
            kf.Mode = 1;
            kf.RegType = 0;
            kf.Kp = 20, kf.Ki = 10, kf.Kd = 2;
            kf.DeadTime = 30, kf.ArcPeriod = 6, kf.ArcRewrite = 1;
            kf.CycleTime = 5, kf.ConstTime = 60, kf.DeadZone = 10;
            kf.K1 = 10, kf.K2 = 10, kf.Kc = 0;
            kf.Point1 = 0, kf.Point2 = 0;
            kf.TRetMax = 600, kf.TDirMin = 400, kf.TDirMax = 700;
            rl.Mode = 1;
            rl.TOutside = 0, rl.TDirect = 500, rl.TReturn = 400, rl.TDReturn = 50, rl.TimeMin = 5;
            for (int d = 0; d < kDays; ++d)
                m.week[d] = hotWaterDay();
        }
        kf.Out = 0;
        // Return water 60,0 at -35 down to 30,0 at +15.
        for (size_t k = 0; k < zl::TRetGraf::kPoints; ++k)
            m.graf.Points[k] = static_cast<int16_t>(600 - 6 * static_cast<int>(k));
    }

    // Start in a settled state: supply at its set point, the valve where it
    // holds it there.
    tout_ = -50;
    seenOut_ = -50;
    for (int c = 0; c < 2; ++c) {
        ChannelModel& m = ch[c];
        m.state.TOut = seenOut_;
        m.state.Mode = static_cast<int8_t>(m.kf.Mode);
        setPoints(c);
        const bool hot = isHotWater(m.kf.Mode);
        const double lo = hot ? 100 : 250, hi = hot ? 750 : 950;
        m.valvePos =
            static_cast<int>(std::clamp((m.state.TSet - lo) / (hi - lo) * kValveMax, 0.0, double(kValveMax)));
        Live& l = live_[c];
        l.dir = m.state.TSet;
        l.ret = l.dir - (hot ? 50 : 80);
        l.vozd = hot ? 2000 : 2050;
        m.state.TDir = clamp16(l.dir);
        m.state.TRet = clamp16(l.ret);
        m.state.TVozd = clamp16(l.vozd);
        m.state.Tp1 = static_cast<int16_t>(m.state.TDir - 12);
        m.state.Tp2 = static_cast<int16_t>(m.state.TRet + 8);
        m.state.Tp = m.state.Tp1;
        m.state.Delta = static_cast<int16_t>(m.state.TSet - m.state.TDir);
        m.state.ValveBits = 0;
        m.state.Rele = static_cast<int8_t>(autoRele(c));
        l.seenDir = m.state.TDir;
        l.seenRet = m.state.TRet;
        l.seenVozd = m.state.TVozd;
    }

    for (auto& s : sensors) {
        s.Kb = 100;
        s.Kc = 0;
        s.Errors = 0;
    }
    // Spare inputs of a one-channel controller read a plausible room value.
    for (size_t i = 0; i < zl::kSensorCount; ++i)
        sensors[i].Value = 215;
    sensors[8].Value = zl::kMissing;
    sensors[8].Errors = 17;
    refreshSensors();
    buildArchive(archiveSeed);
}

void ControllerState::buildArchive(uint32_t seed) { makeArchive(archive, channels, ch, seed); }

void ControllerState::eraseArchive(int channel)
{
    if (channel < 0 || channel >= channels)
        return;
    const auto from = archive.begin() + zl::archiveAreaOffset(channel, channels);
    std::fill(from, from + zl::archiveAreaSize(channels), uint8_t{0xFF});
}

double ControllerState::rnd()
{
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    return (rng_ & 0xFFFFFF) / double(0x1000000);
}

// ---- requests -------------------------------------------------------------

std::optional<std::vector<uint8_t>> ControllerState::handle(uint8_t cmd, const std::vector<uint8_t>& data)
{
    const size_t n = data.size();
    const uint8_t* p = data.data();
    auto chOk = [&](size_t len) { return n == len && p[0] < channels; };

    switch (static_cast<zl::Cmd>(cmd)) {
    case zl::Cmd::InfoRd:
        if (n != 0)
            return std::nullopt;
        return text(identity);
    case zl::Cmd::SerialRd:
        if (n != 0)
            return std::nullopt;
        return Bytes{static_cast<uint8_t>(serial & 0xFF), static_cast<uint8_t>(serial >> 8)};
    case zl::Cmd::CommentRd:
        if (n != 0)
            return std::nullopt;
        return text(installation);

    case zl::Cmd::AddrRd:
        if (n != 0)
            return std::nullopt;
        return Bytes{address};
    case zl::Cmd::AddrWr:
        // The guard code first; the new address applies from the next
        // request on (the transport answers this one from the old address).
        if (n != 3 || p[0] != addrGuard[0] || p[1] != addrGuard[1] || p[2] < 1 || p[2] > 127)
            return kRejected;
        address = p[2];
        return kOk;
    case zl::Cmd::SerialWr:
        if (n != 2)
            return kRejected;
        serial = zl::getU16(p);
        return kOk;
    case zl::Cmd::CommentWr: {
        // A fixed field: the text ends at its first zero byte, or fills it.
        if (n != kCommentField)
            return kRejected;
        installation.assign(p, std::find(p, p + n, uint8_t{0}));
        return kOk;
    }

    case zl::Cmd::StateRd:
        if (!chOk(1))
            return std::nullopt;
        return encoded(ch[p[0]].state);

    case zl::Cmd::ClockRd:
        if (n != 0)
            return std::nullopt;
        return encoded(clock);
    case zl::Cmd::ClockWr: {
        if (n != zl::TClock::kSize)
            return kRejected;
        zl::TClock c;
        zl::decode(p, c);
        if (!validClock(c))
            return kRejected;
        clock = c;
        msAcc_ = 0;  // the new second starts now
        return kOk;
    }

    case zl::Cmd::ReleRdKf:
        if (!chOk(1))
            return std::nullopt;
        return encoded(ch[p[0]].rele);
    case zl::Cmd::ReleWrKf:
        if (!chOk(1 + zl::TReleKf::kSize))
            return kRejected;
        zl::decode(p + 1, ch[p[0]].rele);
        if (!ch[p[0]].manualRele)
            ch[p[0]].state.Rele = static_cast<int8_t>(autoRele(p[0]));
        return kOk;

    case zl::Cmd::HolidaysRd: {
        if (n != 0)
            return std::nullopt;
        Bytes out(zl::kHolidayCount * zl::THoliday::kSize);
        zl::encode(holidays, out.data());
        return out;
    }
    case zl::Cmd::HolidaysWr:
        if (n != zl::kHolidayCount * zl::THoliday::kSize)
            return kRejected;
        zl::decode(p, holidays);
        return kOk;

    case zl::Cmd::UstavkaRd: {
        if (!chOk(2) || p[1] >= kDays)
            return std::nullopt;
        Bytes out(zl::kUstavkaPerDay * zl::TUstavka::kSize);
        zl::encode(ch[p[0]].week[p[1]], out.data());
        return out;
    }
    case zl::Cmd::UstavkaWr: {
        if (!chOk(2 + zl::kUstavkaPerDay * zl::TUstavka::kSize) || p[1] >= kDays)
            return kRejected;
        zl::decode(p + 2, ch[p[0]].week[p[1]]);
        return kOk;
    }

    case zl::Cmd::GrafRd: {
        if (!chOk(3))
            return std::nullopt;
        const size_t first = p[1], count = p[2];
        if (count == 0 || first + count > zl::TRetGraf::kPoints)
            return std::nullopt;
        Bytes out(count * 2);
        for (size_t i = 0; i < count; ++i)
            zl::putI16(out.data() + 2 * i, ch[p[0]].graf.Points[first + i]);
        return out;
    }
    case zl::Cmd::GrafWr: {
        if (n < 3 || p[0] >= channels)
            return kRejected;
        const size_t first = p[1], count = p[2];
        if (count == 0 || first + count > zl::TRetGraf::kPoints || n != 3 + 2 * count)
            return kRejected;
        for (size_t i = 0; i < count; ++i)
            ch[p[0]].graf.Points[first + i] = zl::getI16(p + 3 + 2 * i);
        return kOk;
    }

    case zl::Cmd::PasswordWr: {
        // Bytes 2-3 are filler; only the first two carry the password.
        if (n != 4)
            return kRejected;
        const uint16_t v = zl::getU16(p);
        if (v > 9999)
            return kRejected;
        password = v;
        return kOk;
    }

    case zl::Cmd::TsRd:
        if (n != 1 || p[0] >= zl::kSensorCount)
            return std::nullopt;
        return encoded(sensors[p[0]]);
    case zl::Cmd::TsWr:
        if (n != 5 || p[0] >= zl::kSensorCount)
            return kRejected;
        sensors[p[0]].Kb = zl::getI16(p + 1);
        sensors[p[0]].Kc = zl::getI16(p + 3);
        return kOk;

    case zl::Cmd::ChannelRdKf:
        if (!chOk(1))
            return std::nullopt;
        return encoded(ch[p[0]].kf);
    case zl::Cmd::ChannelWrKf: {
        if (!chOk(1 + zl::TChannelKf::kSize))
            return kRejected;
        ChannelModel& m = ch[p[0]];
        zl::decode(p + 1, m.kf);
        m.state.Mode = static_cast<int8_t>(m.kf.Mode);
        return kOk;
    }

    case zl::Cmd::ReleControl: {  // relay by hand
        if (!chOk(3))
            return std::nullopt;
        ChannelModel& m = ch[p[0]];
        m.manualRele = p[1] != 0;
        m.state.Rele = static_cast<int8_t>(m.manualRele ? (p[2] != 0) : autoRele(p[0]));
        return Bytes{static_cast<uint8_t>(m.state.Rele)};
    }
    case zl::Cmd::ChControl: {  // valve by hand
        if (!chOk(3) || p[2] > 2)
            return std::nullopt;
        ChannelModel& m = ch[p[0]];
        const uint8_t action = p[2];
        m.manualValve = p[1] != 0;
        m.lastValveAction = m.manualValve ? action : 0;
        // Leaving manual mode stops the drive; the regulator picks it up on its next cycle.
        m.valveDir = !m.manualValve ? 0 : action == 1 ? 1 : action == 2 ? -1 : 0;
        m.state.Valve = m.valveDir;
        m.state.ValveBits = valveBits(m);
        return Bytes{action};
    }

    case zl::Cmd::ArcErase:
        if (!chOk(1))
            return kRejected;
        ++ch[p[0]].archiveErases;
        eraseArchive(p[0]);
        return kOk;
    case zl::Cmd::ArcRd: {
        // Offset (uint32) and size: the bytes from there, cut at the end of
        // the memory; a block that starts past the end, or asks for nothing,
        // gets no answer.
        if (n != 5)
            return std::nullopt;
        const uint32_t offset =
            static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
        if (p[4] == 0 || offset >= archive.size())
            return std::nullopt;
        const size_t end = std::min<size_t>(size_t{offset} + p[4], archive.size());
        return Bytes(archive.begin() + offset, archive.begin() + static_cast<ptrdiff_t>(end));
    }

    default: return std::nullopt;
    }
}

// ---- time -----------------------------------------------------------------

void ControllerState::tick(int64_t ms)
{
    if (ms <= 0)
        return;
    msAcc_ += ms;
    while (msAcc_ >= 1000) {
        msAcc_ -= 1000;
        stepSecond();
    }
}

void ControllerState::stepSecond()
{
    if (!clockStopped)
        stepClock();
    if (frozen)
        return;

    // Outside: a daily swing around -5 C and a slow random wander.
    for (int c = 0; c < channels; ++c)
        if (ch[c].state.TOut != seenOut_) {
            tout_ = ch[c].state.TOut;
            break;
        }
    const double hours = fromBcd(clock.Hour) + fromBcd(clock.Min) / 60.0;
    toutOffset_ = std::clamp(toutOffset_ + (rnd() - 0.5) * 0.4, -30.0, 30.0);
    const double toutTarget = -50 + 30 * std::sin((hours - 9) / 24 * 2 * M_PI) + toutOffset_;
    tout_ += (toutTarget - tout_) / 900;
    seenOut_ = clamp16(tout_);

    for (int c = 0; c < channels; ++c)
        stepChannel(c);
    refreshSensors();
}

void ControllerState::stepClock()
{
    zl::TClock& c = clock;
    int sec = fromBcd(c.Sec) + 1;
    if (sec < 60) {
        c.Sec = toBcd(sec);
        return;
    }
    c.Sec = 0;
    int min = fromBcd(c.Min) + 1;
    if (min < 60) {
        c.Min = toBcd(min);
        return;
    }
    c.Min = 0;
    int hour = fromBcd(c.Hour) + 1;
    if (hour < 24) {
        c.Hour = toBcd(hour);
        return;
    }
    c.Hour = 0;
    c.WeekDay = static_cast<uint8_t>(c.WeekDay >= 1 && c.WeekDay < 7 ? c.WeekDay + 1 : 1);
    const int year = fromBcd(c.Year);
    int month = fromBcd(c.Month);
    int day = fromBcd(c.Day) + 1;
    if (day <= daysInMonth(month, year)) {
        c.Day = toBcd(day);
        return;
    }
    c.Day = toBcd(1);
    if (++month <= 12) {
        c.Month = toBcd(month);
        return;
    }
    c.Month = toBcd(1);
    c.Year = toBcd((year + 1) % 100);
}

// The latest point not after the time of day, or the day's last one before
// the first point.
const zl::TUstavka& schedulePoint(const zl::TDaySchedule& day, int minuteOfDay)
{
    const zl::TUstavka* best = nullptr;
    const zl::TUstavka* last = &day[0];
    for (const auto& u : day) {
        const int t = u.Hour * 60 + u.Min;
        if (t <= minuteOfDay && (!best || t >= best->Hour * 60 + best->Min))
            best = &u;
        if (t >= last->Hour * 60 + last->Min)
            last = &u;
    }
    return best ? *best : *last;
}

void ControllerState::setPoints(int c)
{
    ChannelModel& m = ch[c];
    zl::TChannelState& st = m.state;

    // Return-water graph at the outside temperature, interpolated.
    const double x = std::clamp(st.TOut / 10.0 + 35, 0.0, 50.0);
    const int i = std::min(static_cast<int>(x), 49);
    const double f = x - i;
    st.TGraf = clamp16(m.graf.Points[i] * (1 - f) + m.graf.Points[i + 1] * f);

    const auto& point = pointNow(c);

    const int mode = m.kf.Mode;
    double lo = m.kf.TDirMin, hi = m.kf.TDirMax;
    if (lo >= hi)
        lo = 200, hi = 950;
    if (isHotWater(mode)) {
        st.TSet = point.Temp;
        st.TReq = point.Temp;
    } else if (isHeating(mode)) {
        // Supply some 15 degrees above the graph's return, lowered or raised
        // with the room set point of the schedule.
        st.TReq = clamp16(std::clamp(st.TGraf + 150.0, lo, hi));
        st.TSet = clamp16(std::clamp(st.TReq + 2.0 * (point.Temp - 200), lo, hi));
    }
}

const zl::TUstavka& ControllerState::pointNow(int c) const
{
    int dayIndex = (clock.WeekDay >= 1 && clock.WeekDay <= 7) ? clock.WeekDay : 1;
    for (const auto& h : holidays)
        if (h.Day != 0 && h.Day == fromBcd(clock.Day) && h.Month == fromBcd(clock.Month))
            dayIndex = 8;
    return schedulePoint(ch[c].week[dayIndex], fromBcd(clock.Hour) * 60 + fromBcd(clock.Min));
}

uint8_t releRule(const ChannelModel& m, int16_t tdir, int16_t tret, int16_t tout, const zl::TUstavka& point)
{
    if (m.kf.Mode == 0)
        return 0;
    switch (m.rele.Mode) {
    case 1: return point.Rele ? 1 : 0;
    case 2: return tout < m.rele.TOutside;
    case 3: return tdir < m.rele.TDirect;
    case 4: return tret > m.rele.TReturn;
    case 5: return tdir - tret > m.rele.TDReturn;
    case 6: return 1;
    default: return 0;
    }
}

uint8_t ControllerState::autoRele(int c) const
{
    const zl::TChannelState& st = ch[c].state;
    return releRule(ch[c], st.TDir, st.TRet, st.TOut, pointNow(c));
}

void ControllerState::syncLive(int c)
{
    Live& l = live_[c];
    const zl::TChannelState& st = ch[c].state;
    if (st.TDir != l.seenDir)
        l.dir = st.TDir;
    if (st.TRet != l.seenRet)
        l.ret = st.TRet;
    if (st.TVozd != l.seenVozd)
        l.vozd = st.TVozd;
}

void ControllerState::stepChannel(int c)
{
    ChannelModel& m = ch[c];
    zl::TChannelState& st = m.state;
    Live& l = live_[c];
    syncLive(c);

    const int mode = m.kf.Mode;
    st.Mode = static_cast<int8_t>(mode);
    st.TOut = seenOut_;

    if (mode == 0 && !m.manualValve)
        m.valveDir = 0;  // switched off: the drive stands
    if (mode != 0) {
        setPoints(c);

        // Three-position drive: every cycle a pulse as long as the error
        // asks for, nothing inside the dead zone.
        if (!m.manualValve) {
            if (mode == 7) {
                m.valveDir = 0;
                l.pulseLeft = 0;
            } else {
                if (--l.cycleLeft <= 0) {
                    l.cycleLeft = std::max<int>(m.kf.CycleTime, 1);
                    const double err = st.TSet - l.dir;
                    const double dz = std::max<int>(m.kf.DeadZone, 5);
                    if (std::abs(err) > dz) {
                        l.pulseLeft =
                            std::min<int>(l.cycleLeft, static_cast<int>(std::ceil(std::abs(err) / 20)));
                        l.pulseDir = err > 0 ? 1 : -1;
                    } else {
                        l.pulseLeft = 0;
                    }
                }
                m.valveDir = l.pulseLeft > 0 ? l.pulseDir : 0;
                if (l.pulseLeft > 0)
                    --l.pulseLeft;
            }
        }
    }

    // Rounded up, so a full stroke never takes longer than its nominal time.
    constexpr int step = (kValveMax + kValveStrokeSeconds - 1) / kValveStrokeSeconds;
    m.valvePos = std::clamp(m.valvePos + m.valveDir * step, 0, kValveMax);

    if (mode != 0) {
        const bool hot = isHotWater(mode);
        const double lo = hot ? 100 : 250, hi = hot ? 750 : 950;
        const double target = lo + (hi - lo) * m.valvePos / kValveMax;
        l.dir += (target - l.dir) / 25 + (rnd() - 0.5) * 0.6;
        // The return lags the supply a little but never runs above it.
        l.ret += (l.dir - (hot ? 50 : 80) - l.ret) / 10;
        l.ret = std::min(l.ret, l.dir - 10);
        // Room air follows the schedule's set point, warmer with a hotter supply.
        const double room =
            hot ? 2000 : std::clamp(pointNow(c).Temp * 10.0 + (l.dir - st.TSet) * 2.5, 500.0, 3500.0);
        l.vozd += (room - l.vozd) / 1800;

        st.TDir = clamp16(l.dir);
        st.TRet = clamp16(l.ret);
        st.TVozd = clamp16(l.vozd);
        st.Tp1 = static_cast<int16_t>(st.TDir - 12);
        st.Tp2 = static_cast<int16_t>(st.TRet + 8);
        st.Tp = st.Tp1;
        st.Delta = static_cast<int16_t>(st.TSet - st.TDir);

        // Now and then a sensor alarm comes and goes again.
        if (l.alarmLeft > 0) {
            if (--l.alarmLeft == 0)
                st.AlarmBits = 0;
        } else if (rnd() < 2.0 / 3600) {
            st.AlarmBits = static_cast<uint8_t>(1u << static_cast<int>(rnd() * 8));
            l.alarmLeft = 20 + static_cast<int>(rnd() * 100);
        }
    }

    if (!m.manualRele)
        st.Rele = static_cast<int8_t>(autoRele(c));
    st.Valve = m.valveDir;
    st.ValveBits = valveBits(m);

    l.seenDir = st.TDir;
    l.seenRet = st.TRet;
    l.seenVozd = st.TVozd;
}

void ControllerState::refreshSensors()
{
    // Sensor inputs: supply, return, Tp.1, Tp.2 per channel, then outside.
    for (int c = 0; c < channels; ++c) {
        const zl::TChannelState& st = ch[c].state;
        sensors[4 * c + 0].Value = st.TDir;
        sensors[4 * c + 1].Value = st.TRet;
        sensors[4 * c + 2].Value = st.Tp1;
        sensors[4 * c + 3].Value = st.Tp2;
    }
    // Input 8 stays as it is: unconnected on the stock controller.
    if (channels == 1)
        sensors[4].Value = ch[0].state.TOut;
}

}  // namespace zlsim
