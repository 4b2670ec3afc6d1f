#include "archivepage.h"

namespace tarmis {

ArchivePage::ArchivePage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsArc", parent) {}

void ArchivePage::fill(const zl::TChannelKf&) {}

bool ArchivePage::collect(zl::TChannelKf&) { return true; }

}  // namespace tarmis
