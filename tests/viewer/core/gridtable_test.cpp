// The grid tables the archive read fills and every writer reads.
#include <gtest/gtest.h>

#include <stdexcept>

#include "gridtable.h"

namespace {

using korsel::GridTable;

// Every case starts from the same 3x2 table whose cells name themselves. After a resize, cells
// inside both sizes keep their text and new cells are empty.
TEST(GridTable, ResizingKeepsTheCellsBothSizesShare)
{
    struct Case {
        const char* name;
        int cols, rows;
    };
    const Case cases[] = {
        {"more rows", 3, 5},
        {"fewer rows", 3, 1},
        {"more columns", 5, 2},
        {"fewer columns and more rows", 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridTable t(3, 2);
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 2; ++row)
                t.setCell(col, row, std::to_string(col) + ":" + std::to_string(row));
        t.resize(c.cols, c.rows);
        EXPECT_EQ(t.colCount(), c.cols);
        EXPECT_EQ(t.rowCount(), c.rows);
        for (int col = 0; col < c.cols; ++col)
            for (int row = 0; row < c.rows; ++row)
                EXPECT_EQ(t.cell(col, row),
                          col < 3 && row < 2 ? std::to_string(col) + ":" + std::to_string(row) : "")
                    << col << "," << row;
    }
}

// cell() returns an empty string for any column or row outside the table, negative ones included.
// setCell() throws std::out_of_range there instead of growing the table.
TEST(GridTable, ReadsOutsideAreEmptyAndWritesOutsideAreRefused)
{
    GridTable t(14, 3);
    t.setCell(13, 2, "1");
    EXPECT_EQ(t.cell(13, 2), "1");
    EXPECT_EQ(t.cell(14, 2), "");
    EXPECT_EQ(t.cell(0, 3), "");
    EXPECT_EQ(t.cell(-1, 0), "");
    EXPECT_THROW(t.setCell(14, 0, "x"), std::out_of_range);
    EXPECT_THROW(t.setCell(0, -1, "x"), std::out_of_range);
}

}  // namespace
