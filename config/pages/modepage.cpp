#include "modepage.h"

#include <QComboBox>
#include <QLabel>

#include "modes.h"

namespace tarmis {

ModePage::ModePage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsMode", parent)
{
    lbMode = new QLabel(QStringLiteral("Режим канала"), this);
    lbMode->setObjectName("lbMode");
    lbMode->setGeometry(16, 19, 110, 16);
    cbxMode = new QComboBox(this);
    cbxMode->setObjectName("cbxMode");
    for (const char* name : zl::kModeNames)
        cbxMode->addItem(QString::fromUtf8(name));
    cbxMode->setGeometry(136, 16, 145, 21);
    lbMode->setBuddy(cbxMode);
}

void ModePage::fill(const zl::TChannelKf&) {}

bool ModePage::collect(zl::TChannelKf&) { return true; }

}  // namespace tarmis
