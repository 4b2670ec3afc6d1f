#include "relepage.h"

#include <QComboBox>
#include <QSpinBox>

#include "link.h"

namespace tarmis {

namespace {

struct Threshold {
    const char* name;
    const char* labelName;
    const char* label;
    int16_t zl::TReleKf::*field;
};
const std::array<Threshold, 4> kThresholds{{
    {"medRele_t_outside", "lbReleOutside", "Тр. нар., °С", &zl::TReleKf::TOutside},
    {"medRele_t_direct", "lbReleDirect", "Тр. см. т., °С", &zl::TReleKf::TDirect},
    {"medRele_t_return", "lbReleReturn", "Тр. обр. т, °С", &zl::TReleKf::TReturn},
    {"medRele_t_Dreturn", "lbReleDReturn", "Дельта Тр. обр. т., °С", &zl::TReleKf::TDReturn},
}};

}  // namespace

RelePage::RelePage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsRele", parent)
{
    cbxReleMode = new QComboBox(this);
    cbxReleMode->setObjectName("cbxReleMode");
    cbxReleMode->addItems({QStringLiteral("Откл."), QStringLiteral("по нед. графику"),
                           QStringLiteral("по t наруж."), QStringLiteral("по t смеш."),
                           QStringLiteral("по t обратн."), QStringLiteral("по раз. t обратн."),
                           QStringLiteral("пост.включено")});
    cbxReleMode->setCurrentIndex(1);
    cbxReleMode->setGeometry(100, 12, 150, 22);
    fields::labelLeftOf(cbxReleMode, "lbReleMode", QStringLiteral("Режим работы"), 16);

    spenRele_time_min = fields::spinEdit(this, "spenRele_time_min", 0, 9999);
    spenRele_time_min->setGeometry(169, 44, 81, 22);
    fields::labelLeftOf(spenRele_time_min, "lbReleTimeMin", QStringLiteral("Защ. интервал реле, мин."), 16);

    for (size_t i = 0; i < kThresholds.size(); ++i) {
        MaskEdit* e = fields::maskEdit(this, kThresholds[i].name, "!#99,0;1; ");
        e->setGeometry(430, 12 + 26 * int(i), 81, 22);
        fields::labelLeftOf(e, kThresholds[i].labelName, QString::fromUtf8(kThresholds[i].label), 290);
        thresholds_[i] = e;
    }
    medRele_t_outside = thresholds_[0];
    medRele_t_direct = thresholds_[1];
    medRele_t_return = thresholds_[2];
    medRele_t_Dreturn = thresholds_[3];
}

void RelePage::fill(const zl::TReleKf& r)
{
    fields::setIndex(cbxReleMode, r.Mode);
    for (size_t i = 0; i < kThresholds.size(); ++i)
        thresholds_[i]->setMaskedText(fields::tenthsText(r.*kThresholds[i].field));
    spenRele_time_min->setValue(r.TimeMin);  // the box keeps it within 0..9999
}

bool RelePage::collect(zl::TReleKf& r)
{
    if (!take(cbxReleMode, fields::indexOf(cbxReleMode), r.Mode))
        return false;
    for (size_t i = 0; i < kThresholds.size(); ++i)
        if (!take(thresholds_[i], fields::tenthsOf(thresholds_[i]), r.*kThresholds[i].field))
            return false;
    r.TimeMin = int16_t(fields::spinValue(spenRele_time_min));
    return true;
}

void RelePage::tsReleShow()
{
    if (!connected())
        return;
    const uint8_t ch = channel();
    zl::TReleKf r;
    const bool ok = ctx_.link.ZL_Rele_Rd_Kf(r, ch);
    read_.read(ch, ok);
    if (!ok)
        return readError("ZL_Rele_Rd_Kf");
    fill(r);
}

}  // namespace tarmis
