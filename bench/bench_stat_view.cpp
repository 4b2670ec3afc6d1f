// The statistics window over large files (offscreen): a 100 MB statistics
// file as the logger writes it (about 1.1 million lines) and 100 MB of
// random bytes. For each: the load with the first screen painted, a jump to
// the last rows painted, and the resident memory the loaded file adds.
// Then 100 MB of 2-byte lines (about 52 million rows): the same, the most
// memory added during the load, and what stays resident once a small file
// is shown in the same window; then the same lines ended by CR alone.
// Then files holding one 10 MB line (as a data row, and as the title row),
// whose load is printed beside the short lines' one.
// Goals: each load under 2 s; memory under twice the file's size; after the
// small file, under a tenth of the large one kept.
// Argument: [file size in MB, default 100]
#include <QApplication>
#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>

#include "bench_common.h"
#include "scripted_dialogs.h"
#include "guard.h"
#include "ports_folder.h"
#include "statlogger.h"
#include "tfmstat.h"
#include "toolstate.h"

namespace {

// A statistics file of about `bytes`: the header, then data lines of a
// thousand different states over and over.
size_t writeStatFile(const std::string& path, size_t bytes)
{
    zl::ToolState state;
    state.SerialNumber = 517;
    state.ChannelCount = 1;
    std::vector<std::string> lines;
    QDateTime now(QDate(2027, 3, 5), QTime(0, 0));
    for (int k = 0; k < 1000; ++k) {
        zl::TChannelState& s = state.ChState[0];
        s.Mode = int8_t(k % 8);
        s.TDir = int16_t(400 + k);
        s.TVozd = int16_t(k);
        lines.push_back(tarmis::statfile::dataLine(state, 0, now.addSecs(60 * k)));
    }
    std::ofstream out(path, std::ios::binary);
    std::string text = tarmis::statfile::header(state, 1);
    size_t count = 0;
    while (text.size() < bytes) {
        text += lines[count % lines.size()];
        ++count;
    }
    out << text;
    return count;
}

void writeRandomFile(const std::string& path, size_t bytes)
{
    std::mt19937 rng(7);
    std::string data(bytes, '\0');
    for (char& c : data)
        c = char(rng());
    std::ofstream(path, std::ios::binary) << data;
}

// A statistics file of a header, the titles and a few lines, the first data
// line `lineBytes` long without a TAB; or, with `asTitle`, that line alone.
void writeLongLineFile(const std::string& path, size_t lineBytes, bool asTitle)
{
    std::string text;
    if (!asTitle) {
        zl::ToolState state;
        state.SerialNumber = 517;
        state.ChannelCount = 1;
        text = tarmis::statfile::header(state, 1);
    }
    std::string line(lineBytes, 'x');
    for (size_t i = 0; i < lineBytes; i += 7)
        line[i] = char('0' + i % 10);
    text += line + "\n";
    if (!asTitle) {
        zl::ToolState state;
        for (int k = 0; k < 1000; ++k)
            text +=
                tarmis::statfile::dataLine(state, 0, QDateTime(QDate(2027, 3, 5), QTime(0, 0)).addSecs(k));
    }
    std::ofstream(path, std::ios::binary) << text;
}

// A file of `bytes` holding one short line ("a" and LF) over and over.
size_t writeShortLineFile(const std::string& path, size_t bytes, char end = '\n')
{
    std::string text(bytes - bytes % 2, 'a');
    for (size_t i = 1; i < text.size(); i += 2)
        text[i] = end;
    std::ofstream(path, std::ios::binary) << text;
    return text.size() / 2;
}

// The most resident memory since the last call, in kB: the kernel's
// high-water mark, reset here for the next call.
long peakRssKbSinceLast()
{
    long peak = -1;
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0)
            peak = std::atol(line.c_str() + 6);
    std::ofstream("/proc/self/clear_refs") << "5";
    return peak;
}

struct Result {
    double loadMs = 0;
    double endMs = 0;
    double addedMb = 0;
    double peakMb = 0;   // the most added during the load
    double keptMb = -1;  // added and still resident once a small file is shown instead
    int rows = 0;
};

