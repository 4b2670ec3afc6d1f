#pragma once
// SIGINT, SIGTERM and SIGHUP close the given window the ordinary way, so a
// program stopped from its terminal still saves its settings and releases
// its port.
#include <QWidget>

namespace zl {

// Call once, after the window exists; the window must outlive the event loop.
void closeOnTerminationSignals(QWidget* window);

}  // namespace zl
