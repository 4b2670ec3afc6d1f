#include "parampage.h"

#include <QSpinBox>

namespace tarmis {

namespace {

struct Temperature {
    const char* name;
    const char* labelName;
    const char* label;
    int16_t zl::TChannelKf::*field;
};
// The temperature fields in record order.
const std::array<Temperature, 5> kTemperatures{{
    {"med_poin1", "lbPoint1", "Тнач.отопл., °С", &zl::TChannelKf::Point1},
    {"med_poin2", "lbPoint2", "Тизл.отопл., °С", &zl::TChannelKf::Point2},
    {"med_t_ret_max", "lbTRetMax", "Тобр.макс., °С", &zl::TChannelKf::TRetMax},
    {"med_t_dir_min", "lbTDirMin", "Тмин., °С", &zl::TChannelKf::TDirMin},
    {"med_t_dir_max", "lbTDirMax", "Тмакс., °С", &zl::TChannelKf::TDirMax},
}};

}  // namespace

ParamPage::ParamPage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsParam", parent)
{
    med_k1 = fields::maskEdit(this, "med_k1", "!9,0;1; ");
    med_k1->setGeometry(100, 12, 81, 22);
    med_k2 = fields::maskEdit(this, "med_k2", "!9,0;1; ");
    med_k2->setGeometry(100, 38, 81, 22);
    sped_kc = fields::spinEdit(this, "sped_kc", 0, UINT16_MAX);
    sped_kc->setGeometry(100, 64, 81, 22);
    fields::labelLeftOf(med_k1, "lbK1", QStringLiteral("Кнакл.1"), 16);
    fields::labelLeftOf(med_k2, "lbK2", QStringLiteral("Кнакл.2"), 16);
    fields::labelLeftOf(sped_kc, "lbKc", QStringLiteral("Ккорр."), 16);

    for (size_t i = 0; i < kTemperatures.size(); ++i) {
        MaskEdit* e = fields::maskEdit(this, kTemperatures[i].name, "!#99,0;1; ");
        e->setGeometry(400, 12 + 26 * int(i), 81, 22);
        fields::labelLeftOf(e, kTemperatures[i].labelName, QString::fromUtf8(kTemperatures[i].label), 264);
        temperatures_[i] = e;
    }
    med_poin1 = temperatures_[0];
    med_poin2 = temperatures_[1];
    med_t_ret_max = temperatures_[2];
    med_t_dir_min = temperatures_[3];
    med_t_dir_max = temperatures_[4];
}

void ParamPage::fill(const zl::TChannelKf& r)
{
    // The slopes carry a comma whatever the locale: it is the masks' literal.
    med_k1->setMaskedText(fields::tenthsText(r.K1));
    med_k2->setMaskedText(fields::tenthsText(r.K2));
    sped_kc->setValue(uint16_t(r.Kc));
    for (size_t i = 0; i < kTemperatures.size(); ++i)
        temperatures_[i]->setMaskedText(fields::tenthsText(r.*kTemperatures[i].field));
}

bool ParamPage::collect(zl::TChannelKf& r)
{
    if (!take(med_k1, fields::tenthsOf(med_k1), r.K1) || !take(med_k2, fields::tenthsOf(med_k2), r.K2))
        return false;
    r.Kc = int16_t(uint16_t(fields::spinValue(sped_kc)));
    for (size_t i = 0; i < kTemperatures.size(); ++i)
        if (!take(temperatures_[i], fields::tenthsOf(temperatures_[i]), r.*kTemperatures[i].field))
            return false;
    return true;
}

}  // namespace tarmis
