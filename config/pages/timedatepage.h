#pragma once
// The controller clock: date, time and weekday, read each time the tab is
// shown; written only when it is a real moment of a real date.
#include "page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tarmis {

class TimeDatePage : public Page {
    Q_OBJECT
public:
    TimeDatePage(PageContext& ctx, QWidget* parent = nullptr);

    QLabel* Label26 = nullptr;
    QLineEdit* medDate = nullptr;  // dd.mm.yy
    QLabel* Label38 = nullptr;
    QComboBox* cbxDay = nullptr;  // item i is weekday i + 1, Monday first
    QLabel* Label27 = nullptr;
    QLineEdit* medTime = nullptr;  // hh:mm
    QPushButton* btClockWrite = nullptr;

    void tsTimeDateShow();
    void showPage() override { tsTimeDateShow(); }
    void btClockWriteClick();
};

}  // namespace tarmis
