#include "timedatepage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "codecs.h"
#include "fields.h"
#include "link.h"

namespace tarmis {

namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int month, int year)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

}  // namespace

TimeDatePage::TimeDatePage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsTimeDate", parent)
{
    auto label = [this](const char* name, const char* text, int y) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(name);
        l->setGeometry(24, y, 89, 17);
        return l;
    };
    auto masked = [this](const char* name, const char* mask, int y) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setInputMask(QString::fromLatin1(mask));
        e->setGeometry(120, y, 145, 23);
        return e;
    };
    // Qt masks: '9' a required digit, '0' an optional one.
    Label26 = label("Label26", "Дата", 27);
    medDate = masked("medDate", "00.00.99;_", 24);
    Label38 = label("Label38", "День недели", 59);
    cbxDay = new QComboBox(this);
    cbxDay->setObjectName("cbxDay");
    cbxDay->addItems({QStringLiteral("Понедельник"), QStringLiteral("Вторник"), QStringLiteral("Среда"),
                      QStringLiteral("Четверг"), QStringLiteral("Пятница"), QStringLiteral("Суббота"),
                      QStringLiteral("Воскресенье")});
    cbxDay->setCurrentIndex(6);
    cbxDay->setGeometry(120, 56, 145, 23);
    Label27 = label("Label27", "Время", 91);
    medTime = masked("medTime", "09:99;_", 88);
    for (auto [l, w] :
         {std::pair<QLabel*, QWidget*>{Label26, medDate}, {Label38, cbxDay}, {Label27, medTime}})
        l->setBuddy(w);

    btClockWrite = new QPushButton(QStringLiteral("Применить"), this);
    btClockWrite->setObjectName("btClockWrite");
    btClockWrite->setGeometry(120, 128, 145, 25);
    on(btClockWrite, &QPushButton::clicked, &TimeDatePage::btClockWriteClick);
}

void TimeDatePage::tsTimeDateShow()
{
    if (!connected())
        return;
    zl::TClock c;
    if (!ctx_.link.ZL_Clock_Rd(c)) {
        linkError("ZL_Clock_Rd");
        return;
    }
    // BCD bytes as hex digits: they read as the decimal digits they hold.
    medDate->setText(QString::fromStdString(zl::ClockDateText(c)));
    medTime->setText(QString::fromStdString(zl::ClockHourMinText(c)));
    cbxDay->setCurrentIndex(c.WeekDay >= 1 && c.WeekDay <= 7 ? c.WeekDay - 1 : -1);
}

// A clock the controller cannot have would stamp its whole archive wrongly,
// so only a real time on a real date (of 2000..2099) with its weekday goes out.
void TimeDatePage::btClockWriteClick()
{
    if (!connected())
        return;
    const QString date = medDate->displayText(), time = medTime->displayText();
    // Day, month and hour may lack a digit; year and minutes need both.
    const auto day = fields::maskedInt(date, 0, 2), month = fields::maskedInt(date, 3, 2),
               year = fields::toInt(date.mid(6, 2));
    if (!day || !month || !year || *month < 1 || *month > 12 || *day < 1 ||
        *day > daysIn(*month, 2000 + *year)) {
        badEntry(medDate);
        return;
    }
    const auto hour = fields::maskedInt(time, 0, 2), min = fields::toInt(time.mid(3, 2));
    if (!hour || !min || *hour > 23 || *min > 59) {
        badEntry(medTime);
        return;
    }
    if (cbxDay->currentIndex() < 0) {
        badEntry(cbxDay);
        return;
    }

    zl::TClock c;
    c.Sec = 0;
    c.Min = zl::ByteToBcd(int8_t(*min));
    c.Hour = zl::ByteToBcd(int8_t(*hour));
    c.WeekDay = uint8_t(cbxDay->currentIndex() + 1);
    c.Day = zl::ByteToBcd(int8_t(*day));
    c.Month = zl::ByteToBcd(int8_t(*month));
    c.Year = zl::ByteToBcd(int8_t(*year));
    if (!ctx_.link.ZL_Clock_Wr(c))
        errorBox(QStringLiteral("Ошибка связи!"));
}

}  // namespace tarmis
