#include "records.h"

namespace zl {

namespace {

int8_t getI8(const uint8_t* p) { return static_cast<int8_t>(p[0]); }
void putI8(uint8_t* p, int8_t v) { p[0] = static_cast<uint8_t>(v); }

}  // namespace

void encode(const TClock& r, uint8_t* p)
{
    p[0] = r.Sec;
    p[1] = r.Min;
    p[2] = r.Hour;
    p[3] = r.WeekDay;
    p[4] = r.Day;
    p[5] = r.Month;
    p[6] = r.Year;
}

void decode(const uint8_t* p, TClock& r)
{
    r.Sec = p[0];
    r.Min = p[1];
    r.Hour = p[2];
    r.WeekDay = p[3];
    r.Day = p[4];
    r.Month = p[5];
    r.Year = p[6];
}

void encode(const TChannelState& r, uint8_t* p)
{
    putI16(p + 0, r.TDir);
    putI16(p + 2, r.TRet);
    putI16(p + 4, r.Tp1);
    putI16(p + 6, r.Tp2);
    putI16(p + 8, r.Tp);
    putI16(p + 10, r.TOut);
    putI16(p + 12, r.TGraf);
    putI16(p + 14, r.TSet);
    putI16(p + 16, r.TReq);
    putI16(p + 18, r.TVozd);
    putI16(p + 20, r.Delta);
    putI8(p + 22, r.Mode);
    p[23] = r.ValveBits;
    p[24] = r.Reserved;
    p[25] = r.AlarmBits;
    putI8(p + 26, r.Valve);
    putI8(p + 27, r.Rele);
}

void decode(const uint8_t* p, TChannelState& r)
{
    r.TDir = getI16(p + 0);
    r.TRet = getI16(p + 2);
    r.Tp1 = getI16(p + 4);
    r.Tp2 = getI16(p + 6);
    r.Tp = getI16(p + 8);
    r.TOut = getI16(p + 10);
    r.TGraf = getI16(p + 12);
    r.TSet = getI16(p + 14);
    r.TReq = getI16(p + 16);
    r.TVozd = getI16(p + 18);
    r.Delta = getI16(p + 20);
    r.Mode = getI8(p + 22);
    r.ValveBits = p[23];
    r.Reserved = p[24];
    r.AlarmBits = p[25];
    r.Valve = getI8(p + 26);
    r.Rele = getI8(p + 27);
}

void encode(const TChannelKf& r, uint8_t* p)
{
    p[0] = r.Mode;
    p[1] = r.RegType;
    putI16(p + 2, r.Kp);
    putI16(p + 4, r.Ki);
    putI16(p + 6, r.Kd);
    putI16(p + 8, r.DeadTime);
    putI16(p + 10, r.ArcPeriod);
    putI16(p + 12, r.ArcRewrite);
    putI16(p + 14, r.CycleTime);
    putI16(p + 16, r.ConstTime);
    putI16(p + 18, r.DeadZone);
    putI16(p + 20, r.K1);
    putI16(p + 22, r.K2);
    putI16(p + 24, r.Kc);
    putI16(p + 26, r.Point1);
    putI16(p + 28, r.Point2);
    putI16(p + 30, r.TRetMax);
    putI16(p + 32, r.TDirMin);
    putI16(p + 34, r.TDirMax);
    p[36] = r.Out;
}

void decode(const uint8_t* p, TChannelKf& r)
{
    r.Mode = p[0];
    r.RegType = p[1];
    r.Kp = getI16(p + 2);
    r.Ki = getI16(p + 4);
    r.Kd = getI16(p + 6);
    r.DeadTime = getI16(p + 8);
    r.ArcPeriod = getI16(p + 10);
    r.ArcRewrite = getI16(p + 12);
    r.CycleTime = getI16(p + 14);
    r.ConstTime = getI16(p + 16);
    r.DeadZone = getI16(p + 18);
    r.K1 = getI16(p + 20);
    r.K2 = getI16(p + 22);
    r.Kc = getI16(p + 24);
    r.Point1 = getI16(p + 26);
    r.Point2 = getI16(p + 28);
    r.TRetMax = getI16(p + 30);
    r.TDirMin = getI16(p + 32);
    r.TDirMax = getI16(p + 34);
    r.Out = p[36];
}

void encode(const TReleKf& r, uint8_t* p)
{
    p[0] = r.Mode;
    putI16(p + 1, r.TOutside);
    putI16(p + 3, r.TDirect);
    putI16(p + 5, r.TReturn);
    putI16(p + 7, r.TDReturn);
    putI16(p + 9, r.TimeMin);
}

void decode(const uint8_t* p, TReleKf& r)
{
    r.Mode = p[0];
    r.TOutside = getI16(p + 1);
    r.TDirect = getI16(p + 3);
    r.TReturn = getI16(p + 5);
    r.TDReturn = getI16(p + 7);
    r.TimeMin = getI16(p + 9);
}

void encode(const TUstavka& r, uint8_t* p)
{
    putI8(p + 0, r.Hour);
    putI8(p + 1, r.Min);
    putI16(p + 2, r.Temp);
    p[4] = r.Rele;
}

void decode(const uint8_t* p, TUstavka& r)
{
    r.Hour = getI8(p + 0);
    r.Min = getI8(p + 1);
    r.Temp = getI16(p + 2);
    r.Rele = p[4];
}

void encode(const THoliday& r, uint8_t* p)
{
    putI8(p + 0, r.Day);
    putI8(p + 1, r.Month);
}

void decode(const uint8_t* p, THoliday& r)
{
    r.Day = getI8(p + 0);
    r.Month = getI8(p + 1);
}

void encode(const TTsRec& r, uint8_t* p)
{
    putI16(p + 0, r.Value);
    putI16(p + 2, r.Kb);
    putI16(p + 4, r.Kc);
    p[6] = r.Errors;
}

void decode(const uint8_t* p, TTsRec& r)
{
    r.Value = getI16(p + 0);
    r.Kb = getI16(p + 2);
    r.Kc = getI16(p + 4);
    r.Errors = p[6];
}

void encode(const TRetGraf& r, uint8_t* p)
{
    for (size_t k = 0; k < TRetGraf::kPoints; ++k)
        putI16(p + 2 * k, r.Points[k]);
}

void decode(const uint8_t* p, TRetGraf& r)
{
    for (size_t k = 0; k < TRetGraf::kPoints; ++k)
        r.Points[k] = getI16(p + 2 * k);
}

}  // namespace zl
