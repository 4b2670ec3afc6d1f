#include "mainform.h"

#include "windowstyle.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>

#include <algorithm>
#include <vector>

#include "archivegrid.h"
#include "calcexport.h"
#include "calcloader.h"
#include "cp1251.h"
#include "dialogs.h"
#include "discovery.h"
#include "inifile.h"
#include "records.h"
#include "spinedit.h"
#include "textfile.h"
#include "titles.h"
#include "viewerlink.h"
#include "windowplace.h"
#include "xlsxexport.h"

namespace korsel {

const QString TMainForm::kAppTitle = QStringLiteral("ЗЛ-4170Д");
const QString TMainForm::kCaption = QStringLiteral("Тавс ЗЛ-4170Д");

namespace {

const char* const kSection = "General";
// Settings of the implementation's own, read but never written back.
const char* const kGuardKey = "Address write guard";
// Where the installer keeps ServiceLockCode, as the digest of its transformed form.
const char* const kServiceLockCodeKey = "Service lock";

// Column widths of the archive grids, in pixels.
int dataColWidth(int col) { return col == 1 ? 50 : col == 2 ? 47 : 37; }
constexpr int kSettingsColWidth = 47;

// What has to fit the grids' columns: the titles and the widest usual values.
std::vector<std::pair<QString, int>> gridTexts()
{
    std::vector<std::pair<QString, int>> t;
    for (size_t c = 0; c < DataTitles.size(); ++c)
        t.emplace_back(QString::fromUtf8(DataTitles[c]), dataColWidth(int(c)));
    for (const char* title : SettingsTitles)
        t.emplace_back(QString::fromUtf8(title), kSettingsColWidth);
    t.emplace_back(QStringLiteral("8444"), dataColWidth(0));
    t.emplace_back(QStringLiteral("00.00.00"), kSettingsColWidth);
    t.emplace_back(QStringLiteral("00:00:00"), kSettingsColWidth);
    t.emplace_back(QStringLiteral("-30,0"), dataColWidth(3));
    t.emplace_back(QStringLiteral("100,0"), dataColWidth(3));
    return t;
}

// Device texts arrive in CP1251.
QString fromCp1251(const std::string& s) { return QString::fromStdString(zl::cp1251::toUtf8(s)); }

// The opener of a workbook. xdg-open may run the spreadsheet program in its
// own foreground, so it is never waited for; and a QProcess destroyed while
// its program runs kills it, which could take the spreadsheet program with
// it. Going with the window, an opener still running is let go instead.
class WorkbookOpener : public QProcess {
public:
    using QProcess::QProcess;
    ~WorkbookOpener() override
    {
        if (state() != NotRunning) {
            disconnect();
            setProcessState(NotRunning);
        }
    }
};

}  // namespace

// ---------------------------------------------------------------- TMainForm

template <class Sender, class Signal>
void TMainForm::on(Sender* sender, Signal signal, void (TMainForm::*handler)())
{
    connect(sender, signal, this, [this, handler] { guard_.run([&] { (this->*handler)(); }); });
}

// The archive read and the exports let events through while they run (see
// Busy); an export also keeps the text file from being saved, and a close
// asked for during an export is carried out at its end.
Busy TMainForm::startJob(Job job)
{
    std::vector<QPushButton*> off{bt_DF_Read, btExportToExel, btExportToOOo};
    if (job == Job::Export)
        off.push_back(btSaveToTxt);
    return Busy(job_, job, off, [this] {
        if (closeWhenIdle_) {
            closeWhenIdle_ = false;
            close();
        }
    });
}

TMainForm::TMainForm(ViewerLink& link, zl::Dialogs& dialogs, QString iniPath, QWidget* parent)
    : QMainWindow(parent), link_(link), dialogs_(dialogs),
      guard_(dialogs, kAppTitle, this), infoContext_{
                                            link, dialogs, guard_, [this] { return closed_; },
                                            [this](const QString& text) { Panels[1]->setText(text); }},
      iniPath_(std::move(iniPath)), reader_(link)
{
    openWorkbook = [this](const QString& path) { return openInDesktop(path); };
    newCalc = [](std::string* why) { return loadCalcAutomation(why); };
    setObjectName("MainForm");
    setWindowTitle(kCaption);
    zl::setFixedWindowStyle(this);

    buildStatusBar();
    buildUi();
    setFixedSize(kClientWidth, kClientHeight);
    move(kDefaultLeft, kDefaultTop);
}

TMainForm::~TMainForm() = default;

void TMainForm::buildUi()
{
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    setCentralWidget(client);
    GroupBox2 = new DeviceInfoGroup(infoContext_, client);
    buildPages(client);
    buildButtons(client);

    ProgressBar1 = new QProgressBar(client);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(0, kClientHeight - kStatusHeight - kProgressHeight, kClientWidth,
                              kProgressHeight);
}

void TMainForm::buildPages(QWidget* client)
{
    PageControl1 = new QTabWidget(client);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setGeometry(8, 112, 633, 409);
    const QFont gridFont = fittedGridFont(font(), gridTexts());

    struct Page {
        QWidget*& sheet;
        const char* name;
        const char* caption;
        QLabel*& dataLabel;
        const char* dataLabelName;
        ArchiveGrid*& data;
        const char* dataName;
        QLabel*& settingsLabel;
        const char* settingsLabelName;
        ArchiveGrid*& settings;
        const char* settingsName;
    };
    const Page pages[] = {
        {TabSheet1, "TabSheet1", "Канал 1", Label5, "Label5", StringGrid1, "StringGrid1", Label6, "Label6",
         StringGrid2, "StringGrid2"},
        {TabSheet2, "TabSheet2", "Канал 2", Label7, "Label7", StringGrid3, "StringGrid3", Label8, "Label8",
         StringGrid4, "StringGrid4"},
    };
    for (const Page& p : pages) {
        p.sheet = new QWidget;
        p.sheet->setObjectName(p.name);
        PageControl1->addTab(p.sheet, QString::fromUtf8(p.caption));

        p.dataLabel = new QLabel(QStringLiteral("Данные"), p.sheet);
        p.dataLabel->setObjectName(p.dataLabelName);
        p.dataLabel->move(24, 5);
        p.dataLabel->adjustSize();
        p.data = new ArchiveGrid(int(DataTitles.size()), kDataRows, p.sheet);
        p.data->setObjectName(p.dataName);
        p.data->setGeometry(24, 20, 577, 224);
        p.data->setFont(gridFont);
        for (int c = 0; c < int(DataTitles.size()); ++c)
            p.data->setColWidth(c, dataColWidth(c));

        p.settingsLabel = new QLabel(QStringLiteral("Настройки"), p.sheet);
        p.settingsLabel->setObjectName(p.settingsLabelName);
        p.settingsLabel->move(24, 253);
        p.settingsLabel->adjustSize();
        p.settings = new ArchiveGrid(int(SettingsTitles.size()), kSettingsRows, p.sheet);
        p.settings->setObjectName(p.settingsName);
        p.settings->setFont(gridFont);
        // All four records in sight beside the scroll bar that the sixteen
        // columns need.
        p.settings->setGeometry(24, 268, 577, std::max(88, p.settings->heightForRows(4)));
        for (int c = 0; c < int(SettingsTitles.size()); ++c)
            p.settings->setColWidth(c, kSettingsColWidth);
    }
    PageControl1->setCurrentIndex(0);
}

void TMainForm::buildButtons(QWidget* client)
{
    auto button = [client](const char* name, const char* caption, int x, int width) {
        auto* b = new QPushButton(QString::fromUtf8(caption), client);
        b->setObjectName(name);
        b->setGeometry(x, 536, width, 25);
        return b;
    };
    bt_DF_Read = button("bt_DF_Read", "Прочитать данные из регулятора", 16, 185);
    btSaveToTxt = button("btSaveToTxt", "Сохранить в текстовый файл", 208, 185);
    btExportToExel = button("btExportToExel", "Экспорт в Excel", 400, 113);
    btExportToOOo = button("btExportToOOo", "Экспорт в OOCalc", 520, 113);
    btExportToOOo->setToolTip(QStringLiteral("https://www.libreoffice.org"));
    on(bt_DF_Read, &QPushButton::clicked, &TMainForm::bt_DF_ReadClick);
    on(btSaveToTxt, &QPushButton::clicked, &TMainForm::btSaveToTxtClick);
    on(btExportToExel, &QPushButton::clicked, &TMainForm::btExportToExelClick);
    on(btExportToOOo, &QPushButton::clicked, &TMainForm::btExportToOOoClick);

    // Failure counts of the archive read; never shown.
    lbTXE = new QLabel(QStringLiteral("lbTXE"), client);
    lbTXE->setObjectName("lbTXE");
    lbTXE->move(24, 568);
    lbTXE->adjustSize();
    lbTXE->setVisible(false);
    lbRXE = new QLabel(QStringLiteral("lbRXE"), client);
    lbRXE->setObjectName("lbRXE");
    lbRXE->move(112, 568);
    lbRXE->adjustSize();
    lbRXE->setVisible(false);
}

void TMainForm::buildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFixedHeight(kStatusHeight);
    StatusBar->setContentsMargins(0, 0, 0, 0);
    setStatusBar(StatusBar);
    auto* strip = new QWidget;
    strip->setObjectName("StatusPanels");
    strip->setFixedHeight(kStatusHeight);
    StatusBar->addWidget(strip, 1);
    // The port in 50 pixels; the identity text takes the rest of the width.
    const int widths[2] = {50, kClientWidth - 50};
    int x = 0;
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(strip);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setTextFormat(Qt::PlainText);  // device texts are never markup
        l->setGeometry(x, 0, widths[i], kStatusHeight);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setIndent(2);
        x += widths[i];
        Panels[size_t(i)] = l;
    }
}

