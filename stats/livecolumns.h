#pragma once
// The live table's columns: titles (UTF-8, blanks as shown) and widths. The
// live table shows them in its title row; the statistics log copies the
// titles of columns 1 to 13 into the title line of each new file.
#include <array>

namespace tarmis::livetable {

constexpr int kCols = 14;

struct Column {
    const char* title;
    int width;
};

inline constexpr std::array<Column, kCols> kColumns{{
    {"Канал", 37},
    {" Режим", 60},
    {" Клапан", 45},
    {"Реле", 30},
    {"  Авария", 55},
    {" Туст.", 35},
    {" Тпод.", 35},
    {" Тобр.", 35},
    {" Тнар.", 35},
    {" Тп.1", 35},
    {" Тп.2", 35},
    {" Ттреб.", 40},
    {" Твозд.", 40},
    {" Дельта", 48},
}};

}  // namespace tarmis::livetable
