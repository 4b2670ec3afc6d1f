#pragma once
// An archive grid on the window: a GridTable shown through a table model,
// its row 0 (titles) as the column header and its column 0 (numbers) as the
// row header, so both stay in sight while the records scroll, as fixed cells
// do. Nothing can be edited. The table stays the one thing every reader
// (text file, exports, tests) reads.
#include <QAbstractTableModel>
#include <QTableView>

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

class ArchiveGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 16;

    ArchiveGrid(int cols, int rows, QWidget* parent = nullptr);

    GridTable& table() { return table_; }
    const GridTable& table() const { return table_; }
    GridModel& model() const { return *model_; }

    // Column and row of the table, as it holds them (UTF-8 to QString).
    QString cell(int col, int row) const;
    // Widths and heights in the table's numbering: column 0 is the row
    // header, row 0 the column header.
    int colWidth(int col) const;
    void setColWidth(int col, int width);
    int tableRowHeight(int row) const;

    // Runs `change` on the table with the view told before and after.
    template <class F>
    void changeTable(F&& change)
    {
        model_->beginChange();
        struct End {
            GridModel* m;
            ~End() { m->endChange(); }
        } end{model_};
        change(table_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GridTable table_;
    GridModel* model_;
};

}  // namespace korsel