ArchiveTables TMainForm::tables()
{
    return {&StringGrid1->table(), &StringGrid2->table(), &StringGrid3->table(), &StringGrid4->table()};
}

void TMainForm::writeTitles()
{
    for (ArchiveGrid* g : {StringGrid1, StringGrid2, StringGrid3, StringGrid4})
        g->gridModel().beginChange();
    writeArchiveTitles(tables());
    for (ArchiveGrid* g : {StringGrid1, StringGrid2, StringGrid3, StringGrid4})
        g->gridModel().endChange();
}

QString TMainForm::panelText(int panel) const
{
    return panel >= 0 && panel < 2 ? Panels[size_t(panel)]->text() : QString();
}

// ---------------------------------------------------------------- settings

void TMainForm::LoadSettings(zl::IniFile& ini)
{
    place_ = zl::placeInSight(ini.ReadInteger(kSection, "Left", kDefaultLeft),
                              ini.ReadInteger(kSection, "Top", kDefaultTop), size(),
                              QPoint(kDefaultLeft, kDefaultTop));
    move(place_);
    IniPort = ini.ReadInteger(kSection, "COM port", 0);
    link_.ComSpeed = ini.ReadInteger(kSection, "COM speed", 115200);
    link_.DevAddr = static_cast<uint8_t>(ini.ReadInteger(kSection, "Device address", 1) & 0xFF);
    // A guard that does not parse would only be refused: keep the built-in.
    link_.AddrWriteGuard =
        parseAddrGuard(ini.ReadString(kSection, kGuardKey, "")).value_or(zl::kAddrWriteGuardDefault);
    GroupBox2->setServiceLock(ServiceLock::fromSetting(ini.ReadValue(kSection, kServiceLockCodeKey)));
}

