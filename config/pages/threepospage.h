#pragma once
// Cycle time, time constant and dead band of the three-position law.
#include "page.h"

namespace tarmis {

class ThreePosPage : public RecordPage<zl::TChannelKf> {
    Q_OBJECT
public:
    ThreePosPage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TChannelKf& r) override;
    bool collect(zl::TChannelKf& r) override;
};

}  // namespace tarmis
