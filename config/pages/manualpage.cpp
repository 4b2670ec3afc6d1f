#include "manualpage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "link.h"

namespace tarmis {

ManualPage::ManualPage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsManual", parent)
{
    GroupBox1 = new QGroupBox(QStringLiteral(" Клапан "), this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 8, 249, 129);
    cbChManual = new QCheckBox(QStringLiteral("Ручной режим"), GroupBox1);
    cbChManual->setObjectName("cbChManual");
    cbChManual->setGeometry(16, 24, 217, 17);
    auto button = [this](const char* name, const char* caption, int y) {
        auto* b = new QPushButton(QString::fromUtf8(caption), GroupBox1);
        b->setObjectName(name);
        b->setGeometry(16, y, 217, 25);
        b->setEnabled(false);
        return b;
    };
    btOpen = button("btOpen", "Открывать", 48);
    btClose = button("btClose", "Закрывать", 74);
    btStop = button("btStop", "Стоп", 100);

    GroupBox2 = new QGroupBox(QStringLiteral(" Реле "), this);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(272, 8, 249, 129);
    cbReleManual = new QCheckBox(QStringLiteral("Ручной режим"), GroupBox2);
    cbReleManual->setObjectName("cbReleManual");
    cbReleManual->setGeometry(16, 24, 217, 17);
    cbReleControl = new QCheckBox(QStringLiteral("Включить реле"), GroupBox2);
    cbReleControl->setObjectName("cbReleControl");
    cbReleControl->setGeometry(16, 52, 217, 17);
    cbReleControl->setEnabled(false);

    // clicked, not toggled: unchecking cbReleControl from code must not send.
    on(cbChManual, &QCheckBox::clicked, &ManualPage::cbChManualClick);
    on(btOpen, &QPushButton::clicked, &ManualPage::btOpenClick);
    on(btClose, &QPushButton::clicked, &ManualPage::btCloseClick);
    on(btStop, &QPushButton::clicked, &ManualPage::btStopClick);
    on(cbReleManual, &QCheckBox::clicked, &ManualPage::cbReleManualClick);
    on(cbReleControl, &QCheckBox::clicked, &ManualPage::cbReleControlClick);
}

void ManualPage::valve(uint8_t manual, uint8_t action)
{
    if (!ctx_.link.ZL_Ch_Control(channel(), manual, action))
        linkError("ZL_Ch_Control");
}

void ManualPage::rele(uint8_t manual, uint8_t on)
{
    if (!ctx_.link.ZL_Rele_Control(channel(), manual, on))
        linkError("ZL_Rele_Control");
}

// Checking only unlocks the buttons: the controller learns of manual mode
// with the first press. Unchecking hands the valve back to the regulator.
void ManualPage::cbChManualClick()
{
    if (!connected())
        return;
    const bool manual = cbChManual->isChecked();
    for (QPushButton* b : {btOpen, btClose, btStop})
        b->setEnabled(manual);
    if (!manual)
        valve(0, 0);
}

void ManualPage::btOpenClick()
{
    if (connected() && cbChManual->isChecked())
        valve(1, 1);
}

void ManualPage::btCloseClick()
{
    if (connected() && cbChManual->isChecked())
        valve(1, 2);
}

void ManualPage::btStopClick()
{
    if (connected() && cbChManual->isChecked())
        valve(1, 0);
}

// Relay manual mode starts with the relay off (cbReleControl is always
// unchecked then) and ends with one request.
void ManualPage::cbReleManualClick()
{
    if (!connected())
        return;
    if (cbReleManual->isChecked()) {
        cbReleControl->setEnabled(true);
        rele(1, cbReleControl->isChecked() ? 1 : 0);
    } else {
        cbReleControl->setEnabled(false);
        cbReleControl->setChecked(false);
        rele(0, 0);
    }
}

void ManualPage::cbReleControlClick()
{
    if (connected() && cbReleManual->isChecked())
        rele(1, cbReleControl->isChecked() ? 1 : 0);
}

}  // namespace tarmis
