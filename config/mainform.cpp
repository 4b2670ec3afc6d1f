#include "mainform.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <climits>

#include "codecs.h"
#include "pagecontrol.h"
#include "cp1251.h"
#include "zlframe.h"

const QString TMainForm::kAppTitle = QStringLiteral("ZL-4170D");
const QString TMainForm::kCaption = QStringLiteral("ЗЛ-4170Д");

namespace {

const char* const kSection = "General";

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }

bool containsCp1251(const std::string& haystack, const char* utf8)
{
    return haystack.find(zl::cp1251::fromUtf8(utf8)) != std::string::npos;
}

// Paints each cell as usual, then lets the form draw over it.
class LiveDelegate : public zl::StringGridDelegate {
public:
    explicit LiveDelegate(TMainForm* form) : zl::StringGridDelegate(form), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        zl::StringGridDelegate::paint(painter, option, index);
        painter->save();
        form_->sgMainDrawCell(*painter, index.column(), index.row(), option.rect);
        painter->restore();
    }

private:
    TMainForm* form_;
};

QWidget* addPage(QTabWidget* tabs, const char* name, const char* caption)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    tabs->addTab(page, QString::fromUtf8(caption));
    return page;
}

}  // namespace

template <class Sender, class Signal>
void TMainForm::on(Sender* sender, Signal signal, void (TMainForm::*handler)())
{
    connect(sender, signal, this, [this, handler] { guard_.run([&] { (this->*handler)(); }); });
}

TMainForm::TMainForm(zl::Link& link, zl::Dialogs& dialogs, QString iniPath, QWidget* parent)
    : QMainWindow(parent),
      link_(link),
      dialogs_(dialogs),
      guard_(dialogs, kAppTitle, this),
      iniPath_(std::move(iniPath))
{
    setObjectName("MainForm");
    setWindowTitle(kCaption);
    // Fixed single border: system menu, minimise and close box only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The layout was drawn for a narrow 8 pt sans; the condensed face comes
    // closest, the plain one still fits thanks to the wrapping tabs.
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    f.setPointSize(8);
    setFont(f);

    buildMenu();
    buildUi();
    buildStatusBar();
    setFixedSize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    on(Timer1, &QTimer::timeout, &TMainForm::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(10000);
    on(Timer2, &QTimer::timeout, &TMainForm::Timer2Timer);
    Timer1->start();
    Timer2->start();

    guard_.run([this] { FormCreate(); });
}

TMainForm::~TMainForm() = default;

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
}

void TMainForm::buildUi()
{
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    setCentralWidget(client);

    sgMain = new zl::StringGrid(livetable::kCols, livetable::kRows, client);
    sgMain->setObjectName("sgMain");
    sgMain->setGeometry(16, 8, 578, 67);
    sgMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgMain->setSelectionMode(QAbstractItemView::NoSelection);
    sgMain->setFocusPolicy(Qt::NoFocus);
    sgMain->setItemDelegate(new LiveDelegate(this));

    PageControl2 = new zl::PageControl(client);
    PageControl2->setObjectName("PageControl2");
    PageControl2->setGeometry(16, 91, 577, 337);
    tsChannel = addPage(PageControl2, "tsChannel", "Настройка канала");
    tsHolidays = addPage(PageControl2, "tsHolidays", "Даты праздничных дней");
    tsTimeDate = addPage(PageControl2, "tsTimeDate", "Время и дата");
    tsPassword = addPage(PageControl2, "tsPassword", "Смена пароля");
    tsTS = addPage(PageControl2, "tsTS", "Датчики температуры");

    cbxChannel = new QComboBox(tsChannel);
    cbxChannel->setObjectName("cbxChannel");
    cbxChannel->addItems({QStringLiteral("Канал 1"), QStringLiteral("Канал 2")});
    cbxChannel->setCurrentIndex(0);
    cbxChannel->setGeometry(24, 16, 121, 21);

    btWriteAll = new QPushButton(QStringLiteral("Записать"), tsChannel);
    btWriteAll->setObjectName("btWriteAll");
    btWriteAll->setGeometry(480, 16, 75, 25);

    PageControl1 = new zl::PageControl(tsChannel);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setGeometry(16, 56, 537, 233);
    tsManual = addPage(PageControl1, "tsManual", "Ручное управление");
    tsMode = addPage(PageControl1, "tsMode", "Режим работы");
    tsWeekGraph = addPage(PageControl1, "tsWeekGraph", "Недельный график");
    ts3x = addPage(PageControl1, "ts3x", "Настройка 3х-позиц. закона");
    tsPID = addPage(PageControl1, "tsPID", "Настройка ПИД");
    tsRele = addPage(PageControl1, "tsRele", "Управление реле");
    tsRetGraph = addPage(PageControl1, "tsRetGraph", "График обратной воды");
    tsArc = addPage(PageControl1, "tsArc", "Архивирование");
    tsParam = addPage(PageControl1, "tsParam", "Другие параметры");

    lbMode = new QLabel(QStringLiteral("Режим канала"), tsMode);
    lbMode->setObjectName("lbMode");
    lbMode->setGeometry(16, 19, 110, 16);
    cbxMode = new QComboBox(tsMode);
    cbxMode->setObjectName("cbxMode");
    cbxMode->addItems({QStringLiteral("Отключен"), QStringLiteral("ГВС"),
                       QStringLiteral("ГВС по гр."), QStringLiteral("ГВС по зн."),
                       QStringLiteral("ОТП"), QStringLiteral("ОТП по гр."),
                       QStringLiteral("ОТП по ГО"), QStringLiteral("Ручной")});
    cbxMode->setGeometry(136, 16, 145, 21);
    lbMode->setBuddy(cbxMode);

    PageControl2->setCurrentIndex(0);
    PageControl1->setCurrentIndex(0);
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
    const int left = ini.ReadInteger(kSection, "Left", 397);
    const int top = ini.ReadInteger(kSection, "Top", 174);
    move(left, top);
    state_.IniPort = ini.ReadInteger(kSection, "COM port", 0);
    link_.ComSpeed = ini.ReadInteger(kSection, "COM speed", 115200);
    link_.DevAddr = static_cast<uint8_t>(ini.ReadInteger(kSection, "Device address", 1) & 0xFF);
    state_.StatInterval = ini.ReadInteger(kSection, "Interval", 1);
}

