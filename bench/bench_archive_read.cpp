// korsel's archive read from its real window (offscreen) against the
// simulated controller:
//  - paced at 115200 baud (both directions take their wire time): the read's
//    time as a ratio to the wire time of all its frames; goal <= 1.05;
//  - unpaced over the pseudo-terminal: the whole read with decoding and all
//    four grids filled (goal well under 1.5 s), and the grid filling alone
//    (goal well under 0.2 s);
//  - resident memory with a full one-channel archive loaded (goal < 150 MB).
// Arguments: [runs of the unpaced read, default 5; 0 skips it and the
// memory figure] [paced runs, default 1; 0 skips them]
#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "archivegrid.h"
#include "archiverecords.h"
#include "bench_common.h"
#include "scripted_dialogs.h"
#include "frame_codec.h"
#include "mainform.h"
#include "ports_folder.h"
#include "records.h"
#include "viewerlink.h"

namespace {

// Bytes on the wire of one read's frames: each request and its 32-byte
// reply, with the library's sequence numbers running on from 1.
double wireMs(const std::vector<uint8_t>& image, int speed)
{
    size_t bytes = 0;
    uint8_t seq = 0;
    for (uint32_t off = 0; off < zl::kArchiveSize; off += zl::kArchiveBlockSize) {
        seq = uint8_t((seq + 1) & zlframe::kSeqMask);
        zlframe::Frame req;
        req.addr = 1;
        req.control = seq;
        req.cmd = 30;
        req.data = {uint8_t(off), uint8_t(off >> 8), uint8_t(off >> 16), uint8_t(off >> 24), 32};
        zlframe::Frame rep = req;
        rep.control = uint8_t(zlframe::kReplyBit | seq);
        rep.data.assign(image.begin() + off, image.begin() + off + zl::kArchiveBlockSize);
        bytes += zlframe::encodeFrame(req).size() + zlframe::encodeFrame(rep).size();
    }
    return double(bytes) * 10.0 * 1000.0 / speed;
}

struct Viewer {
    zltest::PortsFolder ports;
    zl::ScriptedDialogs dialogs;
    korsel::ViewerLink link;
    std::unique_ptr<korsel::TMainForm> form;
    zlsim::Simulator* sim = nullptr;

    Viewer(int channels, bool pacing)
    {
        sim = &ports.addSim(1, [&](zlsim::SimOptions& o) {
            o.channels = channels;
            o.pacing = pacing;
        });
        sim->withState([](zlsim::ControllerState& s) { s.frozen = true; });
        form = std::make_unique<korsel::TMainForm>(link, dialogs,
                                                   QString::fromStdString(ports.file("korsel.INI")));
        form->FormCreate();
        form->show();
        QApplication::processEvents();
    }
    ~Viewer()
    {
        form->close();
        form.reset();
    }

    std::vector<uint8_t> image() const
    {
        std::vector<uint8_t> b;
        sim->withState([&](zlsim::ControllerState& s) { b = s.archive; });
        return b;
    }

    // One read by a click; its wall time in ms, or a negative figure when it failed.
    double read()
    {
        dialogs.clear();
        const auto t0 = Clock::now();
        form->bt_DF_Read->click();
        const double ms = msSince(t0);
        QApplication::processEvents();  // paint what the read left
        return dialogs.records().empty() && form->StringGrid1->table().cell(0, 0) == "№" ? ms : -1;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(0, std::atoi(argv[1])) : 5;
    const int pacedRuns = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1;

    if (runs > 0) {
        Viewer v(2, false);
        if (v.link.ActivePort == 0) {
            std::fprintf(stderr, "no controller found\n");
            return 1;
        }
        std::vector<double> reads, fills;
        for (int i = 0; i < runs; ++i) {
            const double ms = v.read();
            if (ms < 0) {
                std::fprintf(stderr, "the read failed\n");
                return 1;
            }
            reads.push_back(ms);
        }
        const auto img = v.image();
        korsel::TMainForm& f = *v.form;
        for (int i = 0; i < runs; ++i) {
            const auto t0 = Clock::now();
            const std::array<korsel::ArchiveGrid*, 4> grids{f.StringGrid1, f.StringGrid2, f.StringGrid3,
                                                            f.StringGrid4};
            for (auto* g : grids)
                g->gridModel().beginChange();
            korsel::decodeArchive(img, 2, f.tables());
            for (auto* g : grids)
                g->gridModel().endChange();
            QApplication::processEvents();
            fills.push_back(msSince(t0));
        }
        const double readMs = printStats("read, decode, four grids (2 ch, unpaced)", "ms", reads);
        const double fillMs = printStats("decode into four grids alone (2 ch)", "ms", fills);
        reportFigure("archive read unpaced, decoded, four grids", readMs, "ms", "well under 1500 ms",
                     readMs < 1500);
        reportFigure("filling the four grids alone", fillMs, "ms", "well under 200 ms", fillMs < 200);
    }

    if (runs > 0) {
        const long before = rssKb();
        Viewer v(1, false);
        const long opened = rssKb();
        if (v.read() < 0) {
            std::fprintf(stderr, "the read failed\n");
            return 1;
        }
        std::printf(
            "resident memory: %.1f MB at start, %.1f MB with the window, %.1f MB with a full "
            "one-channel archive (%d rows)\n",
            before / 1024.0, opened / 1024.0, rssKb() / 1024.0, v.form->StringGrid1->table().rowCount());
        const double mb = rssKb() / 1024.0;
        reportFigure("korsel resident memory, full one-channel archive", mb, "MB", "under 150 MB", mb < 150);
    }

    if (pacedRuns > 0) {
        Viewer v(2, true);
        const double wire = wireMs(v.image(), 115200);
        std::vector<double> ratios, times;
        for (int i = 0; i < pacedRuns; ++i) {
            const double ms = v.read();
            if (ms < 0) {
                std::fprintf(stderr, "the paced read failed\n");
                return 1;
            }
            times.push_back(ms);
            ratios.push_back(ms / wire);
        }
        std::printf("paced read at 115200: wire time of all frames %.0f ms\n", wire);
        printStats("paced read (2 ch)", "ms", times);
        const double ratio = printStats("paced read / wire time", "", ratios);
        reportFigure("archive read paced at 115200 / wire time", ratio, "x", "<= 1.05", ratio <= 1.05);
    }
    return 0;
}