// Loads `path` into a new window and paints it; with `next`, then loads
// that (small) file into the same window.
Result measure(zl::Dialogs& dialogs, zl::Guard& guard, const std::string& path, const std::string& next = {})
{
    Result r;
    tarmis::TfmStat fm(dialogs, guard);
    fm.show();
    QApplication::processEvents();
    // What the files were written with is given back first: the window
    // trims the heap after a load, which would count it as freed.
    ::malloc_trim(0);
    const long before = rssKb();
    peakRssKbSinceLast();
    auto t0 = Clock::now();
    fm.loadFile(QString::fromStdString(path));
    fm.repaint();
    (void)fm.grab();
    r.loadMs = msSince(t0);
    r.addedMb = double(rssKb() - before) / 1024.0;
    r.peakMb = double(peakRssKbSinceLast() - before) / 1024.0;
    r.rows = fm.StringGrid1->rowCount();
    t0 = Clock::now();
    fm.StringGrid1->verticalScrollBar()->setValue(fm.StringGrid1->verticalScrollBar()->maximum());
    (void)fm.grab();
    r.endMs = msSince(t0);
    if (!next.empty()) {
        fm.loadFile(QString::fromStdString(next));
        (void)fm.grab();
        r.keptMb = double(rssKb() - before) / 1024.0;
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const long mb = argc > 1 ? std::atol(argv[1]) : 100;
    const size_t bytes = size_t(mb) * 1024 * 1024;
    zltest::TempDir dir;
    zl::ScriptedDialogs dialogs;
    zl::Guard guard(dialogs, QStringLiteral("ZL-4170D"));

    const std::string stat = dir.file("517_1K_2027_03.dat");
    const size_t lines = writeStatFile(stat, bytes);
    const Result s = measure(dialogs, guard, stat);
    std::printf(
        "statistics file, %ld MB, %zu data lines: load and first screen %.0f ms, last rows %.0f ms, "
        "%d grid rows, %.1f MB more resident\n",
        mb, lines, s.loadMs, s.endMs, s.rows, s.addedMb);
    std::remove(stat.c_str());

    const std::string binary = dir.file("random.bin");
    writeRandomFile(binary, bytes);
    const Result b = measure(dialogs, guard, binary);
    std::printf(
        "random bytes, %ld MB: load and first screen %.0f ms, last rows %.0f ms, %d grid rows, "
        "%.1f MB more resident\n",
        mb, b.loadMs, b.endMs, b.rows, b.addedMb);
    std::remove(binary.c_str());

    const std::string small = dir.file("small.dat");
    writeStatFile(small, 10 * 1024);
    const std::string shortLines = dir.file("short.dat");
    const size_t shortCount = writeShortLineFile(shortLines, bytes);
    const Result t = measure(dialogs, guard, shortLines, small);
    std::printf(
        "2-byte lines, %ld MB, %zu lines: load and first screen %.0f ms, last rows %.0f ms, %d grid rows, "
        "%.1f MB more resident (%.1f MB at most), %.1f MB of it kept once a small file is shown\n",
        mb, shortCount, t.loadMs, t.endMs, t.rows, t.addedMb, t.peakMb, t.keptMb);
    std::remove(shortLines.c_str());

    // CR alone ends these lines: no line may be searched to the file's end.
    const std::string crLines = dir.file("cr.dat");
    writeShortLineFile(crLines, bytes, '\r');
    const Result c = measure(dialogs, guard, crLines);
    std::printf("2-byte lines ended by CR, %ld MB: load and first screen %.0f ms, last rows %.0f ms\n", mb,
                c.loadMs, c.endMs);
    std::remove(crLines.c_str());

    constexpr size_t kLongLine = 10 * 1024 * 1024;
    const struct LongCase {
        const char* name;
        bool asTitle;
    } longCases[] = {{"data row", false}, {"title row", true}};
    double longMs[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::string longFile = dir.file("long.dat");
        writeLongLineFile(longFile, kLongLine, longCases[i].asTitle);
        const Result l = measure(dialogs, guard, longFile);
        longMs[i] = l.loadMs;
        std::printf(
            "one 10 MB line as the %s: load and first screen %.0f ms (%ld MB of short lines: %.0f ms), "
            "last rows %.0f ms, %d grid rows, %.1f MB more resident\n",
            longCases[i].name, l.loadMs, mb, s.loadMs, l.endMs, l.rows, l.addedMb);
        std::remove(longFile.c_str());
    }

    const double twice = 2.0 * double(mb);
    reportFigure("statistics window, 100 MB log: load", s.loadMs, "ms", "under 2000 ms", s.loadMs < 2000);
    reportFigure("statistics window, 100 MB log: memory", s.addedMb, "MB", "under 2x the file",
                 s.addedMb < twice);
    reportFigure("statistics window, 100 MB random bytes: load", b.loadMs, "ms", "under 2000 ms",
                 b.loadMs < 2000);
    reportFigure("statistics window, 100 MB random bytes: memory", b.addedMb, "MB", "under 2x the file",
                 b.addedMb < twice);
    reportFigure("statistics window, 100 MB of 2-byte lines: load", t.loadMs, "ms", "under 2000 ms",
                 t.loadMs < 2000);
    reportFigure("statistics window, 100 MB of 2-byte lines: memory at most", t.peakMb, "MB",
                 "under 2x the file", t.peakMb < twice);
    reportFigure("statistics window, 100 MB of 2-byte lines: kept after a small file", t.keptMb, "MB",
                 "under 0.1x the file", t.keptMb < 0.1 * double(mb));
    reportFigure("statistics window, 100 MB of CR-ended 2-byte lines: load", c.loadMs, "ms", "under 2000 ms",
                 c.loadMs < 2000);
    reportFigure("statistics window, one 10 MB data line: load", longMs[0], "ms", "under 2000 ms",
                 longMs[0] < 2000);
    reportFigure("statistics window, one 10 MB title line: load", longMs[1], "ms", "under 2000 ms",
                 longMs[1] < 2000);
    return 0;
}
