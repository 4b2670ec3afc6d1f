#pragma once
// The look every window of both programs shares: a fixed single border with
// system menu, minimise and close box, and the narrow 8 pt face the layouts
// were drawn for.
#include <QWidget>

namespace zl {

void setFixedWindowStyle(QWidget* window);

}  // namespace zl
