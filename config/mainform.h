#pragma once
// The main window of the configuration tool: start-up, discovery of the
// controller, settings, the live table and the page tabs.
#include <QMainWindow>
#include <QTimer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

#include "dialogs.h"
#include "guard.h"
#include "inifile.h"
#include "link.h"
#include "livetable.h"
#include "stringgrid.h"
#include "toolstate.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPainter;
class QPushButton;
class QStatusBar;
class QTabWidget;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static const QString kAppTitle;  // "ZL-4170D": caption of the error boxes
    static const QString kCaption;   // "ЗЛ-4170Д": the window's caption
    static constexpr int kClientWidth = 609;
    static constexpr int kClientHeight = 462;  // status bar included, menu bar not
    static constexpr int kStatusHeight = 19;

    // Runs FormCreate: reads the INI file and searches for the controller.
    TMainForm(zl::Link& link, zl::Dialogs& dialogs, QString iniPath, QWidget* parent = nullptr);
    ~TMainForm() override;

    ToolState& state() { return state_; }
    const ToolState& state() const { return state_; }
    zl::Link& link() { return link_; }
    zl::Dialogs& dialogs() { return dialogs_; }
    zl::Guard& guard() { return guard_; }
    QString panelText(int panel) const;

    // Components, under their form names.
    zl::StringGrid* sgMain = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QWidget* tsChannel = nullptr;
    QWidget* tsHolidays = nullptr;
    QWidget* tsTimeDate = nullptr;
    QWidget* tsPassword = nullptr;
    QWidget* tsTS = nullptr;
    QComboBox* cbxChannel = nullptr;
    QPushButton* btWriteAll = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsManual = nullptr;
    QWidget* tsMode = nullptr;
    QWidget* tsWeekGraph = nullptr;
    QWidget* ts3x = nullptr;
    QWidget* tsPID = nullptr;
    QWidget* tsRele = nullptr;
    QWidget* tsRetGraph = nullptr;
    QWidget* tsArc = nullptr;
    QWidget* tsParam = nullptr;
    QComboBox* cbxMode = nullptr;
    QLabel* lbMode = nullptr;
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
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    livetable::ImageList ImageList1;

    // Handlers.
    void FormCreate();
    void FormShow();   // main calls it before show(), so its box comes first
    void FormClose();  // from closeEvent; runs once
    void N4Click();
    void N8Click();
    void Timer1Timer();
    void Timer2Timer();
    void sgMainDrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect);
    void tsWeekGraphShow();
    void tsRetGraphShow();
    void tsReleShow();
    void tsChannelShow();

    // The search: the INI port first, then COM1..COM19. Sets ActivePort,
    // ChannelCount, InfoStr and CommentStr.
    void Discover();
    bool PortTest(int32_t port);
    // Timer2 from StatInterval: minutes, 0 or less stops it.
    void applyStatInterval();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void buildMenu();
    void buildStatusBar();
    void writeTitles();
    void fillRow(int ch);
    void LoadSettings(zl::IniFile& ini);
    void SaveSettings(zl::IniFile& ini);
    // Connects a signal to a handler run through the guard.
    template <class Sender, class Signal>
    void on(Sender* sender, Signal signal, void (TMainForm::*handler)());

    zl::Link& link_;
    zl::Dialogs& dialogs_;
    zl::Guard guard_;
    QString iniPath_;
    ToolState state_;
    std::unique_ptr<zl::IniFile> IniFile;
    bool closed_ = false;
    // Ports the search could not use for a reason the user can fix
    // (permission, another program), for the not-found message.
    QStringList portProblems_;
};
