#pragma once
// The week schedule of the selected channel, one day at a time in `sgGraf`.
// "Применить" sends the day shown, or with "Уст. на все дни" the same six
// points to every day.
#include "page.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zl {
class StringGrid;
}

namespace tarmis {

class WeekGraphPage : public Page {
    Q_OBJECT
public:
    static constexpr int kAllDays = 0;
    static constexpr int kHoliday = 8;

    WeekGraphPage(PageContext& ctx, QWidget* parent = nullptr);

    void tsWeekGraphShow();
    void showPage() override { tsWeekGraphShow(); }
    void cbxWeekDayChange() { tsWeekGraphShow(); }
    void btWgWrClick();

    QLabel* Label25 = nullptr;
    QComboBox* cbxWeekDay = nullptr;  // item index = day index of the requests
    zl::StringGrid* sgGraf = nullptr;
    QPushButton* btWgWr = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

private:
    void setUpGrid();
    uint8_t day() const;
    static int readKey(uint8_t ch, uint8_t day) { return ch * 16 + day; }
    // False after the failing cell was reported.
    bool collect(zl::TDaySchedule& points);

    ReadMark read_;  // the channel and day the grid holds
};

}  // namespace tarmis
