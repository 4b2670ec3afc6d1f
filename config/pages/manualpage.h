#pragma once
// Driving the valve and the relay of the selected channel by hand.
#include "page.h"

namespace tarmis {

class ManualPage : public Page {
    Q_OBJECT
public:
    ManualPage(PageContext& ctx, QWidget* parent = nullptr);
};

}  // namespace tarmis
