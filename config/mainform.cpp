#include "mainform.h"

#include "windowstyle.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "cp1251.h"
#include "pagecontrol.h"
#include "pages/channeltab.h"
#include "pages/holidayspage.h"
#include "pages/passwordpage.h"
#include "pages/sensorspage.h"
#include "pages/timedatepage.h"
#include "discovery.h"
#include "livetable.h"
#include "statlogger.h"
#include "tfmstat.h"
#include "windowplace.h"

namespace tarmis {

const QString TMainForm::kAppTitle = QStringLiteral("ZL-4170D");
const QString TMainForm::kCaption = QStringLiteral("ЗЛ-4170Д");

namespace {

const char* const kSection = "General";

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

template <class Sender, class Signal>
void TMainForm::on(Sender* sender, Signal signal, void (TMainForm::*handler)())
{
    connect(sender, signal, this, [this, handler] { guard_.run([&] { (this->*handler)(); }); });
}

TMainForm::TMainForm(zl::Link& link, zl::Dialogs& dialogs, QString iniPath, QWidget* parent)
    : QMainWindow(parent), link_(link), dialogs_(dialogs), guard_(dialogs, kAppTitle, this),
      iniPath_(std::move(iniPath))
{
    setObjectName("MainForm");
    setWindowTitle(kCaption);
    zl::setFixedWindowStyle(this);

    buildMenu();
    buildStatusBar();
    buildUi();
    setFixedSize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());

    Stats = new StatLogger(link_, state_, dialogs_, guard_, this);
    Timer2 = Stats->Timer2;

    guard_.run([this] { FormCreate(); });
}

TMainForm::~TMainForm() = default;

void TMainForm::setStatWindow(TfmStat* fmStat) { fmStat_ = fmStat; }

void TMainForm::buildMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    MainMenu1->setFont(font());
    setMenuBar(MainMenu1);

    auto menu = [this](const char* name, const char* caption) {
        QMenu* m = MainMenu1->addMenu(QString::fromUtf8(caption));
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        m->setFont(font());
        return m;
    };
    auto item = [](QMenu* m, const char* name, const char* caption) {
        QAction* a = m->addAction(QString::fromUtf8(caption));
        a->setObjectName(name);
        return a;
    };

    N1 = menu("N1", "Файл");
    N4 = item(N1, "N4", "Выход");
    N7 = menu("N7", "Регулятор");
    N8 = item(N7, "N8", "Сетевой адрес");
    N9 = N7->addSeparator();
    N9->setObjectName("N9");
    // The speed items only move their mark: the link keeps the INI speed.
    auto* speeds = new QActionGroup(this);
    speeds->setExclusive(true);
    s9600 = item(N7, "s9600", "Скорость обмена 9600");
    s115200 = item(N7, "s115200", "Скорость обмена 115200");
    for (QAction* a : {s9600, s115200}) {
        a->setCheckable(true);
        speeds->addAction(a);
    }
    s115200->setChecked(true);
    N3 = menu("N3", "Статистика");
    N5 = item(N3, "N5", "Интервал записи");
    N6 = item(N3, "N6", "Просмотр");
    N2 = menu("N2", "Помощь");

    on(N4, &QAction::triggered, &TMainForm::N4Click);
    on(N8, &QAction::triggered, &TMainForm::N8Click);
    on(N5, &QAction::triggered, &TMainForm::N5Click);
    on(N6, &QAction::triggered, &TMainForm::N6Click);
}

void TMainForm::buildUi()
{
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    setCentralWidget(client);

    live_ = new LiveTable(link_, dialogs_, guard_, state_, client, Panels[2], Panels[3]);
    ctx_.reset(new PageContext{link_, dialogs_, guard_, state_, *live_, {}});
    ctx_->handOver = [this](const std::function<bool()>& start) { return handOver(start); };

    PageControl2 = new zl::PageControl(client);
    PageControl2->setObjectName("PageControl2");
    PageControl2->setGeometry(16, 91, 577, 337);
    auto add = [this](auto* page, const char* caption) {
        PageControl2->addTab(page, QString::fromUtf8(caption));
        return page;
    };
    tsChannel = add(new ChannelTab(*ctx_), "Настройка канала");
    tsHolidays = add(new HolidaysPage(*ctx_), "Даты праздничных дней");
    tsTimeDate = add(new TimeDatePage(*ctx_), "Время и дата");
    tsPassword = add(new PasswordPage(*ctx_), "Смена пароля");
    tsTS = add(new SensorsPage(*ctx_), "Датчики температуры");
    PageControl2->setCurrentIndex(0);

    // Connected once the pages exist: addTab itself reports a change.
    connect(PageControl2, &QTabWidget::currentChanged, this, [this](int i) {
        if (auto* page = qobject_cast<Page*>(PageControl2->widget(i)))
            guard_.run([page] { page->showPage(); });
    });
}

