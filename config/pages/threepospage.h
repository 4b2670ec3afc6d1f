#pragma once
// Cycle time, time constant and dead band of the three-position law.
#include "page.h"

class QSpinBox;

namespace tarmis {

class ThreePosPage : public RecordPage<zl::TChannelKf> {
    Q_OBJECT
public:
    ThreePosPage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TChannelKf& r) override;
    bool collect(zl::TChannelKf& r) override;

    QSpinBox* sped_cycle_time = nullptr;
    QSpinBox* sped_const_time = nullptr;
    MaskEdit* med_dead_zone = nullptr;  // tenths of a degree, one place before the comma
};

}  // namespace tarmis
