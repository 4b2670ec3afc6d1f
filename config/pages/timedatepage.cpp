#include "timedatepage.h"

namespace tarmis {

TimeDatePage::TimeDatePage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsTimeDate", parent) {}

void TimeDatePage::tsTimeDateShow() {}

}  // namespace tarmis
