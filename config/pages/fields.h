#pragma once
// The kinds of entry field the pages share and their conversions: masked
// decimal fields, spin boxes with their whole range, selectors, grid cells.
// A conversion gives a value or the text to tell the user; the page reports
// it (Page::take), so every page says the same about the same mistake.
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "maskedit.h"

class QComboBox;
class QLabel;
class QSpinBox;
class QWidget;

namespace zl {
class StringGrid;
}

namespace tarmis {

namespace fields {

inline QString badData() { return QStringLiteral("Неверные данные!"); }
// What the conversions say about a text that is no number.
QString notAnInteger(const QString& text);
QString notANumber(const QString& text);

// A value, or what to tell the user about the entry it came from.
template <class T>
struct Converted {
    std::optional<T> value;
    QString error;
};

// A decimal text in tenths: ',' or '.' as the separator whatever the locale,
// digits past the first decimal cut. Text that is no number and a value
// that does not fit 16 bits are both refused, never wrapped.
Converted<int16_t> tenthsOf(const QString& text);
Converted<int16_t> tenthsOf(const MaskEdit* field);
// A whole number that must fit a signed byte (hours, minutes, dates).
Converted<int8_t> signedByteOf(const QString& text);
// The selected item's index; a selector without a valid selection (or an
// editable one whose text names no item) is refused instead of sent as 255.
Converted<uint8_t> indexOf(const QComboBox* box);

// Selects item `index`, or nothing when the value names no item.
void setIndex(QComboBox* box, int index);

// TempToStr as a QString: one decimal, a comma, "???,?" for a missing value.
QString tenthsText(int32_t tenths);
MaskEdit* maskEdit(QWidget* parent, const char* name, std::string_view editMask);

// A spin box with its range set: Qt's default would be 0..99.
QSpinBox* spinEdit(QWidget* parent, const char* name, int min, int max, int step = 1);
// The value the box shows, an entry still being typed included.
int spinValue(QSpinBox* box);
QLabel* label(QWidget* parent, const char* name, const QString& text, QWidget* buddy);
// A label for `field` (already placed) from x = `left` up to the field, level with its text.
QLabel* labelLeftOf(QWidget* field, const char* name, const QString& text, int left);

// Lets the user edit every cell outside the title row and number column.
void makeEditable(zl::StringGrid* grid);

// A whole number as the pages take integers: blanks before it, an optional
// sign, decimal digits and nothing after (a trailing blank is no number).
std::optional<int> toInt(const QString& text);

// Characters [from, from + len) of a masked field's displayText: the digits
// with the mask's blanks on either side dropped (a Qt mask puts an unfilled
// optional digit behind the typed one, not before it). nullopt without a
// digit or with a blank between digits.
std::optional<int> maskedInt(const QString& display, int from, int len);

enum class Entry { Ok, NotNumber, OutOfRange };

// Typed decimal text in fixed point (`decimals` 1: tenths, 2: hundredths),
// cut toward zero, checked against lo..hi. A number too large for int16 is
// out of range, not "no number".
Entry toFixed(const QString& text, int decimals, int lo, int hi, int16_t& out);

struct Column {
    int width;
    const char* title;  // UTF-8, blanks as they stand
};
// Titles into row 0 and the column widths, each widened where this font
// cuts its title; the grid gets just the width that shows every column.
void setColumns(zl::StringGrid& grid, std::initializer_list<Column> columns);

}  // namespace fields
}  // namespace tarmis
