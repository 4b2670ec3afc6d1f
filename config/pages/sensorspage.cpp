#include "sensorspage.h"

namespace tarmis {

SensorsPage::SensorsPage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsTS", parent) {}

void SensorsPage::tsTSShow() {}

}  // namespace tarmis
