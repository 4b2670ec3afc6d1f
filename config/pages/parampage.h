#pragma once
// Slopes, correction and temperature limits of the coefficient set.
#include "page.h"

namespace tarmis {

class ParamPage : public RecordPage<zl::TChannelKf> {
    Q_OBJECT
public:
    ParamPage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TChannelKf& r) override;
    bool collect(zl::TChannelKf& r) override;
};

}  // namespace tarmis
