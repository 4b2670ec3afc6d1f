#pragma once
// PID coefficients and the valve protection interval of the coefficient set.
#include "page.h"

class QLabel;
class QSpinBox;

namespace tarmis {

class PidPage : public RecordPage<zl::TChannelKf> {
    Q_OBJECT
public:
    PidPage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TChannelKf& r) override;
    bool collect(zl::TChannelKf& r) override;

    QSpinBox* sped_kp = nullptr;
    QSpinBox* sped_ki = nullptr;
    QSpinBox* sped_kd = nullptr;
    MaskEdit* med_dead_time = nullptr;  // tenths of a second, 0,0..9,9
};

}  // namespace tarmis
