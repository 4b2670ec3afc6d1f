#pragma once
// An archive grid on the window: a GridTable shown through a table model,
// its row 0 (titles) as the column header and its column 0 (numbers) as the
// row header, so both stay in sight while the records scroll, as fixed cells
// do. Nothing can be edited. The table stays the one thing every reader
// (text file, exports, tests) reads.
#include <QAbstractTableModel>
#include <QFont>
#include <QHeaderView>
#include <QTableView>

#include <utility>
#include <vector>

#include "gridtable.h"

namespace korsel {

// Rows 1.. and columns 1.. of a table as the model's cells; row 0 and
// column 0 as its header data.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GridModel(GridTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Around a change of the table's size or cells: views read it afresh.
    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }

private:
    GridTable& table_;
};

// Titles and numbers drawn as fixed cells are: button face, a light and a
// dark edge, the text two pixels in from the left.
class FixedCellHeader : public QHeaderView {
    Q_OBJECT
public:
    FixedCellHeader(Qt::Orientation orientation, QWidget* parent);
    static void paintCell(QPainter& p, const QRect& rect, const QString& text, const QPalette& palette);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// The largest pixel size of `base`, condensed if that is enough, in which
// every text fits its column width inside a cell's margins; the smallest
// size tried when none does.
QFont fittedGridFont(const QFont& base, const std::vector<std::pair<QString, int>>& texts);

class ArchiveGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 16;

    ArchiveGrid(int cols, int rows, QWidget* parent = nullptr);

    GridTable& table() { return table_; }
    const GridTable& table() const { return table_; }
    GridModel& gridModel() const { return *model_; }

    // Column and row of the table, as it holds them (UTF-8 to QString).
    QString cell(int col, int row) const;
    // Widths and heights in the table's numbering: column 0 is the row
    // header, row 0 the column header.
    int colWidth(int col) const;
    void setColWidth(int col, int width);
    int tableRowHeight(int row) const;
    // The height that shows the title row and `rows` rows above the
    // horizontal scroll bar.
    int heightForRows(int rows) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GridTable table_;
    GridModel* model_;
};

}  // namespace korsel
