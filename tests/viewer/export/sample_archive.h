#pragma once
// Archives for the export tests and benchmarks: the grid titles, a small
// archive with every kind of row (its text files are the golden files) and
// full-size archives made by a generator.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "exportsource.h"
#include "gridtable.h"

namespace sample {

using Row = std::vector<std::string>;

inline const Row kSettingsTitles = {"№",      "Дата",     "Время",    "Режим",   "Тип рег.", "Кнак.1",
                                    "Кнак.2", "Тнач.от.", "Тизл.от.", "Ккорр.",  "tц.",      "tпост.",
                                    "Кп",     "Ки",       "Кд",       "Защ.инт."};
inline const Row kDataTitles = {"№",  "Дата",  "Время", "Тпод", "Тобр",  "Тп1",   "Тп2",
                                "Тп", "Тнар.", "Тграф", "Туст", "Ттреб", "tвозд", "Реле"};

// Full archives: 8444 records for one channel, 4220 per channel for two;
// 4219 empty rows below the titles before any read.
inline constexpr int kRecordsOneChannel = 8444;
inline constexpr int kRecordsTwoChannels = 4220;
inline constexpr int kRowsBeforeRead = 4220;

inline korsel::GridTable table(const std::vector<Row>& rows, int cols)
{
    korsel::GridTable t(cols, int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < int(rows[size_t(r)].size()); ++c)
            t.setCell(c, r, rows[size_t(r)][size_t(c)]);
    return t;
}

// An archive and the source that reads it; the source points into the grids.
struct Archive {
    korsel::GridTable data1, settings1, data2, settings2;
    korsel::ExportSource source;

    Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    void link() { source.grids = {&data1, &settings1, &data2, &settings2}; }
};

// The archive of the golden files: a settings slot and data slots with a
// wrong marker (empty rows), a slot never filled, a character the code page
// lacks.
inline std::unique_ptr<Archive> small(int channelCount)
{
    const Row e16(16), e14(14);
    auto a = std::make_unique<Archive>();
    a->settings1 = table({kSettingsTitles,
                          {"1", "01.12.09", "08:00:00", "2", "0", "21,5", "-0,5", "10,0", "-30,0", "5", "60",
                           "120", "10", "3", "1", "0,7"},
                          e16,
                          {"3", "15.12.09", "12:30:59", "7", "1", "-300,0", "0,0", "???,?", "8,5", "-2", "30",
                           "90", "12", "4", "0", "2,0"},
                          {"4", "31.12.09", "23:59:59", "0", "0", "1,0", "1,0", "20,0", "-20,0", "0", "10",
                           "10", "1", "1", "1", "0,1"}},
                         16);
    a->data1 = table({kDataTitles,
                      {"1", "31.12.09", "12:30:59", "65,3", "45,1", "???,?", "20,0", "21,5", "-5,5", "60,0",
                       "65,0", "64,0", "2150", "1"},
                      {"2", "31.12.09", "12:40:59", "65,2", "45,0", "???,?", "20,1", "21,4", "-5,6", "60,0",
                       "65,0", "64,0", "-12", "0"},
                      e14,
                      {"4", "FF.12.09", "12:50:59", "64,9", "44,9", "???,?", "20,1", "21,4", "-5,6", "60,0",
                       "65,0", "64,0", "0", "255"},
                      e14},
                     14);
    a->settings2 = table({kSettingsTitles,
                          {"1", "02.01.10", "00:00:01", "1", "1", "2,0", "3,0", "12,0", "-25,0", "1", "20",
                           "40", "5", "2", "1", "1,5"},
                          e16,
                          e16,
                          e16},
                         16);
    a->data2 = table({kDataTitles,
                      e14,
                      {"2", "02.01.10", "00:10:00", "70,0", "50,0", "30,0", "???,?", "19,9", "-1,0", "55,5",
                       "70,0", "69,5", "7", "1"},
                      {"3", "02.01.10", "00:20:00", "70,1", "50,1", "30,1", "???,?", "19,8", "-1,1", "55,6",
                       "70,0", "69,6", "8", "0"}},
                     14);
    a->source.identity = "Тавс ЗL-41-2К вер. 3.1";
    a->source.serial = 1234;
    a->source.comment = "Котельная №2 ✓";
    a->source.channelCount = channelCount;
    a->link();
    return a;
}

// The grids as the window makes them, before any read.
inline std::unique_ptr<Archive> beforeRead(int channelCount)
{
    auto a = std::make_unique<Archive>();
    a->settings1 = table({kSettingsTitles}, 16);
    a->settings1.resize(16, 5);
    a->settings2 = a->settings1;
    a->data1 = table({kDataTitles}, 14);
    a->data1.resize(14, kRowsBeforeRead);
    a->data2 = a->data1;
    a->source.serial = 1;
    a->source.channelCount = channelCount;
    a->link();
    return a;
}

// Decoded-looking rows; every 997th slot empty (a wrong marker).
inline korsel::GridTable dataGrid(int records, int salt)
{
    korsel::GridTable t(14, records + 1);
    for (int c = 0; c < 14; ++c)
        t.setCell(c, 0, kDataTitles[size_t(c)]);
    char buf[32];
    for (int r = 1; r <= records; ++r) {
        if (r % 997 == 0)
            continue;
        const int m = (r + salt) % 60;
        t.setCell(0, r, std::to_string(r));
        std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", 1 + r / 288 % 28, 1 + r / 8064 % 12, 9);
        t.setCell(1, r, buf);
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", r / 12 % 24, r % 12 * 5, m);
        t.setCell(2, r, buf);
        for (int c = 3; c <= 11; ++c) {
            const int tenths = (r * 7 + c * 31 + salt) % 1200 - 300;
            if (c == 5 && r % 5 == 0) {
                t.setCell(c, r, "???,?");
                continue;
            }
            std::snprintf(buf, sizeof buf, "%s%d,%d", tenths < 0 ? "-" : "", std::abs(tenths) / 10,
                          std::abs(tenths) % 10);
            t.setCell(c, r, buf);
        }
        t.setCell(12, r, std::to_string(r % 300 - 20));
        t.setCell(13, r, std::to_string(r % 2));
    }
    return t;
}

inline korsel::GridTable settingsGrid(int salt)
{
    std::vector<Row> rows{kSettingsTitles};
    for (int j = 1; j <= 4; ++j) {
        if (j == 2) {
            rows.push_back(Row(16));  // a wrong marker
            continue;
        }
        rows.push_back({std::to_string(j), "0" + std::to_string(j) + ".12.09", "08:00:00",
                        std::to_string(j + salt), "0", "21,5", "-0,5", "10,0", "-30,0", "5", "60", "120",
                        "10", "3", "1", "0,7"});
    }
    return table(rows, 16);
}

// A full archive of a one- or two-channel controller, read.
inline std::unique_ptr<Archive> full(int channelCount)
{
    auto a = std::make_unique<Archive>();
    const int records = channelCount == 2 ? kRecordsTwoChannels : kRecordsOneChannel;
    a->data1 = dataGrid(records, 1);
    a->settings1 = settingsGrid(1);
    if (channelCount == 2) {
        a->data2 = dataGrid(records, 2);
        a->settings2 = settingsGrid(2);
    } else {
        a->data2 = table({kDataTitles}, 14);
        a->data2.resize(14, kRowsBeforeRead);
        a->settings2 = table({kSettingsTitles}, 16);
        a->settings2.resize(16, 5);
    }
    a->source.identity = channelCount == 2 ? "Тавс ЗL-41-2К вер. 3.1" : "Тавс ЗL-41 вер. 3.1";
    a->source.serial = 4321;
    a->source.comment = "ул. Ленина, 5";
    a->source.channelCount = channelCount;
    a->link();
    return a;
}

}  // namespace sample
