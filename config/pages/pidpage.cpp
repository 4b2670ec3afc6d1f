#include "pidpage.h"

namespace tarmis {

PidPage::PidPage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsPID", parent) {}

void PidPage::fill(const zl::TChannelKf&) {}

bool PidPage::collect(zl::TChannelKf&) { return true; }

}  // namespace tarmis
