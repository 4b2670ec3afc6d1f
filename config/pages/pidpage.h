#pragma once
// PID coefficients and the valve protection interval of the coefficient set.
#include "page.h"

namespace tarmis {

class PidPage : public RecordPage<zl::TChannelKf> {
    Q_OBJECT
public:
    PidPage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TChannelKf& r) override;
    bool collect(zl::TChannelKf& r) override;
};

}  // namespace tarmis
