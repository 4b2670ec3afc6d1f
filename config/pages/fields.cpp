#include "fields.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>

#include <algorithm>
#include <climits>
#include <string>

#include "codecs.h"
#include "stringgrid.h"

namespace tarmis {
namespace fields {

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

QString notAnInteger(const QString& text)
{
    return QStringLiteral("'%1' не является целым числом").arg(text);
}

QString notANumber(const QString& text)
{
    return QStringLiteral("'%1' не является вещественным числом").arg(text);
}

Converted<int16_t> tenthsOf(const QString& text)
{
    const zl::Number<int16_t> v = zl::parseTenths(utf8(text));
    if (v)
        return {v.value, {}};
    return {std::nullopt, v.error == zl::NumberError::OutOfRange ? badData() : notANumber(text)};
}

Converted<int16_t> tenthsOf(const MaskEdit* field)
{
    // A required position left empty makes no number, as the mask means.
    if (!field->hasAcceptableInput())
        return {std::nullopt, notANumber(field->maskedText())};
    return tenthsOf(field->maskedText());
}

Converted<int8_t> signedByteOf(const QString& text)
{
    // The library's integers are 32-bit: past that the text is no integer at
    // all; within it, a value that is no signed byte is bad data.
    const zl::Number<int64_t> v = zl::parseInt(utf8(text), INT32_MIN, INT32_MAX, zl::kLibraryInt);
    if (!v)
        return {std::nullopt, notAnInteger(text)};
    if (v.value < INT8_MIN || v.value > INT8_MAX)
        return {std::nullopt, badData()};
    return {int8_t(v.value), {}};
}

Converted<uint8_t> indexOf(const QComboBox* box)
{
    int i = box->currentIndex();
    if (box->isEditable())
        i = box->findText(box->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0 || i > UINT8_MAX)
        return {std::nullopt, badData()};
    return {uint8_t(i), {}};
}

void setIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

QString tenthsText(int32_t tenths) { return QString::fromStdString(zl::TempToStr(tenths)); }

MaskEdit* maskEdit(QWidget* parent, const char* name, std::string_view editMask)
{
    auto* e = new MaskEdit(editMask, parent);
    e->setObjectName(name);
    return e;
}

QSpinBox* spinEdit(QWidget* parent, const char* name, int min, int max, int step)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(min, max);
    box->setSingleStep(step);
    // A typed value outside the range is brought to the nearer end.
    box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return box;
}

int spinValue(QSpinBox* box)
{
    box->interpretText();
    return box->value();
}

QLabel* label(QWidget* parent, const char* name, const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QLabel* labelLeftOf(QWidget* field, const char* name, const QString& text, int left)
{
    QLabel* l = label(field->parentWidget(), name, text, field);
    const QRect f = field->geometry();
    l->setGeometry(left, f.top(), f.left() - 8 - left, f.height());
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

void makeEditable(zl::StringGrid* grid)
{
    for (int r = grid->fixedRows(); r < grid->rowCount(); ++r)
        for (int c = grid->fixedCols(); c < grid->columnCount(); ++c) {
            auto* it = grid->item(r, c);
            if (!it) {
                it = new QTableWidgetItem;
                grid->setItem(r, c, it);
            }
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        }
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

std::optional<int> toInt(const QString& text)
{
    const zl::Number<int64_t> v = zl::parseInt(utf8(text), INT_MIN, INT_MAX, zl::kCellInt);
    if (v.error == zl::NumberError::NotNumber)
        return std::nullopt;
    // Far beyond every range the pages check, yet no overflow.
    return int(std::clamp<int64_t>(v.value, INT_MIN, INT_MAX));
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
    const zl::Number<int16_t> v = zl::parseFixed(utf8(text), decimals, lo, hi);
    switch (v.error) {
    case zl::NumberError::None: out = v.value; return Entry::Ok;
    case zl::NumberError::OutOfRange: return Entry::OutOfRange;
    case zl::NumberError::NotNumber: break;
    }
    return Entry::NotNumber;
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

}  // namespace fields
}  // namespace tarmis
