#include "passwordpage.h"

namespace tarmis {

PasswordPage::PasswordPage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsPassword", parent) {}

}  // namespace tarmis
