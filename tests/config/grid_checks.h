#pragma once
// Checks shared by the tests of pages with grids.
#include <QCoreApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include <vector>

#include "stringgrid.h"

// Each column at least as wide as asked, its title in full, and the grid
// just wide enough to show every column.
inline void expectColumns(zl::StringGrid& g, const std::vector<int>& widths)
{
    QCoreApplication::processEvents();
    const QFontMetrics fm(g.font());
    int sum = 0;
    for (int c = 0; c < int(widths.size()); ++c) {
        SCOPED_TRACE(g.cell(c, 0).toStdString());
        EXPECT_GE(g.colWidth(c), widths[size_t(c)]);
        EXPECT_LE(fm.horizontalAdvance(g.cell(c, 0)) + 3, g.colWidth(c)) << "title cut";
        sum += g.colWidth(c);
    }
    EXPECT_EQ(g.viewport()->width(), sum);
}