void TMainForm::SaveSettings(zl::IniFile& ini)
{
    ini.WriteInteger(kSection, "Left", x());
    ini.WriteInteger(kSection, "Top", y());
    ini.WriteInteger(kSection, "COM port", state_.IniPort);
    ini.WriteInteger(kSection, "Device address", link_.DevAddr);
    ini.WriteInteger(kSection, "Interval", state_.StatInterval);
}

void TMainForm::applyStatInterval()
{
    // A QTimer with interval 0 would fire without pause: stop it instead.
    if (state_.StatInterval <= 0) {
        Timer2->stop();
        return;
    }
    const int64_t ms = int64_t(state_.StatInterval) * 60000;
    Timer2->start(int(std::min<int64_t>(ms, INT_MAX)));
}

// ---------------------------------------------------------------- start-up

void TMainForm::FormCreate()
{
    IniFile = std::make_unique<zl::IniFile>(iniPath_.toStdString());
    LoadSettings(*IniFile);
    applyStatInterval();
    Discover();
}

bool TMainForm::PortTest(int32_t port)
{
    if (link_.PortAccessible(port) == 0) {
        const zlframe::PortError e = zlframe::lastPortError();
        const QString line = QStringLiteral("COM%1: %2").arg(port).arg(QString::fromUtf8(zlframe::portErrorText(e)));
        if ((e == zlframe::PortError::Permission || e == zlframe::PortError::Busy) &&
            !portProblems_.contains(line))
            portProblems_.append(line);
        return false;
    }
    return link_.PortOpen(port, link_.ComSpeed) && link_.ZL_Info_Rd(state_.InfoStr) &&
           containsCp1251(state_.InfoStr, "Тавс ЗL-41");
}

void TMainForm::Discover()
{
    link_.ActivePort = 0;
    int32_t found = 0;
    if (PortTest(state_.IniPort)) {
        found = state_.IniPort;
    } else {
        CloseCOM();
        link_.ActivePort = 0;
        for (int32_t p = 1; p <= 19 && found == 0; ++p) {
            if (PortTest(p)) {
                found = p;
            } else {
                CloseCOM();
                link_.ActivePort = 0;
            }
        }
    }
    if (found == 0) {
        state_.ChannelCount = 0;
        return;
    }
    link_.ActivePort = found;
    link_.ZL_Comment_Rd(state_.CommentStr);
    state_.ChannelCount = containsCp1251(state_.InfoStr, "-2К") ? 2 : 1;
}

void TMainForm::writeTitles()
{
    for (int c = 0; c < livetable::kCols; ++c) {
        sgMain->setCell(c, 0, QString::fromUtf8(livetable::kColumns[size_t(c)].title));
        sgMain->setColWidth(c, livetable::kColumns[size_t(c)].width);
    }
    for (int r = 0; r < livetable::kRows; ++r)
        sgMain->setRowHeight(r, livetable::kRowHeight);
    sgMain->setCell(0, 1, QStringLiteral("1"));
    sgMain->setCell(0, 2, QStringLiteral("2"));
}

