#include "archiverecords.h"

#include <algorithm>
#include <stdexcept>

#include "codecs.h"
#include "titles.h"

namespace korsel {

namespace {

constexpr int kDataCols = int(DataTitles.size());
constexpr int kSettingsCols = int(SettingsTitles.size());

void clearRow(GridTable& grid, int row, int cols)
{
    for (int c = 0; c < cols; ++c)
        grid.setCell(c, row, std::string());
}

// Number, date and time: the first three cells of either record.
void showHead(GridTable& grid, int row, const zl::TClock& stamp)
{
    grid.setCell(0, row, std::to_string(row));
    grid.setCell(1, row, zl::ClockDateText(stamp));
    grid.setCell(2, row, zl::ClockTimeText(stamp));
}

}  // namespace

std::string TenthsToStr(int value)
{
    // Integer digits give what "%3.1f" of value x 0.1 gives, for every int16.
    const int64_t v = value;
    const int64_t a = v < 0 ? -v : v;
    std::string s = v < 0 ? "-" : "";
    s += std::to_string(a / 10);
    s += ',';
    s += char('0' + a % 10);
    return s;
}

void ShowDataRecord(GridTable& grid, int row, const zl::TArchiveRecord& rec)
{
    if (rec.Marker != zl::TArchiveRecord::kMarker) {
        clearRow(grid, row, kDataCols);
        return;
    }
    showHead(grid, row, rec.Stamp);
    const int16_t temps[] = {rec.TDir, rec.TRet,  rec.Tp1,  rec.Tp2, rec.Tp,
                             rec.TOut, rec.TGraf, rec.TSet, rec.TReq};
    int c = 3;
    for (int16_t t : temps)
        grid.setCell(c++, row, zl::TempToStr(t));
    grid.setCell(12, row, std::to_string(rec.TVozd));
    grid.setCell(13, row, std::to_string(unsigned(rec.Rele)));
}

void ShowSettingsRecord(GridTable& grid, int row, const zl::TArchiveSettings& rec)
{
    if (rec.Marker != zl::TArchiveSettings::kMarker) {
        clearRow(grid, row, kSettingsCols);
        return;
    }
    showHead(grid, row, rec.Stamp);
    grid.setCell(3, row, std::to_string(unsigned(rec.Mode)));
    grid.setCell(4, row, std::to_string(unsigned(rec.RegType)));
    grid.setCell(5, row, TenthsToStr(rec.K1));
    grid.setCell(6, row, TenthsToStr(rec.K2));
    grid.setCell(7, row, zl::TempToStr(rec.Point1));
    grid.setCell(8, row, zl::TempToStr(rec.Point2));
    const int16_t plain[] = {rec.Kc, rec.CycleTime, rec.ConstTime, rec.Kp, rec.Ki, rec.Kd};
    int c = 9;
    for (int16_t v : plain)
        grid.setCell(c++, row, std::to_string(v));
    grid.setCell(15, row, TenthsToStr(rec.DeadTime));
}

void writeArchiveTitles(const ArchiveTables& grids)
{
    for (size_t g = 0; g < grids.size(); ++g) {
        if (!grids[g])
            continue;
        const bool data = g % 2 == 0;
        const int n = data ? kDataCols : kSettingsCols;
        for (int c = 0; c < n && c < grids[g]->colCount(); ++c)
            grids[g]->setCell(c, 0, data ? DataTitles[size_t(c)] : SettingsTitles[size_t(c)]);
    }
}

void decodeArchive(std::span<const uint8_t> image, int channelCount, const ArchiveTables& grids)
{
    if (image.size() != zl::kArchiveSize)
        throw std::invalid_argument("archive image of the wrong size");
    const uint32_t records = zl::archiveRecordCount(channelCount);
    for (int k = 0; k < channelCount && records > 0; ++k) {
        GridTable* data = grids[size_t(2 * k)];
        GridTable* settings = grids[size_t(2 * k + 1)];
        if (data) {
            data->resize(kDataCols, int(records) + 1);
            zl::TArchiveRecord rec;
            for (uint32_t i = 0; i < records; ++i) {
                zl::decode(image.data() + zl::archiveRecordOffset(k, channelCount, i), rec);
                ShowDataRecord(*data, int(i) + 1, rec);
            }
        }
        if (settings) {
            // Its title row and four record rows, whatever it held before.
            const int rows = std::max(settings->rowCount(), 1 + int(zl::kArchiveSettingsCount));
            settings->resize(std::max(settings->colCount(), kSettingsCols), rows);
            zl::TArchiveSettings rec;
            for (uint32_t j = 0; j < zl::kArchiveSettingsCount; ++j) {
                zl::decode(image.data() + zl::archiveSettingsOffset(k, channelCount, j), rec);
                ShowSettingsRecord(*settings, int(j) + 1, rec);
            }
        }
    }
}

}  // namespace korsel
