#pragma once
// Archive recording period and overwrite of the coefficient set.
#include "page.h"

class QCheckBox;
class QSpinBox;

namespace tarmis {

class ArchivePage : public RecordPage<zl::TChannelKf> {
    Q_OBJECT
public:
    ArchivePage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TChannelKf& r) override;
    bool collect(zl::TChannelKf& r) override;

    // Seconds on the page, units of ten seconds in the record.
    QSpinBox* sped_acr_period = nullptr;
    QCheckBox* cb_arc_rewrite = nullptr;
};

}  // namespace tarmis
