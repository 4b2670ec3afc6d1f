#pragma once
// The main window of the configuration tool: the frame, the menus, the status
// bar and the outer page tabs. Start-up (INI file, discovery), close and the
// menu handlers live here; each page is a class of its own under pages/.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "dialogs.h"
#include "guard.h"
#include "inifile.h"
#include "link.h"
#include "pages/page.h"
#include "toolstate.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace tarmis {

class ChannelTab;
class HolidaysPage;
class LiveTable;
class PasswordPage;
class SensorsPage;
class StatLogger;
class TfmStat;
class TimeDatePage;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static const QString kAppTitle;  // "ZL-4170D": caption of the error boxes
    static const QString kCaption;   // "ЗЛ-4170Д": the window's caption
    static constexpr int kClientWidth = 609;
    static constexpr int kClientHeight = 462;  // status bar included, menu bar not
    static constexpr int kStatusHeight = 19;
    static constexpr int kDefaultLeft = 397;
    static constexpr int kDefaultTop = 174;

    // Runs FormCreate: reads the INI file and searches for the controller.
    TMainForm(zl::Link& link, zl::Dialogs& dialogs, QString iniPath, QWidget* parent = nullptr);
    ~TMainForm() override;

    zl::ToolState& state() { return state_; }
    const zl::ToolState& state() const { return state_; }
    zl::Link& link() { return link_; }
    zl::Dialogs& dialogs() { return dialogs_; }
    zl::Guard& guard() { return guard_; }
    LiveTable& live() { return *live_; }
    QString panelText(int panel) const;
    bool isClosed() const { return closed_; }

    // Components, under their form names.
    QTabWidget* PageControl2 = nullptr;
    ChannelTab* tsChannel = nullptr;
    HolidaysPage* tsHolidays = nullptr;
    TimeDatePage* tsTimeDate = nullptr;
    PasswordPage* tsPassword = nullptr;
    SensorsPage* tsTS = nullptr;
    QStatusBar* StatusBar = nullptr;
    std::array<QLabel*, 4> Panels{};
    QMenuBar* MainMenu1 = nullptr;
    QMenu* N1 = nullptr;
    QAction* N4 = nullptr;
    QMenu* N7 = nullptr;
    QAction* N8 = nullptr;
    QAction* N9 = nullptr;
    QAction* s9600 = nullptr;
    QAction* s115200 = nullptr;
    QMenu* N3 = nullptr;
    QAction* N5 = nullptr;
    QAction* N6 = nullptr;
    QMenu* N2 = nullptr;
    StatLogger* Stats = nullptr;  // the statistics log, owner of Timer2
    QTimer* Timer2 = nullptr;     // Stats->Timer2

    // The statistics window that N6 shows; it lives as long as the program.
    void setStatWindow(TfmStat* fmStat);

    // Handlers.
    void FormCreate();
    void FormShow();   // main calls it before show(), so its box comes first
    void FormClose();  // from closeEvent; runs once
    void N4Click();
    void N8Click();
    void N5Click();
    void N6Click();

    // Gives the controller to another program that `start` starts: the INI
    // file is written and the port given back first; once the start
    // succeeded the window closes, else the port is opened again.
    bool handOver(const std::function<bool()>& start);

    // The search: the INI port first, then COM1..COM19. Sets ActivePort,
    // ChannelCount, InfoStr and CommentStr.
    void Discover();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void buildMenu();
    void buildStatusBar();
    void LoadSettings(zl::IniFile& ini);
    void SaveSettings(zl::IniFile& ini);
    // Moves the window to the stored place, or to the default one when the
    // stored place lies wholly outside every screen.
    void placeWindow(int left, int top);
    // Connects a signal to a handler run through the guard.
    template <class Sender, class Signal>
    void on(Sender* sender, Signal signal, void (TMainForm::*handler)());

    zl::Link& link_;
    zl::Dialogs& dialogs_;
    zl::Guard guard_;
    QString iniPath_;
    zl::ToolState state_;
    std::unique_ptr<zl::IniFile> IniFile;
    LiveTable* live_ = nullptr;
    std::unique_ptr<PageContext> ctx_;
    QPointer<TfmStat> fmStat_;
    bool closed_ = false;
    bool handedOver_ = false;  // the port went to the viewer
    bool shown_ = false;
    QPoint place_;  // where LoadSettings put the window
    // Ports the search could not use for a reason the user can fix
    // (permission, another program, a speed the port cannot take), for the
    // not-found message.
    QStringList portProblems_;
};

}  // namespace tarmis
