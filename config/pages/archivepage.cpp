#include "archivepage.h"

#include <QCheckBox>
#include <QSpinBox>

namespace tarmis {

ArchivePage::ArchivePage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsArc", parent)
{
    sped_acr_period = fields::spinEdit(this, "sped_acr_period", 0, 9999, 10);
    sped_acr_period->setGeometry(150, 16, 81, 22);
    fields::labelLeftOf(sped_acr_period, "lbArcPeriod", QStringLiteral("Период записи, сек"), 16);
    cb_arc_rewrite = new QCheckBox(QStringLiteral("Перезапись"), this);
    cb_arc_rewrite->setObjectName("cb_arc_rewrite");
    cb_arc_rewrite->setGeometry(16, 48, 150, 17);
}

void ArchivePage::fill(const zl::TChannelKf& r)
{
    sped_acr_period->setValue(r.ArcPeriod * 10);  // the box keeps it within 0..9999
    cb_arc_rewrite->setChecked(r.ArcRewrite != 0);
}

bool ArchivePage::collect(zl::TChannelKf& r)
{
    r.ArcPeriod = int16_t(fields::spinValue(sped_acr_period) / 10);
    r.ArcRewrite = cb_arc_rewrite->isChecked() ? 1 : 0;
    return true;
}

}  // namespace tarmis
