#pragma once
// The controller's table of sixteen holidays, read each time the tab is
// shown and written as a whole.
#include "page.h"

class QPushButton;

namespace zl {
class StringGrid;
}

namespace tarmis {

class HolidaysPage : public Page {
    Q_OBJECT
public:
    HolidaysPage(PageContext& ctx, QWidget* parent = nullptr);

    zl::StringGrid* sgHoll = nullptr;
    QPushButton* btWriteHolidays = nullptr;

    void tsHolidaysShow();
    void showPage() override { tsHolidaysShow(); }
    void btWriteHolidaysClick();

private:
    void layoutGrid();
};

}  // namespace tarmis
