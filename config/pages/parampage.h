#pragma once
// Slopes, correction and temperature limits of the coefficient set.
#include <array>

#include "page.h"

class QSpinBox;

namespace tarmis {

class ParamPage : public RecordPage<zl::TChannelKf> {
    Q_OBJECT
public:
    ParamPage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TChannelKf& r) override;
    bool collect(zl::TChannelKf& r) override;

    MaskEdit* med_k1 = nullptr;  // tenths, 0,0..9,9
    MaskEdit* med_k2 = nullptr;
    // Unsigned 16 bits on the page, so a stored value above 32767 survives
    // a read and a write unchanged.
    QSpinBox* sped_kc = nullptr;
    MaskEdit* med_poin1 = nullptr;  // tenths of a degree, -99,9..999,9
    MaskEdit* med_poin2 = nullptr;
    MaskEdit* med_t_ret_max = nullptr;
    MaskEdit* med_t_dir_min = nullptr;
    MaskEdit* med_t_dir_max = nullptr;

private:
    std::array<MaskEdit*, 5> temperatures_{};  // the five above, in record order
};

}  // namespace tarmis