void TMainForm::buildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFixedHeight(kStatusHeight);
    setStatusBar(StatusBar);
    StatusBar->setContentsMargins(0, 0, 0, 0);
    // Panels side by side from the left edge; the last one may run past the
    // window's edge, as the panels add up to one pixel more than its width.
    auto* strip = new QWidget;
    strip->setObjectName("StatusPanels");
    strip->setFixedHeight(kStatusHeight);
    StatusBar->addWidget(strip, 1);
    const int widths[4] = {50, 300, 130, 130};
    const char* texts[4] = {"Offline", "", "Дата: ", "Время: "};
    int x = 0;
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(QString::fromUtf8(texts[i]), strip);
        l->setObjectName(QStringLiteral("Panel%1").arg(i));
        l->setTextFormat(Qt::PlainText);  // device texts are never markup
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(x, 0, widths[i], kStatusHeight);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        x += widths[i];
        Panels[size_t(i)] = l;
    }
}

QString TMainForm::panelText(int panel) const
{
    return panel >= 0 && panel < 4 ? Panels[size_t(panel)]->text() : QString();
}

// ---------------------------------------------------------------- settings

void TMainForm::LoadSettings(zl::IniFile& ini)
{
    placeWindow(ini.ReadInteger(kSection, "Left", kDefaultLeft),
                ini.ReadInteger(kSection, "Top", kDefaultTop));
    state_.IniPort = ini.ReadInteger(kSection, "COM port", 0);
    link_.ComSpeed = ini.ReadInteger(kSection, "COM speed", 115200);
    link_.DevAddr = static_cast<uint8_t>(ini.ReadInteger(kSection, "Device address", 1) & 0xFF);
    state_.StatInterval = ini.ReadInteger(kSection, "Interval", 1);
}

void TMainForm::placeWindow(int left, int top)
{
    place_ = zl::placeInSight(left, top, size(), QPoint(kDefaultLeft, kDefaultTop));
    move(place_);
}

void TMainForm::SaveSettings(zl::IniFile& ini)
{
    // A window that never showed keeps the place it was given: before the
    // frame exists its position is not yet what the user will see.
    const QPoint at = shown_ ? pos() : place_;
    ini.WriteInteger(kSection, "Left", at.x());
    ini.WriteInteger(kSection, "Top", at.y());
    ini.WriteInteger(kSection, "COM port", state_.IniPort);
    ini.WriteInteger(kSection, "Device address", link_.DevAddr);
    ini.WriteInteger(kSection, "Interval", state_.StatInterval);
}

// ---------------------------------------------------------------- start-up

void TMainForm::FormCreate()
{
    IniFile = std::make_unique<zl::IniFile>(iniPath_.toStdString());
    LoadSettings(*IniFile);
    Stats->applyStatInterval();
    Discover();
}

void TMainForm::Discover()
{
    const zl::Discovery d = zl::discover(link_, state_.IniPort, link_.timing.replyMs);
    state_.InfoStr = d.info;
    state_.ChannelCount = int8_t(d.channels);
    for (const std::string& line : d.problems)
        portProblems_.append(fromUtf8(line));
    if (d.port != 0)
        link_.ZL_Comment_Rd(state_.CommentStr);
}

