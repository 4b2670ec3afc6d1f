#include "manualpage.h"

namespace tarmis {

ManualPage::ManualPage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsManual", parent) {}

}  // namespace tarmis
