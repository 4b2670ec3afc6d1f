#pragma once
// The relay set of the selected channel.
#include "page.h"

namespace tarmis {

class RelePage : public RecordPage<zl::TReleKf> {
    Q_OBJECT
public:
    RelePage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TReleKf& r) override;
    bool collect(zl::TReleKf& r) override;

    void tsReleShow();
    void showPage() override { tsReleShow(); }
};

}  // namespace tarmis
