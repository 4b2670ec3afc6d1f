#include "parampage.h"

namespace tarmis {

ParamPage::ParamPage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsParam", parent) {}

void ParamPage::fill(const zl::TChannelKf&) {}

bool ParamPage::collect(zl::TChannelKf&) { return true; }

}  // namespace tarmis
