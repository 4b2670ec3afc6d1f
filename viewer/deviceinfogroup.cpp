#include "deviceinfogroup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "cp1251.h"
#include "dialogs.h"
#include "guard.h"
#include "spinedit.h"
#include "viewerlink.h"

namespace korsel {

namespace {

// Device texts arrive in CP1251.
QString fromCp1251(const std::string& s) { return QString::fromStdString(zl::cp1251::toUtf8(s)); }
std::string toCp1251(const QString& s) { return zl::cp1251::fromUtf8(s.toStdString()); }

const char* const kSerialNotWritten = "Серийный номер не записан: он не был прочитан из регулятора.";
const char* const kCommentNotWritten =
    "Место установки не записано: оно не было прочитано из регулятора.";

}  // namespace

template <class Sender, class Signal>
void DeviceInfoGroup::on(Sender* sender, Signal signal, void (DeviceInfoGroup::*handler)())
{
    connect(sender, signal, this, [this, handler] { ctx_.guard.run([&] { (this->*handler)(); }); });
}

DeviceInfoGroup::DeviceInfoGroup(DeviceInfoContext& ctx, QWidget* parent)
    : QGroupBox(QStringLiteral(" Информация "), parent), ctx_(ctx)
{
    setObjectName("GroupBox2");
    setGeometry(8, 8, 633, 89);

    auto label = [this](const char* name, const char* text, int x, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(name);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    lbSerial = label("lbSerial", "Серийный номер:", 24, 24);
    speSerial = new SpinEdit(this, "speSerial", 1, 65535);
    speSerial->setGeometry(24, 39, 89, 22);
    speSerial->setReadOnly(true);
    Label1 = label("Label1", "Сетевой адрес:", 128, 24);
    speAddr = new SpinEdit(this, "speAddr", 1, 127);
    speAddr->setGeometry(128, 39, 81, 22);
    speAddr->setValue(1);
    lbComment = label("lbComment", "Место установки регулятора:", 222, 24);
    edComment = new QLineEdit(this);
    edComment->setObjectName("edComment");
    edComment->setGeometry(224, 40, 289, 21);
    lbSerial->setBuddy(speSerial);
    Label1->setBuddy(speAddr);
    lbComment->setBuddy(edComment);

    btReadInfo = new QPushButton(QStringLiteral("Прочитать"), this);
    btReadInfo->setObjectName("btReadInfo");
    btReadInfo->setGeometry(424, 40, 75, 25);
    btReadInfo->setVisible(false);
    btWriteInfo = new QPushButton(QStringLiteral("Изменить"), this);
    btWriteInfo->setObjectName("btWriteInfo");
    btWriteInfo->setGeometry(536, 38, 75, 25);

    on(btReadInfo, &QPushButton::clicked, &DeviceInfoGroup::btReadInfoClick);
    on(btWriteInfo, &QPushButton::clicked, &DeviceInfoGroup::btWriteInfoClick);
    on(speSerial, &SpinEdit::doubleClicked, &DeviceInfoGroup::speSerialDblClick);
    on(speAddr, &SpinEdit::doubleClicked, &DeviceInfoGroup::speSerialDblClick);
    on(speAddr, &QSpinBox::valueChanged, &DeviceInfoGroup::speAddrChange);
    connect(speSerial, &SpinEdit::edited, this, [this] { serialTyped_ = true; });
    connect(edComment, &QLineEdit::textEdited, this, [this] { commentEdited_ = true; });
}

void DeviceInfoGroup::showFailure()
{
    ctx_.dialogs.message(window(), QString::fromStdString(ctx_.link.failureText()), ctx_.guard.title(),
                         zl::MsgIcon::None, zl::Ok);
}

bool DeviceInfoGroup::readInfo()
{
    uint16_t serial = 0;
    if (!ctx_.link.ZL_Serial_Rd(serial))
        return false;
    speSerial->setValue(serial);
    serialRead_ = serial;
    serialTyped_ = false;
    uint8_t addr = 0;
    if (!ctx_.link.ZL_Addr_Rd(addr))
        return false;
    speAddr->setValue(addr);
    std::string comment;
    if (!ctx_.link.ZL_Comment_Rd(comment))
        return false;
    edComment->setText(fromCp1251(comment));
    commentRead_ = comment;
    commentShown_ = edComment->text();
    commentEdited_ = false;
    std::string info;
    if (!ctx_.link.ZL_Info_Rd(info))
        return false;
    // Only a whole read names the controller: after an early stop the
    // receive buffer holds no identity text, and the panel keeps its own.
    ctx_.showIdentity(fromCp1251(info));
    return true;
}

void DeviceInfoGroup::btReadInfoClick()
{
    if (ctx_.closed())
        return;  // the port is given back; nothing more to ask
    if (!readInfo())
        showFailure();
}

void DeviceInfoGroup::btWriteInfoClick()
{
    if (ctx_.closed())
        return;
    // The values as the fields hold them now, typed text brought into range.
    const auto newAddr = static_cast<uint8_t>(speAddr->current() & 0xFF);
    // The serial number the user typed, else the controller's own: a field
    // that was never filled shows its minimum, and one holding 0 shows 1.
    const std::optional<uint16_t> serial =
        serialTyped_ ? std::optional<uint16_t>(static_cast<uint16_t>(speSerial->current())) : serialRead_;
    // Text the user put in (typed, or anything other than what the read
    // showed), else the controller's bytes as they came. Characters CP1251
    // cannot hold go as '?'; the field takes 32 bytes.
    const QString text = edComment->text();
    const std::optional<std::string> comment =
        commentEdited_ || text != commentShown_ ? std::optional<std::string>(toCp1251(text)) : commentRead_;

    QStringList notWritten;
    bool ok = ctx_.link.ZL_Addr_Wr(newAddr);
    if (ok) {
        if (serial)
            ok = ctx_.link.ZL_Serial_Wr(*serial);
        else
            notWritten << QString::fromUtf8(kSerialNotWritten);
    }
    if (ok) {
        if (comment)
            ok = ctx_.link.ZL_Comment_Wr(*comment);
        else
            notWritten << QString::fromUtf8(kCommentNotWritten);
    }
    if (!ok)
        showFailure();
    if (!notWritten.isEmpty())
        ctx_.dialogs.message(window(), notWritten.join(QLatin1Char('\n')), ctx_.guard.title(),
                             zl::MsgIcon::Warning, zl::Ok);
    // Whatever came of it, the fields show what the controller holds now.
    btReadInfoClick();
}

void DeviceInfoGroup::speSerialDblClick()
{
    const zl::InputResult r =
        ctx_.dialogs.password(window(), QStringLiteral("Введите пароль"), QString(), 255);
    std::string entry = r.accepted ? toCp1251(r.text) : std::string();
    const bool open = lock_.opens(entry);
    for (volatile char& c : entry)
        c = 0;
    speSerial->setReadOnly(!open);
    speAddr->setReadOnly(!open);
}

}  // namespace korsel
