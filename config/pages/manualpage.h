#pragma once
// Driving the valve and the relay of the selected channel by hand. The two
// check boxes are the tool's only record of manual mode: nothing reads it
// back from the controller.
#include "page.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace tarmis {

class ManualPage : public Page {
    Q_OBJECT
public:
    ManualPage(PageContext& ctx, QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* cbChManual = nullptr;
    QPushButton* btOpen = nullptr;
    QPushButton* btClose = nullptr;
    QPushButton* btStop = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* cbReleManual = nullptr;
    QCheckBox* cbReleControl = nullptr;

    void cbChManualClick();
    void btOpenClick();
    void btCloseClick();
    void btStopClick();
    void cbReleManualClick();
    void cbReleControlClick();

private:
    // Valve action byte: 0 stop, 1 open, 2 close.
    void valve(uint8_t manual, uint8_t action);
    void rele(uint8_t manual, uint8_t on);
};

}  // namespace tarmis
