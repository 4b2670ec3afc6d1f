// Where a main window goes at start-up: the stored place while any part of
// the window would be on a screen, the program's default place otherwise.
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <climits>

#include "windowplace.h"

namespace {

// With the window 609 by 481, a left edge at screen.right() still shares one column with the
// screen and is kept, while screen.right() + 1 shares none and gives the fallback. The rows in
// pairs pin each of the four edges from both sides.
TEST(WindowPlace, StoredPlaceStaysWhileAnyPartOfTheWindowIsOnAScreen)
{
    // Every edge case is built on the primary screen's geometry, so the test needs at least one
    // screen to exist.
    ASSERT_FALSE(QGuiApplication::screens().isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize size(609, 481);
    const QPoint fallback(397, 174);
    const struct Case {
        const char* what;
        long long left, top;
        bool kept;
    } cases[] = {
        {"inside", screen.x() + 10, screen.y() + 20, true},
        {"at the screen's corner", screen.x(), screen.y(), true},
        {"partly off the right and bottom", screen.right() - 50, screen.bottom() - 30, true},
        {"partly off the left and top", screen.x() - 500, screen.y() - 200, true},
        {"one column in sight on the right", screen.right(), screen.y(), true},
        {"one column in sight on the left", screen.x() - size.width() + 1, screen.y(), true},
        {"one row in sight at the bottom", screen.x(), screen.bottom(), true},
        {"one row in sight at the top", screen.x(), screen.y() - size.height() + 1, true},
        {"just right of it", screen.right() + 1, screen.y(), false},
        {"just left of it", screen.x() - size.width(), screen.y(), false},
        {"just below it", screen.x(), screen.bottom() + 1, false},
        {"just above it", screen.x(), screen.y() - size.height(), false},
        {"wholly right of and below it", screen.right() + 3000, screen.bottom() + 2000, false},
        {"far to the left", -100000, 174, false},
        {"near the integer limit", INT_MAX - 10, INT_MAX - 10, false},
        {"at the lowest integer", INT_MIN, INT_MIN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row's coordinates pass through int here. The INT_MIN and INT_MAX rows check that
        // the placement does not overflow when it adds the size to the stored place.
        const QPoint stored(int(c.left), int(c.top));
        // Left edge example: with width 609, a left of screen.x() - 608 makes the window's last
        // column screen.x(), so it is kept. A left of screen.x() - 609 ends one column short, so
        // the fallback comes back.
        EXPECT_EQ(zl::placeInSight(stored.x(), stored.y(), size, fallback), c.kept ? stored : fallback);
    }
}

}  // namespace
