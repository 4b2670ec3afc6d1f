// CPU time of the window thread for one live-table tick against the
// simulated controller (two channels: two state reads and the clock). The
// thread's CPU clock leaves out the time spent waiting for replies.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench_common.h"
#include "scripted_dialogs.h"
#include "link.h"
#include "livetable.h"
#include <QTimer>

#include "mainform.h"
#include "ports_folder.h"
#include "stringgrid.h"

namespace {

double threadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

double wallUs()
{
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;

    zltest::PortsFolder ports;
    ports.addSim(1);

    zl::ScriptedDialogs dialogs;
    zl::Link link;
    tarmis::TMainForm form(link, dialogs, QString::fromStdString(ports.file("tarmis.INI")));
    form.FormShow();
    form.show();
    form.live().Timer1->stop();  // ticks are driven here, one at a time
    if (link.ActivePort == 0) {
        std::fprintf(stderr, "no controller found\n");
        return 1;
    }

    std::vector<double> cpu, wall, paint;
    for (int i = 0; i < ticks; ++i) {
        const double c0 = threadCpuUs(), w0 = wallUs();
        form.live().Timer1Timer();
        const double c1 = threadCpuUs(), w1 = wallUs();
        cpu.push_back(c1 - c0);
        wall.push_back(w1 - w0);
        // The repaint the tick asked for, measured apart.
        QApplication::processEvents();
        paint.push_back(threadCpuUs() - c1);
    }
    std::printf("Timer1Timer, 2 channels + clock, %d ticks\n", ticks);
    const double cpuUs = printStats("thread CPU per tick", "us", cpu);
    // A tick a second must leave the window thread idle nearly all the time.
    reportFigure("live-table tick, window-thread CPU (median)", cpuUs, "us", "< 1000 us", cpuUs < 1000);
    printStats("wall time per tick (incl. waiting)", "us", wall);
    printStats("thread CPU of the repaint after a tick", "us", paint);
    if (!dialogs.records().empty())
        std::printf("note: %zu message boxes during the run\n", dialogs.records().size());
    form.close();
    return 0;
}
