#include "weekgraphpage.h"

namespace tarmis {

WeekGraphPage::WeekGraphPage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsWeekGraph", parent) {}

void WeekGraphPage::tsWeekGraphShow() {}

}  // namespace tarmis
