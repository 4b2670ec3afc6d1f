#include "fields.h"

#include <QScrollBar>

#include <QRegularExpression>

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

#include "codecs.h"
#include "guard.h"
#include "stringgrid.h"

namespace tarmis {

namespace {

// Whether the text has the shape of a decimal number at all.
bool looksDecimal(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    auto blank = [&](int k) { return text[k] == QLatin1Char(' ') || text[k] == QLatin1Char('\t'); };
    while (i < n && blank(i))
        ++i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    int digits = 0;
    bool separator = false;
    for (; i < n; ++i) {
        if (text[i].isDigit() && text[i].unicode() < 128)
            ++digits;
        else if ((text[i] == QLatin1Char(',') || text[i] == QLatin1Char('.')) && !separator)
            separator = true;
        else
            break;
    }
    while (i < n && blank(i))
        ++i;
    return digits > 0 && i == n;
}

}  // namespace

// ------------------------------------------------------------ conversions

namespace fields {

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
    const QByteArray utf8 = text.toUtf8();
    if (auto v = zl::parseTenths(std::string_view(utf8.constData(), size_t(utf8.size()))))
        return {v, {}};
    return {std::nullopt, looksDecimal(text) ? badData() : notANumber(text)};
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
    int v = 0;
    try {
        v = zl::StrToInt(text);
    } catch (const zl::ConvertError&) {
        return {std::nullopt, notAnInteger(text)};
    }
    if (v < INT8_MIN || v > INT8_MAX)
        return {std::nullopt, badData()};
    return {int8_t(v), {}};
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
