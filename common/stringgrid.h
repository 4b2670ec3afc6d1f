#pragma once
// A grid of text cells addressed as (column, row), with the title row(s) and
// number column(s) kept as ordinary cells, so whatever reads the grid (the
// statistics log, text files, exports) sees titles and numbers as cells.
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace zl {

// Draws a cell plainly: its background (the highlight when selected), then
// its text two pixels in from the left, centred in height. Titles keep their
// leading blanks as stored.
class StringGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    StringGrid(int cols, int rows, QWidget* parent = nullptr, int fixedCols = 1, int fixedRows = 1);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);

    int colWidth(int col) const { return columnWidth(col); }
    void setColWidth(int col, int width) { setColumnWidth(col, width); }

    // Keeps the single title row in view while the other rows scroll: the
    // header shows a copy of row 0, which stays a cell for whoever reads the
    // grid but is hidden among the scrolled rows.
    void freezeTitleRow();
    // Empties every cell, titles included; the row and column counts stay.
    void clearCells();

    int fixedCols() const { return fixedCols_; }
    int fixedRows() const { return fixedRows_; }
    bool isFixed(int col, int row) const { return col < fixedCols_ || row < fixedRows_; }

private:
    QTableWidgetItem* header(int col);

    int fixedCols_;
    int fixedRows_;
    bool titleFrozen_ = false;
};

}  // namespace zl
