#include "gridtable.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace korsel {

namespace {

int checkedSize(int n)
{
    if (n < 0)
        throw std::invalid_argument("GridTable: negative size");
    return n;
}

}  // namespace

GridTable::GridTable(int cols, int rows)
    : cols_(checkedSize(cols)), rows_(checkedSize(rows)), cells_(size_t(cols_) * size_t(rows_))
{
}

void GridTable::resize(int cols, int rows)
{
    checkedSize(cols);
    checkedSize(rows);
    if (cols == cols_) {
        cells_.resize(size_t(cols) * size_t(rows));
        rows_ = rows;
        return;
    }
    std::vector<std::string> cells(size_t(cols) * size_t(rows));
    const int keepCols = std::min(cols, cols_);
    const int keepRows = std::min(rows, rows_);
    for (int r = 0; r < keepRows; ++r)
        for (int c = 0; c < keepCols; ++c)
            cells[size_t(r) * size_t(cols) + size_t(c)] =
                std::move(cells_[size_t(r) * size_t(cols_) + size_t(c)]);
    cells_ = std::move(cells);
    cols_ = cols;
    rows_ = rows;
}

const std::string& GridTable::cell(int col, int row) const noexcept
{
    static const std::string empty;
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        return empty;
    return cells_[size_t(row) * size_t(cols_) + size_t(col)];
}

void GridTable::setCell(int col, int row, std::string text)
{
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        throw std::out_of_range("GridTable: cell outside the table");
    cells_[size_t(row) * size_t(cols_) + size_t(col)] = std::move(text);
}

}  // namespace korsel
