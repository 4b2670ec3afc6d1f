#pragma once
// A tarmis on the offscreen platform: its own folder for the COM ports and
// the INI file, scripted message boxes, simulated controllers on demand.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cp1251.h"
#include "scripted_dialogs.h"
#include "link.h"
#include "livetable.h"
#include "mainform.h"
#include "pages/channeltab.h"
#include "pages/modepage.h"
#include "pages/parampage.h"
#include "stringgrid.h"
#include <QTimer>
#include "ports_folder.h"
#include "simulator.h"
#include "timeouts.h"
#include "statlogger.h"
#include "tfmstat.h"
#include "zlframe.h"

using tarmis::TMainForm;

class TarmisTest : public ::testing::Test {
protected:
    // The graph write's own 800 ms for its second reply is about a stall of
    // a busy machine; no test here loses that reply.
    TarmisTest() { link.timing.graphSecondMs = zltest::kLongReplyMs; }
    void SetUp() override { iniPath = ports.file("tarmis.INI"); }

    void TearDown() override { form.reset(); }

    // A simulated controller on COM<com>; `tweak` adjusts its options
    // (another identity makes it another device).
    zlsim::Simulator& addSim(int com, const std::function<void(zlsim::SimOptions&)>& tweak = {})
    {
        return ports.addSim(com, tweak);
    }

    TMainForm& makeForm()
    {
        form = std::make_unique<TMainForm>(link, dialogs, QString::fromStdString(iniPath));
        dialogs.setWindow(form.get());
        TMainForm* f = form.get();
        dialogs.setTimerHook(
            [f] { return std::make_pair(f->live().Timer1->isActive(), f->live().Timer1->interval()); });
        return *form;
    }

    // Writes the INI file from UTF-8 text, in CP1251 as on disk.
    void writeIni(const std::string& utf8) { writeRaw(zl::cp1251::fromUtf8(utf8)); }
    void writeRaw(const std::string& bytes) { std::ofstream(iniPath, std::ios::binary) << bytes; }
    std::string readRaw() const
    {
        std::ifstream in(iniPath, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool iniExists() const { return QFileInfo::exists(QString::fromStdString(iniPath)); }

    zltest::PortsFolder ports;  // outlives the form, which holds a port
    std::string iniPath;
    zl::ScriptedDialogs dialogs;
    zl::Link link;
    std::unique_ptr<TMainForm> form;
};
