#include "passwordpage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "fields.h"
#include "link.h"

namespace tarmis {

PasswordPage::PasswordPage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsPassword", parent)
{
    Label28 = new QLabel(QStringLiteral("Новый пароль"), this);
    Label28->setObjectName("Label28");
    Label28->setGeometry(24, 27, 89, 17);
    medPswd = new QLineEdit(this);
    medPswd->setObjectName("medPswd");
    medPswd->setInputMask(QStringLiteral("9999;_"));  // four required digits
    medPswd->setEchoMode(QLineEdit::Password);
    medPswd->setStyleSheet(QStringLiteral("lineedit-password-character: 8226"));  // "•"
    medPswd->setToolTip(QStringLiteral("Новый пароль (0000-9999)"));
    medPswd->setGeometry(120, 24, 73, 23);
    Label28->setBuddy(medPswd);
    btPasswordWrite = new QPushButton(QStringLiteral("Применить"), this);
    btPasswordWrite->setObjectName("btPasswordWrite");
    btPasswordWrite->setGeometry(120, 64, 75, 25);
    on(btPasswordWrite, &QPushButton::clicked, &PasswordPage::btPasswordWriteClick);
}

void PasswordPage::btPasswordWriteClick()
{
    if (!connected())
        return;
    if (!confirm(QStringLiteral("Вы уверены, что хотите записать новый пароль?")))
        return;
    // With the mask's blanks left out, only a complete entry has four digits.
    const QString text = medPswd->text();
    const std::optional<int> value = text.size() == 4 ? fields::toInt(text) : std::nullopt;
    if (!value) {
        badEntry(medPswd);
        return;
    }
    const bool written = ctx_.link.ZL_Password_Wr(uint16_t(*value));
    // setText, unlike clear(), also empties the undo history.
    medPswd->setText(QString());
    if (!written)
        errorBox(QStringLiteral("Ошибка связи!"));
}

}  // namespace tarmis
