#pragma once
// One grid of the viewer as plain text: cells addressed (column, row), row 0
// the titles and column 0 the row numbers, kept as ordinary cells so that the
// window, the text file and the spreadsheet exports all read the same thing.
#include <string>
#include <vector>

namespace korsel {

class GridTable {
public:
    GridTable() = default;
    GridTable(int cols, int rows);

    int colCount() const noexcept { return cols_; }
    int rowCount() const noexcept { return rows_; }

    // Keeps the cells that lie in both sizes; new cells are empty.
    void resize(int cols, int rows);

    // An empty text for a cell outside the table, as a grid shows it.
    const std::string& cell(int col, int row) const noexcept;
    // Throws std::out_of_range outside the table.
    void setCell(int col, int row, std::string text);

private:
    int cols_ = 0;
    int rows_ = 0;
    std::vector<std::string> cells_;  // row by row
};

}  // namespace korsel
