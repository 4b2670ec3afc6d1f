#include "holidayspage.h"

#include <QHeaderView>
#include <QPushButton>

#include "fields.h"
#include "link.h"
#include "stringgrid.h"

namespace tarmis {

namespace {
constexpr int kRowHeight = 18;
}

HolidaysPage::HolidaysPage(PageContext& ctx, QWidget* parent) : Page(ctx, "tsHolidays", parent)
{
    sgHoll = new zl::StringGrid(3, 1 + int(zl::kHolidayCount), this);
    sgHoll->setObjectName("sgHoll");
    sgHoll->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Sixteen rows do not fit the page: the grid scrolls, as it always did.
    sgHoll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgHoll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sgHoll->setGeometry(16, 16, 149, 16 * kRowHeight + 2 * sgHoll->frameWidth());
    fields::makeEditable(sgHoll);
    layoutGrid();

    btWriteHolidays = new QPushButton(QStringLiteral("Применить"), this);
    btWriteHolidays->setObjectName("btWriteHolidays");
    btWriteHolidays->setGeometry(sgHoll->x() + sgHoll->width() + 20, 16, 75, 25);
    on(btWriteHolidays, &QPushButton::clicked, &HolidaysPage::btWriteHolidaysClick);
}

void HolidaysPage::layoutGrid()
{
    fields::setColumns(*sgHoll, {{18, "№"}, {54, "Число"}, {54, "Месяц"}});
    for (int r = 1; r <= int(zl::kHolidayCount); ++r)
        sgHoll->setCell(0, r, QString::number(r));
}

void HolidaysPage::tsHolidaysShow()
{
    layoutGrid();
    if (!connected())
        return;
    zl::THolidays days;
    if (!ctx_.link.ZL_Holidays_Rd(days)) {
        linkError("ZL_Holidays_Rd");
        return;
    }
    for (int r = 1; r <= int(zl::kHolidayCount); ++r) {
        sgHoll->setCell(1, r, QString::number(days[size_t(r - 1)].Day));
        sgHoll->setCell(2, r, QString::number(days[size_t(r - 1)].Month));
    }
}

void HolidaysPage::btWriteHolidaysClick()
{
    if (!connected())
        return;
    zl::THolidays days;
    for (int r = 1; r <= int(zl::kHolidayCount); ++r) {
        // Day 0 or month 0 marks an unused entry.
        const struct {
            int col;
            int max;
            int8_t& field;
        } cells[] = {{1, 31, days[size_t(r - 1)].Day}, {2, 12, days[size_t(r - 1)].Month}};
        for (const auto& c : cells) {
            const auto v = fields::toInt(sgHoll->cell(c.col, r));
            if (!v || *v < 0 || *v > c.max) {
                sgHoll->setCurrentCell(r, c.col);
                badEntry(sgHoll, QStringLiteral("Проверьте данные в таблице!"));
                return;
            }
            c.field = int8_t(*v);
        }
    }
    if (!ctx_.link.ZL_Holidays_Wr(days)) {
        linkError("ZL_Holidays_Wr");
        return;
    }
    tsHolidaysShow();
}

}  // namespace tarmis
