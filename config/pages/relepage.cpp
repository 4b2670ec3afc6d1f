#include "relepage.h"

namespace tarmis {

RelePage::RelePage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsRele", parent) {}

void RelePage::fill(const zl::TReleKf&) {}

bool RelePage::collect(zl::TReleKf&) { return true; }

void RelePage::tsReleShow() {}

}  // namespace tarmis
