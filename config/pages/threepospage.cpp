#include "threepospage.h"

namespace tarmis {

ThreePosPage::ThreePosPage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "ts3x", parent) {}

void ThreePosPage::fill(const zl::TChannelKf&) {}

bool ThreePosPage::collect(zl::TChannelKf&) { return true; }

}  // namespace tarmis
