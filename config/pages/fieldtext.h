#pragma once
// Typed text of the pages' fields and grid cells to numbers, and the grids'
// editable cells and columns. Each conversion says only whether the text is
// a number; the page picks its own message.
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace zl {
class StringGrid;
}

namespace tarmis::fieldtext {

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

// Makes every cell outside the fixed rows and columns editable by the user.
void makeEditable(zl::StringGrid& grid);

struct Column {
    int width;
    const char* title;  // UTF-8, blanks as they stand
};
// Titles into row 0 and the column widths, each widened where this font
// cuts its title; the grid gets just the width that shows every column.
void setColumns(zl::StringGrid& grid, std::initializer_list<Column> columns);

}  // namespace tarmis::fieldtext
