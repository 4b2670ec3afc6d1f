#include "threepospage.h"

#include <QSpinBox>

namespace tarmis {

ThreePosPage::ThreePosPage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "ts3x", parent)
{
    sped_cycle_time = fields::spinEdit(this, "sped_cycle_time", INT16_MIN, INT16_MAX);
    sped_cycle_time->setGeometry(200, 16, 81, 22);
    sped_const_time = fields::spinEdit(this, "sped_const_time", INT16_MIN, INT16_MAX);
    sped_const_time->setGeometry(200, 44, 81, 22);
    med_dead_zone = fields::maskEdit(this, "med_dead_zone", "!#,0;1;_");
    med_dead_zone->setGeometry(200, 72, 81, 22);

    fields::labelLeftOf(sped_cycle_time, "lbCycleTime", QStringLiteral("Время цикла, сек"), 16);
    fields::labelLeftOf(sped_const_time, "lbConstTime", QStringLiteral("Пост. время возд., сек"), 16);
    fields::labelLeftOf(med_dead_zone, "lbDeadZone", QStringLiteral("Зона нечувств., °С"), 16);
}

void ThreePosPage::fill(const zl::TChannelKf& r)
{
    sped_cycle_time->setValue(r.CycleTime);
    sped_const_time->setValue(r.ConstTime);
    med_dead_zone->setMaskedText(fields::tenthsText(r.DeadZone));
}

bool ThreePosPage::collect(zl::TChannelKf& r)
{
    r.CycleTime = int16_t(fields::spinValue(sped_cycle_time));
    r.ConstTime = int16_t(fields::spinValue(sped_const_time));
    return take(med_dead_zone, fields::tenthsOf(med_dead_zone), r.DeadZone);
}

}  // namespace tarmis
