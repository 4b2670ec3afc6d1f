#include "termination.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace zl {

namespace {

int g_pipe[2] = {-1, -1};

// Only async-signal-safe work here: the window is closed from the event loop.
extern "C" void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(g_pipe[0], &b, 1);
}

// Once the program ends on a signal nobody is there to answer a box: one
// that opens while the window closes (a failed save of the settings, say)
// closes at once as Escape would, its text going to the terminal instead.
class BoxCloser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w->isModal()) {
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    std::fprintf(stderr, "%s\n", box->text().toLocal8Bit().constData());
                QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
            }
        }
        return false;
    }
};

}  // namespace

void ignoreWriteSignals()
{
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGPIPE, SIGXFSZ})
        ::sigaction(sig, &sa, nullptr);
}

void catchTerminationSignals()
{
    if (g_pipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

void closeOnTerminationSignals(QWidget* window)
{
    catchTerminationSignals();
    if (g_pipe[1] < 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target] {
        char buf[16];
        [[maybe_unused]] ssize_t n = ::read(g_pipe[1], buf, sizeof buf);
        static bool ending = false;
        if (!ending) {
            ending = true;
            qApp->installEventFilter(new BoxCloser(qApp));
        }
        // A box waits in a nested loop: close it as Escape would, so the
        // handler that opened it goes on and the window can close.
        for (int guard = 0; guard < 16; ++guard) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == target)
                break;
            modal->close();
        }
        if (target)
            target->close();
    });
}

}  // namespace zl
