// Time of the text file, the .xlsx and the Calc export of a full one-channel
// archive (8449 grid rows). The Calc figure is with the office running: it
// gets a display and profile of its own, and a first export starts it.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "bench_common.h"
#include "calcexport.h"
#include "calcloader.h"
#include "office_process.h"
#include "ports_folder.h"
#include "sample_archive.h"
#include "textfile.h"
#include "xlsxexport.h"

namespace {

// Runs `work` once and returns its wall time in milliseconds on the steady clock; the call's own
// overhead is counted in the figure.
double millisecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main()
{
    // `source` is a reference into `archive`, which stays alive to the end of main, so every
    // export below reads the same full one-channel archive.
    const auto archive = sample::full(1);
    const korsel::ExportSource& source = archive->source;
    zltest::TempDir dir;
    // Counts every export whose result is not ok; the figures are still printed, but any failure
    // turns the exit status into 1.
    int failures = 0;

    std::vector<double> text;
    // Each run overwrites the same archive.txt, so the size printed after the loop is that of the
    // last run's file.
    for (int i = 0; i < 20; ++i)
        text.push_back(millisecondsOf(
            [&] { failures += !korsel::saveArchiveText(source, dir.file("archive.txt")).ok(); }));
    const double textMs = printStats("text file, one channel (goal well under 200)", "ms", text);
    reportFigure("text file, full one-channel archive", textMs, "ms", "well under 200 ms", textMs < 200);
    std::printf("  %ju bytes\n", std::uintmax_t(std::filesystem::file_size(dir.file("archive.txt"))));

    std::vector<double> xlsx;
    for (int i = 0; i < 10; ++i)
        xlsx.push_back(millisecondsOf([&] {
            const auto r = korsel::exportToXlsx(source, {}, dir.path());
            failures += !r.ok();
            // The removal is inside the timed lambda, so its cost counts toward the .xlsx figure.
            std::filesystem::remove(r.path);
        }));
    const double xlsxMs = printStats(".xlsx, one channel (goal well under 500)", "ms", xlsx);
    reportFigure(".xlsx, full one-channel archive", xlsxMs, "ms", "well under 500 ms", xlsxMs < 500);

    // Without the office or its automation, the Calc figures are skipped and the exit status
    // reflects only the text and .xlsx failures.
    if (!zltest::OfficeProcess::installed()) {
        std::printf("Calc: LibreOffice is not installed\n");
        return failures ? 1 : 0;
    }
    std::string why;
    if (!korsel::loadCalcAutomation(&why)) {
        std::printf("Calc: %s\n", why.c_str());
        return failures ? 1 : 0;
    }
    zltest::OfficeProcess office;
    const auto calcOnce = [&] {
        auto r = korsel::exportToCalc(korsel::loadCalcAutomation(), source);
        if (!r.ok()) {
            std::printf("Calc export failed: %s %s\n", r.text.c_str(), r.detail.c_str());
            ++failures;
        }
    };
    // The first export is printed alone and kept out of the series, because it starts the office.
    std::printf("%-44s %9.3f ms\n", "Calc, first export (office warming up)", millisecondsOf(calcOnce));
    std::vector<double> calc;
    for (int i = 0; i < 5; ++i)
        calc.push_back(millisecondsOf(calcOnce));
    const double calcMs = printStats("Calc, one channel, office running (goal ~1000)", "ms", calc);
    // The goal reads "about 1000 ms", but it counts as met below 1500 ms.
    reportFigure("Calc, full one-channel archive, office running", calcMs, "ms", "about 1000 ms",
                 calcMs < 1500);
    return failures ? 1 : 0;
}
