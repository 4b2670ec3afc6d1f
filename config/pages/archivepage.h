#pragma once
// Archive recording period and overwrite of the coefficient set.
#include "page.h"

namespace tarmis {

class ArchivePage : public RecordPage<zl::TChannelKf> {
    Q_OBJECT
public:
    ArchivePage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TChannelKf& r) override;
    bool collect(zl::TChannelKf& r) override;
};

}  // namespace tarmis
