#pragma once
// A korsel on the offscreen platform: its own folder for the COM ports and
// the INI file, scripted message boxes, simulated controllers on demand.
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cp1251.h"
#include "scripted_dialogs.h"
#include "mainform.h"
#include "ports_folder.h"
#include "timeouts.h"
#include "simulator.h"
#include "spinedit.h"
#include "viewerlink.h"

using korsel::TMainForm;

class KorselTest : public ::testing::Test {
protected:
    // The viewer's own 200-ms waits are shorter than a stall of a busy
    // machine: prompt replies get the long wait here; a test that loses
    // replies sets its own.
    KorselTest() { link.timing = zltest::replyWaits(zltest::kLongReplyMs); }
    void SetUp() override { iniPath = ports.file("korsel.INI"); }
    void TearDown() override { form.reset(); }

    // A simulated controller on COM<com>; `tweak` adjusts its options
    // (another identity makes it another device).
    zlsim::Simulator& addSim(int com, const std::function<void(zlsim::SimOptions&)>& tweak = {})
    {
        return ports.addSim(com, tweak);
    }

    // Creates the window and runs its start-up, as the program does.
    TMainForm& makeForm()
    {
        form = std::make_unique<TMainForm>(link, dialogs, QString::fromStdString(iniPath));
        // No test starts a program or an office unless it says so.
        form->openWorkbook = [this](const QString& path) {
            opened.push_back(path);
            return true;
        };
        form->newCalc = [](std::string* why) {
            *why = "no office in this test";
            return std::unique_ptr<korsel::CalcAutomation>();
        };
        dialogs.setWindow(form.get());
        form->guard().run([this] { form->FormCreate(); });
        return *form;
    }

    // Writes the INI file from UTF-8 text, in CP1251 as on disk.
    void writeIni(const std::string& utf8)
    {
        std::ofstream(iniPath, std::ios::binary) << zl::cp1251::fromUtf8(utf8);
    }
    std::string readIni() const
    {
        std::ifstream in(iniPath, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return zl::cp1251::toUtf8(ss.str());
    }
    bool iniExists() const { return QFileInfo::exists(QString::fromStdString(iniPath)); }

    // Texts of the message boxes shown so far.
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> out;
        for (const auto& r : dialogs.records())
            if (r.kind == zl::ScriptedDialogs::Kind::Message)
                out.push_back(r.text);
        return out;
    }

    static void doubleClick(QWidget* spinEdit)
    {
        QLineEdit* edit = spinEdit->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        QMouseEvent ev(QEvent::MouseButtonDblClick, QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &ev);
    }

    zltest::PortsFolder ports;  // outlives the form, which holds a port
    std::string iniPath;
    zl::ScriptedDialogs dialogs;
    korsel::ViewerLink link;
    std::unique_ptr<TMainForm> form;
    std::vector<QString> opened;  // workbooks the window asked to show
};

// One recorded request, for tables of expected frames.
struct Frame {
    int addr;
    int cmd;
    std::vector<uint8_t> data;
    bool operator==(const Frame&) const = default;
};

inline std::vector<Frame> frames(const zlsim::Simulator& sim)
{
    std::vector<Frame> out;
    for (const auto& r : sim.requests())
        out.push_back({r.addr, r.cmd, r.data});
    return out;
}

inline void PrintTo(const Frame& f, std::ostream* os)
{
    *os << "{addr " << f.addr << ", cmd " << f.cmd << ", data";
    for (uint8_t b : f.data)
        *os << ' ' << std::hex << int(b) << std::dec;
    *os << '}';
}
