#include "archivegrid.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "stringgrid.h"

namespace korsel {

namespace {

QString text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

// Text of a cell starts two pixels in; the grid line takes one on the right.
constexpr int kTextMargins = 3;
constexpr int kSmallestPixelSize = 8;

}  // namespace

// ---------------------------------------------------------------- FixedCellHeader

FixedCellHeader::FixedCellHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
}

void FixedCellHeader::paintCell(QPainter& p, const QRect& rect, const QString& text, const QPalette& palette)
{
    p.fillRect(rect, palette.button());
    p.setPen(palette.color(QPalette::Light));
    p.drawLine(rect.topLeft(), rect.topRight());
    p.drawLine(rect.topLeft(), rect.bottomLeft());
    p.setPen(palette.color(QPalette::Dark));
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.setPen(palette.color(QPalette::ButtonText));
    p.drawText(rect.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void FixedCellHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid() || !model())
        return;
    painter->save();
    painter->setFont(font());
    paintCell(*painter, rect, model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString(),
              palette());
    painter->restore();
}

QFont fittedGridFont(const QFont& base, const std::vector<std::pair<QString, int>>& texts)
{
    const int start = base.pixelSize() > 0 ? base.pixelSize() : QFontInfo(base).pixelSize();
    QFont f = base;
    for (int px = start; px >= kSmallestPixelSize; --px) {
        for (int stretch : {int(QFont::Unstretched), int(QFont::SemiCondensed)}) {
            f.setPixelSize(px);
            f.setStretch(stretch);
            const QFontMetrics m(f);
            const bool fits = std::all_of(texts.begin(), texts.end(), [&](const auto& t) {
                return m.horizontalAdvance(t.first) + kTextMargins <= t.second;
            });
            if (fits)
                return f;
        }
    }
    return f;
}

// ---------------------------------------------------------------- GridModel

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::max(0, table_.rowCount() - 1);
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::max(0, table_.colCount() - 1);
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return text(table_.cell(index.column() + 1, index.row() + 1));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    return orientation == Qt::Horizontal ? text(table_.cell(section + 1, 0))
                                         : text(table_.cell(0, section + 1));
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------- ArchiveGrid

ArchiveGrid::ArchiveGrid(int cols, int rows, QWidget* parent)
    : QTableView(parent), table_(cols, rows), model_(new GridModel(table_, this))
{
    setHorizontalHeader(new FixedCellHeader(Qt::Horizontal, this));
    setVerticalHeader(new FixedCellHeader(Qt::Vertical, this));
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setItemDelegate(new zl::StringGridDelegate(this));
    setCornerButtonEnabled(false);

    for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setMinimumSectionSize(1);
        h->setHighlightSections(false);
        h->setSectionsClickable(false);
        h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setFixedHeight(kRowHeight);

    // The corner is cell (0, 0) of the table: the number column's title.
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
}

bool ArchiveGrid::eventFilter(QObject* watched, QEvent* event)
{
    auto* corner = qobject_cast<QAbstractButton*>(watched);
    if (corner && event->type() == QEvent::Paint) {
        QPainter painter(corner);
        painter.setFont(font());
        FixedCellHeader::paintCell(painter, corner->rect(), text(table_.cell(0, 0)), palette());
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

QString ArchiveGrid::cell(int col, int row) const { return text(table_.cell(col, row)); }

int ArchiveGrid::colWidth(int col) const
{
    return col == 0 ? verticalHeader()->width() : columnWidth(col - 1);
}

void ArchiveGrid::setColWidth(int col, int width)
{
    if (col == 0)
        verticalHeader()->setFixedWidth(width);
    else
        setColumnWidth(col - 1, width);
}

int ArchiveGrid::heightForRows(int rows) const
{
    return 2 * frameWidth() + horizontalHeader()->height() + rows * kRowHeight +
           horizontalScrollBar()->sizeHint().height();
}

int ArchiveGrid::tableRowHeight(int row) const
{
    return row == 0 ? horizontalHeader()->height() : rowHeight(row - 1);
}

}  // namespace korsel
