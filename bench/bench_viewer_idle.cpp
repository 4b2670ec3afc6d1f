// What korsel's window costs while nobody uses it: the process's CPU time
// over a window of its event loop with nothing to do, as a share of one
// core, and how often the loop woke. Twice: after a full archive read from
// the zlsim program, and after the program was killed and a read failed on
// the line that hung up (the port stays open). Goal for both: under 10 % of
// a core. The simulator runs as a program of its own, so its thread's CPU
// is not counted here.
// Argument: [seconds of each idle window, default 5]
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "bench_common.h"
#include "mainform.h"
#include "ports_folder.h"
#include "scripted_dialogs.h"
#include "viewerlink.h"

namespace {

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct Idle {
    double cpuPercent;  // of one core
    int wakes;
};

// The event loop left to itself for `seconds`.
Idle idleFor(int seconds)
{
    int wakes = 0;
    QObject counter;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &counter,
                     [&] { ++wakes; });
    const auto t0 = Clock::now();
    const double cpu0 = processCpuSeconds();
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    const double cpu = processCpuSeconds() - cpu0;
    return {100.0 * cpu / (msSince(t0) / 1000.0), wakes};
}

void report(const char* name, const Idle& idle, int seconds)
{
    std::printf("%s: %.2f %% of a core over %d s, the event loop woke %d times\n", name, idle.cpuPercent,
                seconds, idle.wakes);
    reportFigure(name, idle.cpuPercent, "% CPU", "under 10 % of a core", idle.cpuPercent < 10);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    zltest::PortsFolder ports;
    zltest::SimProgram& zlsim = ports.startProgram(1, {"--channels", "2"});
    zl::ScriptedDialogs dialogs;
    korsel::ViewerLink link;
    auto form =
        std::make_unique<korsel::TMainForm>(link, dialogs, QString::fromStdString(ports.file("korsel.INI")));
    form->FormCreate();
    form->show();
    QApplication::processEvents();
    if (link.ActivePort == 0) {
        std::fprintf(stderr, "no controller found\n");
        return 1;
    }

    form->bt_DF_Read->click();
    if (!dialogs.records().empty()) {
        std::fprintf(stderr, "the read failed\n");
        return 1;
    }
    report("korsel idle after a full archive read", idleFor(seconds), seconds);

    ::kill(zlsim.pid(), SIGKILL);
    zlsim.wait(10000);
    form->bt_DF_Read->click();
    if (dialogs.records().empty()) {
        std::fprintf(stderr, "the read on the dead line did not fail\n");
        return 1;
    }
    report("korsel idle on a line that hung up", idleFor(seconds), seconds);

    form->close();
    form.reset();
    return 0;
}
