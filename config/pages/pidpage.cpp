#include "pidpage.h"

#include <QSpinBox>

namespace tarmis {

PidPage::PidPage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsPID", parent)
{
    // The coefficients are int16 on the wire: the boxes stop at its ends.
    auto coefficient = [this](const char* name, int y) {
        QSpinBox* box = fields::spinEdit(this, name, INT16_MIN, INT16_MAX);
        box->setGeometry(200, y, 81, 22);
        return box;
    };
    sped_kp = coefficient("sped_kp", 16);
    sped_ki = coefficient("sped_ki", 44);
    sped_kd = coefficient("sped_kd", 72);
    med_dead_time = fields::maskEdit(this, "med_dead_time", "!9,9;1;_");
    med_dead_time->setGeometry(200, 100, 81, 22);

    fields::labelLeftOf(sped_kp, "lbKp", QStringLiteral("Кп."), 16);
    fields::labelLeftOf(sped_ki, "lbKi", QStringLiteral("Ки."), 16);
    fields::labelLeftOf(sped_kd, "lbKd", QStringLiteral("Кд."), 16);
    fields::labelLeftOf(med_dead_time, "lbDeadTime", QStringLiteral("Защ. интервал клап., сек"), 16);
}

void PidPage::fill(const zl::TChannelKf& r)
{
    sped_kp->setValue(r.Kp);
    sped_ki->setValue(r.Ki);
    sped_kd->setValue(r.Kd);
    med_dead_time->setMaskedText(fields::tenthsText(r.DeadTime));
}

bool PidPage::collect(zl::TChannelKf& r)
{
    r.Kp = int16_t(fields::spinValue(sped_kp));
    r.Ki = int16_t(fields::spinValue(sped_ki));
    r.Kd = int16_t(fields::spinValue(sped_kd));
    return take(med_dead_time, fields::tenthsOf(med_dead_time), r.DeadTime);
}

}  // namespace tarmis
