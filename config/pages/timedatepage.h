#pragma once
// The controller clock: date, time and weekday.
#include "page.h"

namespace tarmis {

class TimeDatePage : public Page {
    Q_OBJECT
public:
    TimeDatePage(PageContext& ctx, QWidget* parent = nullptr);

    void tsTimeDateShow();
    void showPage() override { tsTimeDateShow(); }
};

}  // namespace tarmis
