#pragma once
// The device-information group " Информация ": serial number, network
// address and installation text, read from the controller and written back,
// and the service lock that opens the two numeric fields.
#include <QGroupBox>

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "servicelock.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zl {
class Dialogs;
class Guard;
}  // namespace zl

namespace korsel {

class SpinEdit;
class ViewerLink;

// What the group needs of its window.
struct DeviceInfoContext {
    ViewerLink& link;
    zl::Dialogs& dialogs;
    zl::Guard& guard;  // its title captions the group's boxes
    // Whether the window has given the port back: nothing more is sent then.
    std::function<bool()> closed;
    // Shows the controller's identity text (status bar panel 1).
    std::function<void(const QString&)> showIdentity;
};

class DeviceInfoGroup : public QGroupBox {
    Q_OBJECT
public:
    DeviceInfoGroup(DeviceInfoContext& ctx, QWidget* parent);

    // The code the lock opens for, from the settings.
    void setServiceLock(const ServiceLock& lock) { lock_ = lock; }

    // Components, under their form names.
    QLabel* lbSerial = nullptr;
    SpinEdit* speSerial = nullptr;
    QLabel* Label1 = nullptr;
    SpinEdit* speAddr = nullptr;
    QLabel* lbComment = nullptr;
    QLineEdit* edComment = nullptr;
    QPushButton* btReadInfo = nullptr;
    QPushButton* btWriteInfo = nullptr;

    // Handlers.
    void btReadInfoClick();
    void btWriteInfoClick();
    void speSerialDblClick();
    void speAddrChange() {}

private:
    // The four reads; false at the first that fails.
    bool readInfo();
    // "TX Error", "RX Error" or the refusal, in a plain box.
    void showFailure();
    template <class Sender, class Signal>
    void on(Sender* sender, Signal signal, void (DeviceInfoGroup::*handler)());

    DeviceInfoContext& ctx_;
    ServiceLock lock_;

    // "Изменить" changes the serial number and the installation text only
    // to what the user put in; otherwise it writes back what the controller
    // gave at the last read, and what was never read is not written (a
    // field's start value is nobody's). What the last successful read gave:
    std::optional<uint16_t> serialRead_;      // the raw value, 0 included
    std::optional<std::string> commentRead_;  // the CP1251 bytes
    QString commentShown_;                    // the field's text after that read
    // The user changed the field since the last read filled it (the serial
    // number can be changed only while the lock is open).
    bool serialTyped_ = false;
    bool commentEdited_ = false;
};

}  // namespace korsel
