#include "fieldtext.h"

#include <QAbstractItemView>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>
#include <cstdint>

#include "codecs.h"
#include "stringgrid.h"

namespace tarmis::fieldtext {

std::optional<int> toInt(const QString& text)
{
    static const QRegularExpression kInt(QStringLiteral("^ *([+-]?)([0-9]+)$"));
    const auto m = kInt.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Far beyond every range the pages check, yet no overflow.
    qint64 v = 0;
    for (QChar c : m.capturedView(2))
        v = std::min<qint64>(v * 10 + (c.unicode() - '0'), INT32_MAX);
    return int(m.capturedView(1) == u"-" ? -v : v);
}

std::optional<int> maskedInt(const QString& display, int from, int len)
{
    QString part = display.mid(from, len);
    part.replace(QLatin1Char('_'), QLatin1Char(' '));
    part = part.trimmed();
    if (part.isEmpty() || part.contains(QLatin1Char(' ')))
        return std::nullopt;
    return toInt(part);
}

Entry toFixed(const QString& text, int decimals, int lo, int hi, int16_t& out)
{
    const QByteArray utf8 = text.toUtf8();
    if (auto v = zl::parseFixed(std::string_view(utf8.constData(), size_t(utf8.size())), decimals)) {
        if (*v < lo || *v > hi)
            return Entry::OutOfRange;
        out = *v;
        return Entry::Ok;
    }
    // parseFixed refuses both no number and a number past int16.
    static const QRegularExpression kNumber(
        QStringLiteral("^[ \\t]*[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)[ \\t]*$"));
    return kNumber.match(text).hasMatch() ? Entry::OutOfRange : Entry::NotNumber;
}

void makeEditable(zl::StringGrid& grid)
{
    grid.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    for (int row = grid.fixedRows(); row < grid.rowCount(); ++row)
        for (int col = grid.fixedCols(); col < grid.columnCount(); ++col) {
            auto* it = grid.item(row, col);
            if (!it) {
                it = new QTableWidgetItem;
                grid.setItem(row, col, it);
            }
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        }
}

void setColumns(zl::StringGrid& grid, std::initializer_list<Column> columns)
{
    // The cells' text stands 2 pixels in from the left, 1 from the right.
    constexpr int kPadding = 4;
    const QFontMetrics fm(grid.font());
    int width = 2 * grid.frameWidth();
    int col = 0;
    for (const Column& c : columns) {
        const QString title = QString::fromUtf8(c.title);
        grid.setColWidth(col, std::max(c.width, fm.horizontalAdvance(title) + kPadding));
        grid.setCell(col, 0, title);
        width += grid.colWidth(col++);
    }
    if (grid.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        width += grid.verticalScrollBar()->sizeHint().width();
    grid.resize(width, grid.height());
}

}  // namespace tarmis::fieldtext