void TMainForm::FormShow()
{
    writeTitles();
    if (link_.ActivePort == 0) {
        // Ports that could not even be tried say why, so the user can fix it.
        QString text = QStringLiteral("Регулятор не обнаружен!");
        if (!portProblems_.isEmpty())
            text += QStringLiteral("\n\n") + portProblems_.join(QLatin1Char('\n'));
        dialogs_.message(this, text, kAppTitle, zl::MsgIcon::None, zl::Ok);
        return;
    }
    if (state_.ChannelCount == 1 && cbxChannel->count() > 1)
        cbxChannel->removeItem(1);
    link_.PortOpen(link_.ActivePort, link_.ComSpeed);
    Panels[0]->setText(QStringLiteral("COM%1").arg(link_.ActivePort));
    std::string info;
    link_.ZL_Info_Rd(info);
    link_.ZL_Serial_Rd(state_.SerialNumber);
    Panels[1]->setText(fromUtf8(zl::cp1251::toUtf8(info)) +
                       QStringLiteral(" SN:%1").arg(state_.SerialNumber));
    tsWeekGraphShow();
    tsRetGraphShow();
    tsReleShow();
    tsChannelShow();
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
    Timer1->stop();
    Timer2->stop();
    state_.IniPort = link_.ActivePort;
    if (IniFile) {
        SaveSettings(*IniFile);
        if (!IniFile->UpdateFile()) {
            dialogs_.error(this,
                           QStringLiteral("Не удалось сохранить настройки в файл %1: %2")
                               .arg(QString::fromStdString(IniFile->fileName()),
                                    fromUtf8(IniFile->lastError())),
                           QStringLiteral("Ошибка"));
        }
        IniFile.reset();
    }
    CloseCOM();
    link_.ActivePort = 0;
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

// ---------------------------------------------------------------- live table

void TMainForm::Timer1Timer()
{
    Timer1->setInterval(1000);
    if (link_.ActivePort == 0)
        return;
    for (int ch = 0; ch < state_.ChannelCount && ch < 2; ++ch) {
        if (link_.ZL_State_Rd(state_.ChState[size_t(ch)], uint8_t(ch))) {
            fillRow(ch);
            continue;
        }
        Timer1->stop();
        Timer1->setInterval(10000);
        dialogs_.error(this,
                       QStringLiteral("Ошибка связи! (ZL_State_Rd)\n"
                                      "Следующая попытка через 10 секунд."),
                       QStringLiteral("Ошибка"));
        if (closed_)
            return;
        Timer1->start();
    }
    if (!link_.ZL_Clock_Rd(state_.ClockNow))
        return;
    Panels[2]->setText(QStringLiteral("Дата: ") + fromUtf8(zl::ClockDateText(state_.ClockNow)));
    Panels[3]->setText(QStringLiteral("Время: ") + fromUtf8(zl::ClockTimeText(state_.ClockNow)));
}

void TMainForm::fillRow(int ch)
{
    const zl::TChannelState& s = state_.ChState[size_t(ch)];
    const int row = ch + 1;
    auto temp = [](int16_t v) { return fromUtf8(zl::TempToStr(v)); };
    sgMain->setCell(1, row, s.Mode >= 0 && s.Mode < cbxMode->count() ? cbxMode->itemText(s.Mode)
                                                                     : QString());
    sgMain->setCell(2, row, QString());
    sgMain->setCell(3, row, s.Rele != 0 ? QStringLiteral("Вкл.") : QStringLiteral("Выкл."));
    sgMain->setCell(5, row, temp(s.TSet));
    sgMain->setCell(6, row, temp(s.TDir));
    sgMain->setCell(7, row, temp(s.TRet));
    sgMain->setCell(8, row, temp(s.TOut));
    sgMain->setCell(9, row, temp(s.Tp1));
    sgMain->setCell(10, row, temp(s.Tp2));
    sgMain->setCell(11, row, temp(s.TReq));
    sgMain->setCell(12, row, livetable::hundredthsText(s.TVozd, QLocale::system().decimalPoint()));
    sgMain->setCell(13, row, temp(s.Delta));
    const livetable::AlarmStep step =
        livetable::alarmRotate(s.AlarmBits, state_.AlarmCursor[size_t(ch)]);
    state_.AlarmCursor[size_t(ch)] = step.cursor;
    sgMain->setCell(livetable::kAlarmCol, row, livetable::alarmCellText(step));
    // The frame and the valve pictures depend on more than the cell texts.
    sgMain->viewport()->update();
}

void TMainForm::sgMainDrawCell(QPainter& painter, int ACol, int ARow, const QRect& Rect)
{
    if (ARow != 1 && !(ARow == 2 && state_.ChannelCount == 2))
        return;
    const zl::TChannelState& s = state_.ChState[size_t(ARow - 1)];
    if (ACol == livetable::kAlarmCol && s.AlarmBits != 0) {
        painter.setPen(QPen(QColor(255, 0, 0), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(Rect.adjusted(0, 0, -1, -1));
    } else if (ACol == livetable::kValveCol) {
        for (const livetable::Picture& p : livetable::valvePictures(Rect, s.ValveBits))
            ImageList1.draw(painter, p.at, p.index);
    }
}

// Statistics arrive with the statistics log.
void TMainForm::Timer2Timer() {}
