#include "stringgrid.h"

#include <QHeaderView>
#include <QPainter>

namespace zl {

void StringGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // The selected cell of an editable grid stands out, so the user sees
    // where typing goes.
    const bool selected = option.state & QStyle::State_Selected;
    const QVariant bg = index.data(Qt::BackgroundRole);
    painter->fillRect(option.rect, selected                  ? option.palette.highlight()
                                   : bg.canConvert<QBrush>() ? bg.value<QBrush>()
                                                             : option.palette.base());
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(2, 0, -1, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
}

StringGrid::StringGrid(int cols, int rows, QWidget* parent, int fixedCols, int fixedRows)
    : QTableWidget(rows, cols, parent), fixedCols_(fixedCols), fixedRows_(fixedRows)
{
    // Titles and numbers are cells, not Qt headers.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(40);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new StringGridDelegate(this));
}

QString StringGrid::cell(int col, int row) const
{
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

void StringGrid::setCell(int col, int row, const QString& text)
{
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        if (text.isEmpty() && !isFixed(col, row))
            return;
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled);
        if (isFixed(col, row))
            it->setBackground(palette().button());
        setItem(row, col, it);
    }
    it->setText(text);
    if (titleFrozen_ && row == 0)
        header(col)->setText(text);
}

QTableWidgetItem* StringGrid::header(int col)
{
    QTableWidgetItem* h = horizontalHeaderItem(col);
    if (!h) {
        h = new QTableWidgetItem;
        setHorizontalHeaderItem(col, h);
    }
    return h;
}

void StringGrid::freezeTitleRow()
{
    titleFrozen_ = true;
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setFixedHeight(verticalHeader()->defaultSectionSize());
    for (int c = 0; c < columnCount(); ++c)
        header(c)->setText(cell(c, 0));
    horizontalHeader()->show();
    setRowHidden(0, true);
}

void StringGrid::clearCells()
{
    clearContents();
    if (titleFrozen_)
        for (int c = 0; c < columnCount(); ++c)
            header(c)->setText(QString());
}

}  // namespace zl
