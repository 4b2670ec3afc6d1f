#include "windowplace.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <cstdint>

namespace zl {

QPoint placeInSight(int left, int top, QSize size, QPoint fallback)
{
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return QPoint(left, top);
    // 64-bit sums: a stored place near INT_MAX must not wrap round.
    const int64_t l = left, t = top, r = l + size.width(), b = t + size.height();
    for (const QScreen* screen : screens) {
        const QRect g = screen->geometry();
        if (l < g.x() + int64_t(g.width()) && r > g.x() && t < g.y() + int64_t(g.height()) && b > g.y())
            return QPoint(left, top);
    }
    return fallback;
}

}  // namespace zl
