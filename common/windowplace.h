#pragma once
// Where a main window goes at start-up: the place stored in its settings,
// unless a window of that size would lie wholly outside every screen there;
// then the program's default place.
#include <QPoint>
#include <QSize>

namespace zl {

QPoint placeInSight(int left, int top, QSize size, QPoint fallback);

}  // namespace zl
