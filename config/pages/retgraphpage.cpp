#include "retgraphpage.h"

#include "link.h"
#include "stringgrid.h"

namespace tarmis {

namespace {
// Row r shows point 51 - r: the warmest outside temperature on top.
size_t pointOfRow(int row) { return zl::TRetGraf::kPoints - size_t(row); }
}  // namespace

RetGraphPage::RetGraphPage(PageContext& ctx, QWidget* parent) : RecordPage(ctx, "tsRetGraph", parent)
{
    sgRet = new zl::StringGrid(2, kRows, this);
    sgRet->setObjectName("sgRet");
    sgRet->setColWidth(0, 48);
    sgRet->setColWidth(1, 56);
    for (int r = 0; r < kRows; ++r)
        sgRet->setRowHeight(r, kRowHeight);
    sgRet->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgRet->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Eleven whole rows in sight, the rest under the scroll bar.
    sgRet->setGeometry(16, 8, 130, 11 * kRowHeight + 2 * sgRet->frameWidth());
    fields::makeEditable(sgRet);
    writeTitles();
}

void RetGraphPage::writeTitles()
{
    sgRet->setCell(0, 0, QStringLiteral("Тнар."));
    sgRet->setCell(1, 0, QStringLiteral("Тобр."));
    for (int r = 1; r < kRows; ++r)
        sgRet->setCell(0, r, QString::number(zl::TRetGraf::outsideTemp(pointOfRow(r))));
}

void RetGraphPage::fill(const zl::TRetGraf& r)
{
    for (int row = 1; row < kRows; ++row)
        sgRet->setCell(1, row, fields::tenthsText(r.Points[pointOfRow(row)]));
}

bool RetGraphPage::collect(zl::TRetGraf& r)
{
    for (int row = 1; row < kRows; ++row)
        if (!takeCell(sgRet, 1, row, fields::tenthsOf(sgRet->cell(1, row)), r.Points[pointOfRow(row)]))
            return false;
    return true;
}

void RetGraphPage::tsRetGraphShow()
{
    writeTitles();
    if (!connected())
        return;
    const uint8_t ch = channel();
    zl::TRetGraf graf;
    const bool ok = ctx_.link.ZL_Rd_Graf(graf, ch);
    read_.read(ch, ok);
    if (!ok)
        return readError("ZL_Rd_Graf");
    fill(graf);
}

}  // namespace tarmis
