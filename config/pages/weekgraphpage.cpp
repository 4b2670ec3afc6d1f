#include "weekgraphpage.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include "link.h"
#include "livetable.h"
#include "stringgrid.h"

namespace tarmis {

namespace {

constexpr int kRows = 7;
constexpr int kRowHeight = 18;
constexpr int kWidths[] = {20, 54, 54, 72, 54};
constexpr int kGridWidth = 263;
const char* const kTitles[] = {" №", " Часы", " Минуты", " Темп., °C", " Реле"};  // Latin C
const QString kOn = QStringLiteral("Вкл.");
const QString kOff = QStringLiteral("Выкл.");

// The relay state of a cell: exactly one of the two texts, nothing trimmed.
fields::Converted<uint8_t> releOf(const QString& text)
{
    if (text == kOn)
        return {1, {}};
    if (text == kOff)
        return {0, {}};
    return {std::nullopt, fields::badData()};
}

}  // namespace

WeekGraphPage::WeekGraphPage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsWeekGraph", parent)
{
    sgGraf = new zl::StringGrid(5, kRows, this);
    sgGraf->setObjectName("sgGraf");
    sgGraf->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgGraf->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgGraf->setGeometry(16, 8, kGridWidth, kRows * kRowHeight + 2 * sgGraf->frameWidth());
    fields::makeEditable(sgGraf);
    setUpGrid();

    cbxWeekDay = new QComboBox(this);
    cbxWeekDay->setObjectName("cbxWeekDay");
    cbxWeekDay->addItems({QStringLiteral("Уст. на все дни"), QStringLiteral("Понедельник"),
                          QStringLiteral("Вторник"), QStringLiteral("Среда"), QStringLiteral("Четверг"),
                          QStringLiteral("Пятница"), QStringLiteral("Суббота"), QStringLiteral("Воскресенье"),
                          QStringLiteral("Праздничный день")});
    cbxWeekDay->setCurrentIndex(kHoliday);
    cbxWeekDay->setGeometry(296, 26, 137, 22);
    Label25 = fields::label(this, "Label25", QStringLiteral("День недели"), cbxWeekDay);
    Label25->setGeometry(296, 8, 137, 16);

    btWgWr = new QPushButton(QStringLiteral("Применить"), this);
    btWgWr->setObjectName("btWgWr");
    btWgWr->setGeometry(441, 25, 75, 25);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setPlainText(
        QStringLiteral("Внимание! Кнопку \n\"Применить\" надо \nнажимать каждый \n"
                       "раз после внесения \nизменений в уставки \nлюбого из дней \nнедели. "));
    Memo1->setReadOnly(true);
    Memo1->setEnabled(false);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setGeometry(296, 58, 137, 96);

    on(cbxWeekDay, qOverload<int>(&QComboBox::activated), &WeekGraphPage::cbxWeekDayChange);
    on(btWgWr, &QPushButton::clicked, &WeekGraphPage::btWgWrClick);
}

void WeekGraphPage::setUpGrid()
{
    for (int c = 0; c < 5; ++c) {
        sgGraf->setColWidth(c, kWidths[c]);
        sgGraf->setCell(c, 0, QString::fromUtf8(kTitles[c]));
    }
    for (int r = 0; r < kRows; ++r)
        sgGraf->setRowHeight(r, kRowHeight);
    for (int r = 1; r < kRows; ++r)
        sgGraf->setCell(0, r, QString::number(r));
    sgGraf->resize(kGridWidth, sgGraf->height());
}

uint8_t WeekGraphPage::day() const { return uint8_t(std::max(0, cbxWeekDay->currentIndex())); }

void WeekGraphPage::tsWeekGraphShow()
{
    setUpGrid();
    if (!connected())
        return;
    const uint8_t ch = channel();
    const uint8_t d = day();
    zl::TDaySchedule points;
    const bool ok = ctx_.link.ZL_Ustavka_Rd(points, ch, d);
    read_.read(readKey(ch, d), ok);
    if (!ok)
        return readError("ZL_Ustavka_Rd");
    for (int r = 1; r < kRows; ++r) {
        const zl::TUstavka& p = points[size_t(r - 1)];
        sgGraf->setCell(1, r, QString::number(p.Hour));
        sgGraf->setCell(2, r, QString::number(p.Min));
        sgGraf->setCell(3, r, fields::tenthsText(p.Temp));
        sgGraf->setCell(4, r, p.Rele ? kOn : kOff);
    }
}

bool WeekGraphPage::collect(zl::TDaySchedule& points)
{
    for (int r = 1; r < kRows; ++r) {
        zl::TUstavka& p = points[size_t(r - 1)];
        if (!takeCell(sgGraf, 1, r, fields::signedByteOf(sgGraf->cell(1, r)), p.Hour) ||
            !takeCell(sgGraf, 2, r, fields::signedByteOf(sgGraf->cell(2, r)), p.Min) ||
            !takeCell(sgGraf, 3, r, fields::tenthsOf(sgGraf->cell(3, r)), p.Temp) ||
            !takeCell(sgGraf, 4, r, releOf(sgGraf->cell(4, r)), p.Rele))
            return false;
    }
    return true;
}

void WeekGraphPage::btWgWrClick()
{
    // No live-table request falls between the days of one apply.
    auto pause = ctx_.live.pause();
    if (!connected())
        return;
    // The day shown; "all days" is day 0 and then each day of its own.
    const uint8_t ch = channel();
    const uint8_t shown = day();
    // After a failed read the grid still shows another day or channel.
    if (!read_.holds(readKey(ch, shown)))
        return errorBox(QStringLiteral("Недельный график («%1», канал %2) не прочитан из регулятора.\n"
                                       "Ничего не записано: прочитайте его ещё раз (выберите день снова) "
                                       "и нажмите «Применить».")
                            .arg(cbxWeekDay->itemText(shown))
                            .arg(ch + 1));
    zl::TDaySchedule points;
    if (!collect(points))
        return;
    const int last = shown == kAllDays ? kHoliday : shown;
    for (int d = shown; d <= last; ++d)
        if (!ctx_.link.ZL_Ustavka_Wr(points, ch, uint8_t(d)))
            return linkError("ZL_Ustavka_Wr");
    tsWeekGraphShow();
}

}  // namespace tarmis
