#pragma once
// SIGINT, SIGTERM and SIGHUP close the given window the ordinary way, so a
// program stopped from its terminal still saves its settings and releases
// its port, whatever box happens to be open at that moment. SIGPIPE and
// SIGXFSZ end nothing.
#include <QWidget>

namespace zl {

// Call first thing in main: a write to a pipe or socket whose reader is gone
// (the office's connection) and a write past the file-size limit (ulimit -f)
// then fail with EPIPE or EFBIG, which the writer reports like a full disk,
// instead of killing the program and what it has not saved.
void ignoreWriteSignals();

// Call first thing in main: a signal that arrives while the program is still
// starting up waits until a window can be closed instead of killing it.
void catchTerminationSignals();

// Call once, after the window exists and before its first box can open; the
// window must outlive the event loop. Open modal boxes are closed first (as
// with Escape), then the window.
void closeOnTerminationSignals(QWidget* window);

}  // namespace zl
