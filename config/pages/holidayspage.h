#pragma once
// The controller's table of holidays.
#include "page.h"

namespace tarmis {

class HolidaysPage : public Page {
    Q_OBJECT
public:
    HolidaysPage(PageContext& ctx, QWidget* parent = nullptr);

    void tsHolidaysShow();
    void showPage() override { tsHolidaysShow(); }
};

}  // namespace tarmis
