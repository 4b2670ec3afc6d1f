// How long the start-up search for the controller takes when there is none:
// with no ports at all (an empty ports folder) and with this machine's real
// serial ports. It must stay well under a second when nothing answers
// because nothing can be opened.
#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_common.h"
#include "dialogs.h"
#include "link.h"
#include "mainform.h"
#include "port_names.h"

namespace {

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void run(const char* label, int runs, const QString& iniPath)
{
    zl::ScriptedDialogs dialogs;
    zl::Link link;

    // The whole window creation, which includes the search.
    auto t0 = std::chrono::steady_clock::now();
    tarmis::TMainForm form(link, dialogs, iniPath);
    const double create = msSince(t0);
    std::printf("%s: window created in %.3f ms, controller on COM%d\n", label, create,
                link.ActivePort);

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        t0 = std::chrono::steady_clock::now();
        form.Discover();
        const double ms = msSince(t0);
        times.push_back(ms);
        std::printf("  run %2d: %9.3f ms%s\n", i + 1, ms,
                    link.ActivePort ? " (a controller answered)" : "");
    }
    printStats((std::string(label) + ": search COM1..19").c_str(), "ms", times);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    QTemporaryDir tmp;
    usePortsDir(tmp);
    run("empty ports folder", runs, tmp.path() + "/a.INI");

    // Every real port that opens and stays silent costs one reply time-out
    // (1.9 s); say which ones there are.
    unsetenv("ZL_PORTS_DIR");
    const auto present = zlframe::listPorts();
    std::printf("serial ports on this machine: %zu\n", present.size());
    for (const auto& p : present)
        std::printf("  COM%d = %s\n", p.number, p.path.c_str());
    run("this machine's /dev", std::min(runs, 3), tmp.path() + "/b.INI");
    return 0;
}