void TMainForm::SaveSettings(zl::IniFile& ini)
{
    // A window that never showed keeps the place it was given: before the
    // frame exists its position is not yet what the user will see.
    const QPoint at = shown_ ? pos() : place_;
    ini.WriteInteger(kSection, "Left", at.x());
    ini.WriteInteger(kSection, "Top", at.y());
    ini.WriteInteger(kSection, "COM port", IniPort);
    ini.WriteInteger(kSection, "Device address", link_.DevAddr);
}

// ---------------------------------------------------------------- start-up

void TMainForm::FormCreate()
{
    IniFile = std::make_unique<zl::IniFile>(iniPath_.toStdString());
    LoadSettings(*IniFile);
    // The field shows the address within its range; DevAddr stays as read.
    GroupBox2->speAddr->setValue(link_.DevAddr);
    writeTitles();

    const zl::Discovery d = zl::discover(link_, IniPort, link_.timing.viewerReplyMs);
    if (d.port == 0) {
        link_.ChannelCount = 0;
        link_.RecordCount = 0;
        // Ports that could not even be tried say why, so the user can fix it.
        QString text = QStringLiteral("Регулятор не обнаружен!");
        QStringList problems;
        for (const std::string& line : d.problems)
            problems.append(QString::fromStdString(line));
        if (!problems.isEmpty())
            text += QStringLiteral("\n\n") + problems.join(QLatin1Char('\n'));
        showMessage(text);
        return;
    }
    link_.ChannelCount = int8_t(d.channels);
    link_.PortOpen(link_.ActivePort, link_.ComSpeed);
    Panels[0]->setText(QStringLiteral("COM%1").arg(link_.ActivePort));
    Panels[1]->setText(fromCp1251(d.info));
    GroupBox2->btReadInfoClick();
    link_.RecordCount = zl::archiveRecordCount(link_.ChannelCount);
}