void TMainForm::FormShow()
{
    live_->writeTitles();
    if (link_.ActivePort == 0) {
        // Ports that could not even be tried say why, so the user can fix it.
        QString text = QStringLiteral("Регулятор не обнаружен!");
        if (!portProblems_.isEmpty())
            text += QStringLiteral("\n\n") + portProblems_.join(QLatin1Char('\n'));
        dialogs_.message(this, text, kAppTitle, zl::MsgIcon::None, zl::Ok);
        return;
    }
    if (state_.ChannelCount == 1 && tsChannel->cbxChannel->count() > 1)
        tsChannel->cbxChannel->removeItem(1);
    link_.PortOpen(link_.ActivePort, link_.ComSpeed);
    Panels[0]->setText(QStringLiteral("COM%1").arg(link_.ActivePort));
    std::string info;
    link_.ZL_Info_Rd(info);
    link_.ZL_Serial_Rd(state_.SerialNumber);
    Panels[1]->setText(fromUtf8(zl::cp1251::toUtf8(info)) +
                       QStringLiteral(" SN:%1").arg(state_.SerialNumber));
    // The first showing reads like a change of channel: the week schedule,
    // the graph and the relay set, then the refresh, which reads them again.
    tsChannel->cbxChannelChange();
}

void TMainForm::showEvent(QShowEvent* event)
{
    shown_ = true;
    QMainWindow::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    guard_.run([this] { FormClose(); });
    event->accept();
}

void TMainForm::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    // Nothing may talk to the controller once the port is given back.
    live_->shutDown();
    Timer2->stop();
    // The program ends with its main window, the statistics window too.
    if (fmStat_)
        fmStat_->close();
    // After a hand-over the port given up stays the one to try first.
    if (!handedOver_)
        state_.IniPort = link_.ActivePort;
    if (IniFile) {
        SaveSettings(*IniFile);
        zl::saveSettingsFile(*IniFile, dialogs_, this);
        IniFile.reset();
    }
    link_.ClosePort();
}

bool TMainForm::handOver(const std::function<bool()>& start)
{
    if (closed_)
        return false;
    // Settings written and port free before the other program can look for
    // the controller. Nothing pumps events until the port is back or the
    // window is closing, so no tick asks the controller in between.
    const int32_t port = link_.ActivePort;
    state_.IniPort = port;
    if (IniFile) {
        SaveSettings(*IniFile);
        IniFile->UpdateFile();  // a failure is reported when the window closes
    }
    link_.ClosePort();
    if (start()) {
        handedOver_ = true;
        close();
        return true;
    }
    if (port != 0 && !link_.PortOpen(port, link_.ComSpeed)) {
        Panels[0]->setText(QStringLiteral("Offline"));
        dialogs_.error(this,
                       QStringLiteral("Не удалось снова открыть порт COM%1: %2")
                           .arg(port)
                           .arg(fromUtf8(zl::LinkCore::portErrorText(link_.lastPortError()))),
                       QStringLiteral("Ошибка"));
    }
    return false;
}

void TMainForm::N4Click() { close(); }

void TMainForm::N8Click()
{
    const zl::InputResult r = dialogs_.input(this, QStringLiteral("Введите сетевой адрес регулятора"),
                                             QStringLiteral("1-127"), QStringLiteral("1"));
    if (!r.accepted)
        return;  // cancel keeps the address the user had
    const int addr = zl::StrToInt(r.text);
    if (addr < 1 || addr > 127) {
        dialogs_.error(this, QStringLiteral("Адрес должен находиться в диапазоне от 1 до 127!"),
                       QStringLiteral("Ошибка"));
        return;
    }
    link_.DevAddr = static_cast<uint8_t>(addr);
}

void TMainForm::N5Click()
{
    // Cancel hands back the default text, which then goes the same way: an
    // unchanged period keeps its countdown, a stored one out of range is
    // refused like a typed one.
    const zl::InputResult r =
        dialogs_.input(this, QString(), QStringLiteral("Введите интервал записи статистики в минутах (0-60)"),
                       QString::number(state_.StatInterval));
    const int minutes = zl::StrToInt(r.text);
    if (minutes < 0 || minutes > 60) {
        dialogs_.error(this, QStringLiteral("Неверное значение!"), QStringLiteral("Ошибка"));
        return;
    }
    state_.StatInterval = minutes;
    Stats->applyStatInterval();
}

void TMainForm::N6Click()
{
    if (!fmStat_)
        return;
    fmStat_->setWindowState(fmStat_->windowState() & ~Qt::WindowMinimized);
    fmStat_->show();
    fmStat_->raise();
    fmStat_->activateWindow();
}

}  // namespace tarmis
