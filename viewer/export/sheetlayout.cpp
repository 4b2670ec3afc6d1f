#include "sheetlayout.h"

namespace korsel {

namespace {

constexpr int kFirstTableRow = 3;  // sheet row 4

void addTable(SheetLayout& sheet, const GridTable& grid, int firstRow)
{
    for (int r = 0; r < grid.rowCount(); ++r) {
        for (int c = 0; c < grid.colCount(); ++c)
            sheet.cells.push_back({firstRow + r, c, grid.cell(c, r), sheet.tableRows});
        ++sheet.tableRows;
    }
}

SheetLayout channelSheet(const ExportSource& source, int channel)
{
    SheetLayout sheet;
    sheet.channel = channel;
    sheet.name = kSheetNames[size_t(channel - 1)];
    auto head = std::make_unique<std::array<std::string, 3>>();
    (*head)[0] = source.identity + " - " + sheet.name;
    (*head)[1] = source.serialLine();
    (*head)[2] = source.commentLine();
    for (int i = 0; i < 3; ++i)
        sheet.cells.push_back({i, 0, (*head)[size_t(i)], -1});
    sheet.head = std::move(head);

    const GridTable& settings = source.settingsGrid(channel);
    const GridTable& data = source.dataGrid(channel);
    sheet.cells.reserve(sheet.cells.size() + size_t(settings.rowCount()) * size_t(settings.colCount()) +
                        size_t(data.rowCount()) * size_t(data.colCount()));
    addTable(sheet, settings, kFirstTableRow);
    // One empty row between the tables.
    addTable(sheet, data, kFirstTableRow + settings.rowCount() + 1);
    return sheet;
}

}  // namespace

std::vector<SheetLayout> sheetLayouts(const ExportSource& source)
{
    std::vector<SheetLayout> sheets;
    sheets.push_back(channelSheet(source, 1));
    if (source.hasChannel2())
        sheets.push_back(channelSheet(source, 2));
    return sheets;
}

int progressMaximum(const std::vector<SheetLayout>& sheets)
{
    int total = 0;
    for (const auto& s : sheets)
        total += s.tableRows;
    return total;
}

}  // namespace korsel