void TMainForm::showEvent(QShowEvent* event)
{
    shown_ = true;
    QMainWindow::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // An export reads the grids between its event pumps: the window stays
    // until it is done (Busy closes it then). A read, in contrast, ends
    // quietly once the port is given back.
    if (job_ == Job::Export) {
        closeWhenIdle_ = true;
        event->ignore();
        return;
    }
    guard_.run([this] { FormClose(); });
    event->accept();
}

void TMainForm::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    IniPort = link_.ActivePort;
    if (IniFile) {
        SaveSettings(*IniFile);
        zl::saveSettingsFile(*IniFile, dialogs_, this);
        IniFile.reset();
    }
    link_.ClosePort();
}

void TMainForm::showMessage(const QString& text)
{
    dialogs_.message(this, text, kAppTitle, zl::MsgIcon::None, zl::Ok);
}

// ---------------------------------------------------------------- archive read

void TMainForm::bt_DF_ReadClick()
{
    // A click that the pumping of a read or an export delivers starts nothing.
    if (closed_ || job_ != Job::None || reader_.running())
        return;
    const Busy busy = startJob(Job::Read);
    ProgressBar1->setMaximum(int(zl::kArchiveSize));

    ArchiveReader::Events ev;
    ev.pump = [] { QCoreApplication::processEvents(); };
    // Closing the window gives the port back; the read then ends quietly.
    ev.stopped = [this] { return closed_; };
    ev.progress = [this](uint32_t bytes) { ProgressBar1->setValue(int(bytes)); };
    ev.txFailure = [this](int n) {
        lbTXE->setText(QString::number(n));
        repaint();
    };
    ev.rxFailure = [this](int n) {
        lbRXE->setText(QString::number(n));
        repaint();
    };
    if (adjustReadEvents)
        adjustReadEvents(ev);
    const ArchiveReader::Result r = reader_.read(ev);
    switch (r.outcome) {
    case ArchiveReader::Outcome::Done: {
        const std::array<ArchiveGrid*, 4> grids{StringGrid1, StringGrid2, StringGrid3, StringGrid4};
        for (ArchiveGrid* g : grids)
            g->gridModel().beginChange();
        struct End {
            const std::array<ArchiveGrid*, 4>& grids;
            ~End()
            {
                for (ArchiveGrid* g : grids)
                    g->gridModel().endChange();
            }
        } end{grids};
        decodeArchive(r.image, link_.ChannelCount, tables());
        break;
    }
    case ArchiveReader::Outcome::TxError:
    case ArchiveReader::Outcome::RxError:
        showMessage(QString::fromUtf8(ArchiveReader::failureText(r.outcome)));
        break;
    case ArchiveReader::Outcome::Stopped:
    case ArchiveReader::Outcome::Busy: break;
    }
}

// ---------------------------------------------------------------- text file and exports

ExportSource TMainForm::exportSource()
{
    ExportSource s;
    s.identity = Panels[1]->text().toStdString();
    s.serialCaption = GroupBox2->lbSerial->text().toStdString();
    s.serial = GroupBox2->speSerial->value();
    s.commentCaption = GroupBox2->lbComment->text().toStdString();
    s.comment = GroupBox2->edComment->text().toStdString();
    s.channelCount = link_.ChannelCount;
    s.grids = {&StringGrid1->table(), &StringGrid2->table(), &StringGrid3->table(), &StringGrid4->table()};
    return s;
}

