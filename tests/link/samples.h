#pragma once
// A coefficient set with negative values and a Kc that sets the sign bit:
// good for golden bytes and for round trips through the controller alike.
#include "records.h"

inline zl::TChannelKf sampleKf()
{
    zl::TChannelKf k;
    k.Mode = 5;
    k.RegType = 1;
    k.Kp = 0x0102;
    k.Ki = 300;
    k.Kd = -2;
    k.DeadTime = 15;
    k.ArcPeriod = 6;
    k.ArcRewrite = 1;
    k.CycleTime = 60;
    k.ConstTime = 0x0708;
    k.DeadZone = 5;
    k.K1 = 12;
    k.K2 = -12;
    k.Kc = -25536;
    k.Point1 = 80;
    k.Point2 = -150;
    k.TRetMax = 700;
    k.TDirMin = 250;
    k.TDirMax = 950;
    k.Out = 1;
    return k;
}
