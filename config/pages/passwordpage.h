#pragma once
// A new four-digit controller password. It is only ever written: the tool
// never reads it, logs it or keeps it once the write is done.
#include "page.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarmis {

class PasswordPage : public Page {
    Q_OBJECT
public:
    PasswordPage(PageContext& ctx, QWidget* parent = nullptr);

    QLabel* Label28 = nullptr;
    QLineEdit* medPswd = nullptr;
    QPushButton* btPasswordWrite = nullptr;

    void btPasswordWriteClick();
};

}  // namespace tarmis
