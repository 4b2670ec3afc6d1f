#include "retgraphpage.h"

namespace tarmis {

RetGraphPage::RetGraphPage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsRetGraph", parent) {}

void RetGraphPage::fill(const zl::TRetGraf&) {}

bool RetGraphPage::collect(zl::TRetGraf&) { return true; }

void RetGraphPage::tsRetGraphShow() {}

}  // namespace tarmis
