#pragma once
// A new four-digit controller password; it is only ever written.
#include "page.h"

namespace tarmis {

class PasswordPage : public Page {
    Q_OBJECT
public:
    PasswordPage(PageContext& ctx, QWidget* parent = nullptr);
};

}  // namespace tarmis
