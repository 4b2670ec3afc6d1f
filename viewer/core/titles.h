#pragma once
// Column titles of the archive grids (UTF-8). The t of "tвозд", "tц." and
// "tпост." is a Latin letter.
#include <array>

namespace korsel {

inline constexpr std::array<const char*, 14> DataTitles = {
    "№",  "Дата",  "Время", "Тпод", "Тобр",  "Тп1",   "Тп2",
    "Тп", "Тнар.", "Тграф", "Туст", "Ттреб", "tвозд", "Реле",
};

inline constexpr std::array<const char*, 16> SettingsTitles = {
    "№",        "Дата",   "Время", "Режим",  "Тип рег.", "Кнак.1", "Кнак.2", "Тнач.от.",
    "Тизл.от.", "Ккорр.", "tц.",   "tпост.", "Кп",       "Ки",     "Кд",     "Защ.инт.",
};

}  // namespace korsel
