#pragma once
// The main window of the archive viewer: the device-information group (a
// class of its own), the two channel pages with their grids, the archive and
// export buttons, the progress bar and the status bar. Start-up (INI file,
// discovery, first device-information read) and close live here.
#include <QMainWindow>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archiveread.h"
#include "archiverecords.h"
#include "busy.h"
#include "calcautomation.h"
#include "deviceinfogroup.h"
#include "exportresult.h"
#include "exportsource.h"
#include "guard.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace zl {
class Dialogs;
class IniFile;
}  // namespace zl

namespace korsel {

class ArchiveGrid;
class ViewerLink;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static const QString kAppTitle;  // "ЗЛ-4170Д": caption of the message boxes
    static const QString kCaption;   // "Тавс ЗЛ-4170Д": the window's caption
    static constexpr int kClientWidth = 649;
    static constexpr int kClientHeight = 614;  // status bar included
    static constexpr int kStatusHeight = 19;
    static constexpr int kProgressHeight = 16;
    static constexpr int kDefaultLeft = 386;
    static constexpr int kDefaultTop = 59;
    static constexpr int kDataRows = 4220;   // before the first archive read
    static constexpr int kSettingsRows = 5;  // titles and four records

    // Builds the window. Whoever creates it runs FormCreate next, once it
    // can close the window (termination signals), since FormCreate's boxes
    // come before the window shows.
    TMainForm(ViewerLink& link, zl::Dialogs& dialogs, QString iniPath, QWidget* parent = nullptr);
    ~TMainForm() override;

    ViewerLink& link() { return link_; }
    zl::Guard& guard() { return guard_; }
    QString panelText(int panel) const;
    bool isClosed() const { return closed_; }
    bool isReading() const { return reader_.running(); }
    bool isExporting() const { return job_ == Job::Export; }
    // The four grids' tables, StringGrid1..StringGrid4.
    ArchiveTables tables();
    // What the text file and the exports read: the head texts, the channel
    // count and the four grids as the window holds them now.
    ExportSource exportSource();

    // Side effects of the exports, replaced by tests.
    // Shows a written workbook in the desktop's spreadsheet program; false
    // when nothing could be started for it. The default is openInDesktop.
    std::function<bool(const QString& path)> openWorkbook;
    // Starts xdg-open on the workbook without waiting for it (it may wait for
    // the spreadsheet program to end); false when there is no xdg-open. When
    // the opener cannot start or ends with a failure, a box gives the
    // workbook's path. An opener still running when the window goes is left
    // to run.
    bool openInDesktop(const QString& path);
    // Where the workbook is written; the system's temporary folder when empty.
    QString workbookFolder;
    // A new office wrapper, or null with the reason when there is no office.
    std::function<std::unique_ptr<CalcAutomation>(std::string* why)> newCalc;
    // Tests only: adjusts the archive read's events before it starts (to
    // give each attempt its own reply wait, say).
    std::function<void(ArchiveReader::Events&)> adjustReadEvents;

    // The port number kept in the INI file.
    int32_t IniPort = 0;

    // Components, under their form names.
    DeviceInfoGroup* GroupBox2 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    ArchiveGrid* StringGrid1 = nullptr;
    ArchiveGrid* StringGrid2 = nullptr;
    ArchiveGrid* StringGrid3 = nullptr;
    ArchiveGrid* StringGrid4 = nullptr;
    QPushButton* bt_DF_Read = nullptr;
    QPushButton* btSaveToTxt = nullptr;
    QPushButton* btExportToExel = nullptr;
    QPushButton* btExportToOOo = nullptr;
    QLabel* lbTXE = nullptr;
    QLabel* lbRXE = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QStatusBar* StatusBar = nullptr;
    std::array<QLabel*, 2> Panels{};

    // Handlers.
    void FormCreate();
    void FormClose();  // from closeEvent; runs once
    void bt_DF_ReadClick();
    void btSaveToTxtClick();
    void btExportToExelClick();
    void btExportToOOoClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void buildPages(QWidget* client);
    void buildButtons(QWidget* client);
    void buildStatusBar();
    void writeTitles();
    void LoadSettings(zl::IniFile& ini);
    void SaveSettings(zl::IniFile& ini);
    // A long job (the archive read, an export) for the scope of the result.
    Busy startJob(Job job);
    void showMessage(const QString& text);
    template <class Sender, class Signal>
    void on(Sender* sender, Signal signal, void (TMainForm::*handler)());
    // The exports' progress: the bar's range and position, then the events
    // that waited.
    Progress exportProgress();
    // The one box for a save or an export that failed.
    void showExportFailure(const ExportResult& result);
    // No program showed the workbook: it stays where it was written.
    void showWorkbookNotOpened(const QString& path);

    ViewerLink& link_;
    zl::Dialogs& dialogs_;
    zl::Guard guard_;
    DeviceInfoContext infoContext_;
    QString iniPath_;
    std::unique_ptr<zl::IniFile> IniFile;
    ArchiveReader reader_;
    Job job_ = Job::None;         // the long job running, which lets events through
    bool closeWhenIdle_ = false;  // a close asked for during an export
    bool closed_ = false;
    bool shown_ = false;
    QPoint place_;  // where LoadSettings put the window
};

}  // namespace korsel
