#include "modepage.h"

#include <QComboBox>
#include <QLabel>

#include "modes.h"

namespace tarmis {

ModePage::ModePage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsMode", parent)
{
    auto combo = [this](const char* name, const QStringList& items, int y) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->addItems(items);
        box->setGeometry(136, y, 145, 21);
        return box;
    };
    QStringList modes;
    for (const char* name : zl::kModeNames)
        modes << QString::fromUtf8(name);
    cbxMode = combo("cbxMode", modes, 16);
    cbxType = combo("cbxType", {QStringLiteral("ПИД"), QStringLiteral("3х-позиционный")}, 48);
    cbxOut = combo("cbxOut", {QStringLiteral("А"), QStringLiteral("Б")}, 80);
    cbxOut->setEditable(true);
    cbxOut->setInsertPolicy(QComboBox::NoInsert);

    lbMode = fields::label(this, "lbMode", QStringLiteral("Режим канала"), cbxMode);
    lbMode->setGeometry(16, 19, 110, 16);
    lbType = fields::label(this, "lbType", QStringLiteral("Тип регулятора"), cbxType);
    lbType->setGeometry(16, 51, 110, 16);
    lbOut = fields::label(this, "lbOut", QStringLiteral("Тип питания"), cbxOut);
    lbOut->setGeometry(16, 83, 110, 16);
}

void ModePage::fill(const zl::TChannelKf& r)
{
    fields::setIndex(cbxMode, r.Mode);
    fields::setIndex(cbxType, r.RegType);
    fields::setIndex(cbxOut, r.Out);
}

bool ModePage::collect(zl::TChannelKf& r)
{
    return take(cbxMode, fields::indexOf(cbxMode), r.Mode) &&
           take(cbxType, fields::indexOf(cbxType), r.RegType) && take(cbxOut, fields::indexOf(cbxOut), r.Out);
}

}  // namespace tarmis
