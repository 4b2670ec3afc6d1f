#pragma once
// The return-water graph of the selected channel: 51 points over the outside temperature.
#include "page.h"

namespace tarmis {

class RetGraphPage : public RecordPage<zl::TRetGraf> {
    Q_OBJECT
public:
    RetGraphPage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TRetGraf& r) override;
    bool collect(zl::TRetGraf& r) override;

    void tsRetGraphShow();
    void showPage() override { tsRetGraphShow(); }
};

}  // namespace tarmis
