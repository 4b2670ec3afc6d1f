#pragma once
// The main window of the archive viewer: the device-information group, the
// two channel pages with their grids, the archive and export buttons, the
// progress bar and the status bar. Start-up (INI file, discovery, first
// device-information read), close, the device-information read and write
// and the service lock live here.
#include <QMainWindow>
#include <QSpinBox>
#include <QString>

#include <array>
#include <memory>

#include "archiveread.h"
#include "archiverecords.h"
#include "dialogs.h"
#include "guard.h"
#include "inifile.h"
#include "servicelock.h"
#include "viewerlink.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;

namespace korsel {

class ArchiveGrid;

// A numeric field that keeps its value in its range: a value outside it
// becomes the nearer end, a text that is no number the minimum. Read-only,
// it takes neither typing nor its arrows; the program can still set it.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    SpinEdit(QWidget* parent, const char* name, int min, int max);

    // The value the field shows, after bringing typed text into range.
    int current();

signals:
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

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
    static constexpr int kDataRows = 4220;     // before the first archive read
    static constexpr int kSettingsRows = 5;    // titles and four records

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
    // The four grids' tables, StringGrid1..StringGrid4.
    ArchiveTables tables();

    // The port number kept in the INI file.
    int32_t IniPort = 0;

    // Components, under their form names.
    QGroupBox* GroupBox2 = nullptr;
    QLabel* lbSerial = nullptr;
    SpinEdit* speSerial = nullptr;
    QLabel* Label1 = nullptr;
    SpinEdit* speAddr = nullptr;
    QLabel* lbComment = nullptr;
    QLineEdit* edComment = nullptr;
    QPushButton* btReadInfo = nullptr;
    QPushButton* btWriteInfo = nullptr;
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
    void FormShow() {}
    void FormClose();  // from closeEvent; runs once
    void btReadInfoClick();
    void btWriteInfoClick();
    void speSerialDblClick();
    void speAddrChange() {}
    void bt_DF_ReadClick();
    // The exports arrive with their own work.
    void btSaveToTxtClick() {}
    void btExportToExelClick() {}
    void btExportToOOoClick() {}

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void buildGroup(QWidget* client);
    void buildPages(QWidget* client);
    void buildButtons(QWidget* client);
    void buildStatusBar();
    void writeTitles();
    void LoadSettings(zl::IniFile& ini);
    void SaveSettings(zl::IniFile& ini);
    // The four reads; false at the first that fails.
    bool readInfo();
    // "TX Error", "RX Error" or the refusal, in a plain box.
    void showFailure();
    void showMessage(const QString& text);
    template <class Sender, class Signal>
    void on(Sender* sender, Signal signal, void (TMainForm::*handler)());

    ViewerLink& link_;
    zl::Dialogs& dialogs_;
    zl::Guard guard_;
    QString iniPath_;
    std::unique_ptr<zl::IniFile> IniFile;
    ServiceLock lock_;
    ArchiveReader reader_;
    bool closed_ = false;
    bool shown_ = false;
    QPoint place_;  // where LoadSettings put the window
};

}  // namespace korsel