Progress TMainForm::exportProgress()
{
    return [this](int position, int maximum) {
        if (ProgressBar1->minimum() != 0 || ProgressBar1->maximum() != maximum)
            ProgressBar1->setRange(0, maximum);
        ProgressBar1->setValue(position);
        QCoreApplication::processEvents();
    };
}

void TMainForm::showExportFailure(const ExportResult& result)
{
    QString text = QString::fromStdString(result.text);
    if (!result.detail.empty())
        text += QStringLiteral("\n\n") + QString::fromStdString(result.detail);
    switch (result.failure) {
    case ExportFailure::None: break;
    case ExportFailure::Workbook:
    case ExportFailure::Cell: dialogs_.error(this, text, QStringLiteral("Ошибка")); break;
    case ExportFailure::NoOffice:
        dialogs_.message(this, text, QStringLiteral("Error"), zl::MsgIcon::None, zl::Ok);
        break;
    case ExportFailure::File:
    case ExportFailure::Automation:
        // What the application reports for an error nobody handled.
        dialogs_.error(this, text, kAppTitle);
        break;
    }
}

void TMainForm::btSaveToTxtClick()
{
    if (job_ == Job::Export)
        return;
    const QString chosen = dialogs_.saveFile(this, QStringLiteral("Сохранить как"), QString(),
                                             QStringLiteral("txt (*.txt)"), QStringLiteral("txt"));
    if (chosen.isEmpty())
        return;
    const QString path = QString::fromStdString(withTxtSuffix(chosen.toStdString()));
    // What may not be written over (a device, a FIFO, a folder) is refused
    // before the question whether to replace it.
    if (const ExportResult refused = checkTextTarget(path.toStdString()); !refused.ok()) {
        showExportFailure(refused);
        return;
    }
    // A dialog that did not add the suffix itself asked about another name.
    if (path != chosen && QFileInfo::exists(path)) {
        const zl::MsgButton b =
            dialogs_.message(this, QStringLiteral("Файл %1 уже существует.\nЗаменить его?").arg(path),
                             QStringLiteral("Внимание!"), zl::MsgIcon::Question, zl::Yes | zl::No);
        if (b != zl::Yes)
            return;
    }
    const ExportResult r = saveArchiveText(exportSource(), path.toStdString());
    if (!r.ok())
        showExportFailure(r);
}

void TMainForm::btExportToExelClick()
{
    if (job_ != Job::None)
        return;
    const Busy busy = startJob(Job::Export);
    const ExportResult r = exportToXlsx(exportSource(), exportProgress(), workbookFolder.toStdString());
    if (!r.ok()) {
        showExportFailure(r);
        return;
    }
    const QString path = QString::fromStdString(r.path);
    if (!openWorkbook || !openWorkbook(path))
        showWorkbookNotOpened(path);
}

void TMainForm::showWorkbookNotOpened(const QString& path)
{
    // The workbook stays: say where it is.
    dialogs_.error(this, QString::fromUtf8(kNoSpreadsheetProgram) + QStringLiteral("\n\n") + path,
                   QStringLiteral("Ошибка"));
}

bool TMainForm::openInDesktop(const QString& path)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    auto* process = new WorkbookOpener(this);
    // The file as one argument, no shell. No pipes: the spreadsheet program
    // may inherit them and outlive the window.
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    auto failed = [this, path] {
        if (!closed_)
            guard_.run([&] { showWorkbookNotOpened(path); });
    };
    // A crash reports an error and a finish: the box comes once, from the finish.
    connect(process, &QProcess::errorOccurred, this, [process, failed](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            process->deleteLater();
            failed();
        }
    });
    connect(process, &QProcess::finished, this, [process, failed](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || code != 0)
            failed();
    });
    process->start();
    return true;
}

void TMainForm::btExportToOOoClick()
{
    if (job_ != Job::None)
        return;
    const Busy busy = startJob(Job::Export);
    std::string why;
    std::unique_ptr<CalcAutomation> calc = newCalc ? newCalc(&why) : nullptr;
    if (!calc && why.empty())
        why = "нет модуля связи с офисом";
    const ExportResult r = exportToCalc(std::move(calc), exportSource(), exportProgress(), why);
    if (!r.ok())
        showExportFailure(r);
}

}  // namespace korsel
