#pragma once
// The live table's column titles (UTF-8, blanks as shown). The live table
// shows them in its title row and sizes each column to its widest text; the
// statistics log copies the titles of columns 1 to 13 into the title line of
// each new file.
#include <array>

namespace tarmis::livetable {

constexpr int kCols = 14;

struct Column {
    const char* title;
};

inline constexpr std::array<Column, kCols> kColumns{{
    {"Канал"},
    {" Режим"},
    {" Клапан"},
    {"Реле"},
    {"  Авария"},
    {" Туст."},
    {" Тпод."},
    {" Тобр."},
    {" Тнар."},
    {" Тп.1"},
    {" Тп.2"},
    {" Ттреб."},
    {" Твозд."},
    {" Дельта"},
}};

}  // namespace tarmis::livetable
