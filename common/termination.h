#pragma once
// SIGINT, SIGTERM and SIGHUP close the given window the ordinary way, so a
// program stopped from its terminal still saves its settings and releases
// its port, whatever box happens to be open at that moment.
#include <QWidget>

namespace zl {

// Call first thing in main: a signal that arrives while the program is still
// starting up waits until a window can be closed instead of killing it.
void catchTerminationSignals();

// Call once, after the window exists and before its first box can open; the
// window must outlive the event loop. Open modal boxes are closed first (as
// with Escape), then the window.
void closeOnTerminationSignals(QWidget* window);

}  // namespace zl
