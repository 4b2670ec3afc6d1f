#include "holidayspage.h"

namespace tarmis {

HolidaysPage::HolidaysPage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsHolidays", parent) {}

void HolidaysPage::tsHolidaysShow() {}

}  // namespace tarmis
