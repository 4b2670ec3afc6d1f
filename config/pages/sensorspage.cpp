#include "sensorspage.h"

#include <QHeaderView>
#include <QLocale>
#include <QPushButton>

#include "codecs.h"
#include "fields.h"
#include "link.h"
#include "livetable.h"
#include "stringgrid.h"
#include "toolstate.h"

namespace tarmis {

namespace {

constexpr int kRowHeight = 18;
constexpr int kKbCol = 4, kKcCol = 5;
constexpr int kKbMin = 90, kKbMax = 110;  // gain 0,90 .. 1,10
constexpr int kKcMin = -50, kKcMax = 50;  // offset -5,0 .. 5,0 C

const char* const kOneChannel[] = {"Тсм.(ГВС) Канал 1", "Тобр. Канал 1", "Тп.1 Канал 1", "Тп.2 Канал 1",
                                   "Тнар."};
const char* const kTwoChannels[] = {"Тсм.(ГВС) Канал 1", "Тобр. Канал 1",     "Тп.1 Канал 1",
                                    "Тп.2 Канал 1",      "Тсм.(ГВС) Канал 2", "Тобр. Канал 2",
                                    "Тп.1 Канал 2",      "Тп.2 Канал 2",      "Тнар."};

}  // namespace

SensorsPage::SensorsPage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsTS", parent)
{
    // Only the gain and offset columns can be edited.
    sgTS = new zl::StringGrid(6, 1 + int(zl::kSensorCount), this, 4, 1);
    sgTS->setObjectName("sgTS");
    sgTS->verticalHeader()->setDefaultSectionSize(kRowHeight);
    sgTS->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgTS->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgTS->setGeometry(16, 16, 316, 10 * kRowHeight + 2 * sgTS->frameWidth());
    fields::makeEditable(sgTS);
    layoutGrid();

    btTSwr = new QPushButton(QStringLiteral("Применить"), this);
    btTSwr->setObjectName("btTSwr");
    btTSwr->setGeometry(sgTS->x() + sgTS->width() + 20, 16, 75, 25);
    on(btTSwr, &QPushButton::clicked, &SensorsPage::btTSwrClick);
}

int SensorsPage::shownRows() const
{
    return ctx_.state.ChannelCount == 1 ? 5 : ctx_.state.ChannelCount == 2 ? 9 : 0;
}

void SensorsPage::layoutGrid()
{
    fields::setColumns(
        *sgTS,
        {{18, "№"}, {108, " Название"}, {54, " Значение"}, {54, " Ошибок"}, {36, " Kb"}, {36, " Kc,C°"}});

    const int n = shownRows();
    if (n == 0)
        return;
    for (int r = 1; r <= int(zl::kSensorCount); ++r)
        sgTS->setCell(0, r, QString::number(r));
    const char* const* names = n == 5 ? kOneChannel : kTwoChannels;
    for (int r = 1; r <= n; ++r)
        sgTS->setCell(1, r, QString::fromUtf8(names[r - 1]));
}

void SensorsPage::tsTSShow()
{
    layoutGrid();
    if (!connected())
        return;
    // Read into a copy: a read that fails half way changes no cell.
    zl::TSensors s;
    if (!ctx_.link.ZL_TS_Rd(s)) {
        linkError("ZL_TS_Rd");
        return;
    }
    read_ = s;
    const QString point = QLocale::system().decimalPoint();
    for (int r = 1; r <= shownRows(); ++r) {
        const zl::TTsRec& t = s[size_t(r - 1)];
        sgTS->setCell(2, r, QString::fromStdString(zl::TempToStrC(t.Value)));
        sgTS->setCell(3, r, QString::number(t.Errors));
        sgTS->setCell(kKbCol, r, livetable::hundredthsText(t.Kb, point));
        sgTS->setCell(kKcCol, r, QString::fromStdString(zl::TempToStr(t.Kc)));
    }
}

bool SensorsPage::collect(zl::TSensors& sensors)
{
    const struct {
        int col;
        int decimals;
        int lo, hi;
        int16_t zl::TTsRec::*field;
    } cells[] = {{kKbCol, 2, kKbMin, kKbMax, &zl::TTsRec::Kb}, {kKcCol, 1, kKcMin, kKcMax, &zl::TTsRec::Kc}};
    for (int r = 1; r <= shownRows(); ++r)
        for (const auto& c : cells) {
            const auto result = fields::toFixed(sgTS->cell(c.col, r), c.decimals, c.lo, c.hi,
                                                sensors[size_t(r - 1)].*c.field);
            if (result == fields::Entry::Ok)
                continue;
            sgTS->setCurrentCell(r, c.col);
            return badEntry(sgTS, result == fields::Entry::NotNumber
                                      ? QStringLiteral("Неверные данные!")
                                      : QStringLiteral("Проверьте данные в таблице!"));
        }
    return true;
}

// Rows the grid does not show (a one-channel controller's last four
// sensors) go out as last read, so the write keeps its nine requests.
void SensorsPage::btTSwrClick()
{
    if (connected()) {
        zl::TSensors s = read_.value_or(zl::TSensors{});
        if (!read_ && shownRows() < int(zl::kSensorCount))
            linkError("ZL_TS_Rd");  // the hidden sensors were never read: nothing to send for them
        else if (collect(s) && !ctx_.link.ZL_TS_Wr(s))
            errorBox(QStringLiteral("Ошибка связи!"));
    }
    tsTSShow();
}

}  // namespace tarmis
