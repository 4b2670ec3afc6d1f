#pragma once
// The nine temperature sensors and their corrections.
#include "page.h"

namespace tarmis {

class SensorsPage : public Page {
    Q_OBJECT
public:
    SensorsPage(PageContext& ctx, QWidget* parent = nullptr);

    void tsTSShow();
    void showPage() override { tsTSShow(); }
};

}  // namespace tarmis
