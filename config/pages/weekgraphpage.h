#pragma once
// The week schedule of the selected channel, one day or all days at a time.
#include "page.h"

namespace tarmis {

class WeekGraphPage : public Page {
    Q_OBJECT
public:
    WeekGraphPage(PageContext& ctx, QWidget* parent = nullptr);

    void tsWeekGraphShow();
    void showPage() override { tsWeekGraphShow(); }
};

}  // namespace tarmis
