// The archive's records as grid rows, from literal bytes: markers, the clock,
// the tenths conversions and the placement of every record of an image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archiverecords.h"
#include "gridtable.h"
#include "records.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Row = std::vector<std::string>;

// Stamp 31.12.09 12:30:59 (a Wednesday), every temperature kind, TVozd 2150,
// relay 1, marker 33 12 00 00.
const Bytes kData = {
    0x59, 0x30, 0x12, 0x03, 0x31, 0x12, 0x09,  // stamp
    0x48, 0xF4,                                // TDir   -3000
    0xD7, 0x00,                                // TRet   215
    0xFB, 0xFF,                                // Tp1    -5
    0x00, 0x00,                                // Tp2    0
    0x07, 0x00,                                // Tp     7
    0x38, 0xFF,                                // TOut   -200
    0x2C, 0x01,                                // TGraf  300
    0x20, 0x03,                                // TSet   800
    0xE8, 0x03,                                // TReq   1000
    0x66, 0x08,                                // TVozd  2150
    0x01,                                      // Rele
    0x33, 0x12, 0x00, 0x00,
};
const Row kDataRow = {"1",   "31.12.09", "12:30:59", "???,?", "21,5",  "-0,5", "0,0",
                      "0,7", "-20,0",    "30,0",     "80,0",  "100,0", "2150", "1"};

// Stamp 14.01.24 08:15:00, mode 7, three-position, K1 -3000, Point2 missing.
const Bytes kSettings = {
    0x00, 0x15, 0x08, 0x07, 0x14, 0x01, 0x24,  // stamp
    0x07,                                      // Mode
    0x01,                                      // RegType
    0x48, 0xF4,                                // K1        -3000
    0x0F, 0x00,                                // K2        15
    0xC8, 0x00,                                // Point1    200
    0x48, 0xF4,                                // Point2    -3000
    0xFE, 0xFF,                                // Kc        -2
    0x0A, 0x00,                                // CycleTime 10
    0x78, 0x00,                                // ConstTime 120
    0x10, 0x00,                                // Kp        16
    0x05, 0x00,                                // Ki        5
    0x00, 0x00,                                // Kd        0
    0x32, 0x00,                                // DeadTime  50
    0x51,
};
const Row kSettingsRow = {"2",     "14.01.24", "08:15:00", "7",   "1",  "-300,0", "1,5", "20,0",
                          "???,?", "-2",       "10",       "120", "16", "5",      "0",   "5,0"};

// Takes the record by value and overwrites bytes from offset `at`, so kData and kSettings are
// never changed. `at + with.size()` must not exceed the record's length.
Bytes patched(Bytes b, size_t at, const Bytes& with)
{
    std::copy(with.begin(), with.end(), b.begin() + ptrdiff_t(at));
    return b;
}

// Reads every column of one row, so a test compares a whole row at once, including cells that
// should stay empty.
Row rowOf(const korsel::GridTable& g, int row)
{
    Row r;
    for (int c = 0; c < g.colCount(); ++c)
        r.push_back(g.cell(c, row));
    return r;
}

// The row expected when a record's marker is refused: every one of `cols` cells is the same text,
// in practice the empty string.
Row filled(int cols, const std::string& text) { return Row(size_t(cols), text); }

// Decodes the 32 bytes into a record and shows it in a fresh 14-column, 5-row grid, so rows 1 and
// 2 both fit.
korsel::GridTable showData(const Bytes& bytes, int row)
{
    korsel::GridTable g(14, 5);
    zl::TArchiveRecord rec;
    zl::decode(bytes.data(), rec);
    korsel::ShowDataRecord(g, row, rec);
    return g;
}

// Same as showData, but for a settings record in a 16-column grid.
korsel::GridTable showSettings(const Bytes& bytes, int row)
{
    korsel::GridTable g(16, 5);
    zl::TArchiveSettings rec;
    zl::decode(bytes.data(), rec);
    korsel::ShowSettingsRecord(g, row, rec);
    return g;
}

TEST(TenthsToStr, OneDecimalWithACommaAndNoMissingMarker)
{
    const struct Case {
        int value;
        const char* text;
    } cases[] = {
        {215, "21,5"}, {-5, "-0,5"},      {0, "0,0"},          {7, "0,7"},    {-3000, "-300,0"},
        {-10, "-1,0"}, {32767, "3276,7"}, {-32768, "-3276,8"}, {100, "10,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(korsel::TenthsToStr(c.value), c.text);
    }
}

// Row 1 is checked whole; the second half writes the same record to row 4136 of a 4137-row grid.
TEST(ShowDataRecord, EveryFieldLandsInItsColumn)
{
    EXPECT_EQ(rowOf(showData(kData, 1), 1), kDataRow);
    // The row number is the row asked for, whatever the record.
    Row at4136 = kDataRow;
    // Only the row-number cell differs: it follows the row argument, not anything in the record.
    at4136[0] = "4136";
    korsel::GridTable g(14, 4137);
    zl::TArchiveRecord rec;
    zl::decode(kData.data(), rec);
    korsel::ShowDataRecord(g, 4136, rec);
    EXPECT_EQ(rowOf(g, 4136), at4136);
}

// The marker sits in bytes 28 to 31 and must match all four bytes in that order. Reversed order,
// one changed byte, erased FF bytes or zeros all leave the whole 14-column row empty.
TEST(ShowDataRecord, OnlyTheExactMarkerShowsTheRecord)
{
    const struct Case {
        const char* what;
        Bytes marker;
        bool shown;
    } cases[] = {
        {"33 12 00 00", {0x33, 0x12, 0x00, 0x00}, true},
        {"33 12 00 01", {0x33, 0x12, 0x00, 0x01}, false},
        {"FF FF FF FF (erased)", {0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"00 00 00 00", {0x00, 0x00, 0x00, 0x00}, false},
        {"00 00 12 33 (big-endian)", {0x00, 0x00, 0x12, 0x33}, false},
        {"33 13 00 00", {0x33, 0x13, 0x00, 0x00}, false},
        {"33 12 01 00", {0x33, 0x12, 0x01, 0x00}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Patches the marker into a copy of kData at byte 28 and compares the shown row against
        // either the full row or all blanks.
        const Row r = rowOf(showData(patched(kData, 28, c.marker), 1), 1);
        EXPECT_EQ(r, c.shown ? kDataRow : filled(14, ""));
    }
}

// Each case patches bytes at `at` and checks one cell. The stamp bytes are printed as hex digits
// without any BCD check, so FF shows as FF and 5A shows as 5A. TVozd bytes FB FF give -5 unscaled.
// Rele is shown unsigned from 0 to 255. TDir -2999 gives -299,9, so only exactly -3000 counts as
// missing.
TEST(ShowDataRecord, ClockAndValueCases)
{
    const struct Case {
        const char* what;
        size_t at;
        Bytes bytes;
        int col;
        const char* text;
    } cases[] = {
        {"a stamp byte FF shows FF", 4, {0xFF}, 1, "FF.12.09"},
        {"a seconds byte of no BCD", 0, {0x5A}, 2, "12:30:5A"},
        {"the weekday is not shown", 3, {0x07}, 1, "31.12.09"},
        {"TVozd unscaled and signed", 25, {0xFB, 0xFF}, 12, "-5"},
        {"TVozd -3000 is a number", 25, {0x48, 0xF4}, 12, "-3000"},
        {"Rele 255", 27, {0xFF}, 13, "255"},
        {"Rele 0", 27, {0x00}, 13, "0"},
        {"TReq missing", 23, {0x48, 0xF4}, 11, "???,?"},
        {"TDir -2999", 7, {0x49, 0xF4}, 3, "-299,9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(showData(patched(kData, c.at, c.bytes), 1).cell(c.col, 1), c.text);
    }
}

// Column counts and the row number follow the same rules as for data records, with the row number
// taken from the row argument.
TEST(ShowSettingsRecord, EveryFieldLandsInItsColumn)
{
    EXPECT_EQ(rowOf(showSettings(kSettings, 2), 2), kSettingsRow);
}

// Only byte 31 is the settings marker, and only 0x51 passes. Nearby values 0x50 and 0x71 are
// refused, as are 0x00 and 0xFF, and a refused record blanks all 16 cells.
TEST(ShowSettingsRecord, OnlyByte31Of0x51ShowsTheRecord)
{
    const struct Case {
        uint8_t marker;
        bool shown;
    } cases[] = {{0x51, true}, {0x50, false}, {0x00, false}, {0xFF, false}, {0x71, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.marker));
        const Row r = rowOf(showSettings(patched(kSettings, 31, {c.marker}), 2), 2);
        EXPECT_EQ(r, c.shown ? kSettingsRow : filled(16, ""));
    }
}

// K2 bytes FB FF give -5, which shows as -0,5. DeadTime's -3000 stays a number (-300,0), while
// Point1's -3000 is missing, so the missing rule is per field. Kd is unscaled, and 00 80 shows
// -32768.
TEST(ShowSettingsRecord, ModeIsTheNumberAndTenthsKeepMinus3000)
{
    const struct Case {
        const char* what;
        size_t at;
        Bytes bytes;
        int col;
        const char* text;
    } cases[] = {
        {"Mode 7 is the number, not its name", 7, {0x07}, 3, "7"},
        {"Mode 255", 7, {0xFF}, 3, "255"},
        {"RegType 0", 8, {0x00}, 4, "0"},
        {"K2 -5", 11, {0xFB, 0xFF}, 6, "-0,5"},
        {"DeadTime -3000", 29, {0x48, 0xF4}, 15, "-300,0"},
        {"Point1 -3000 is missing", 13, {0x48, 0xF4}, 7, "???,?"},
        {"Kd -32768", 27, {0x00, 0x80}, 14, "-32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(showSettings(patched(kSettings, c.at, c.bytes), 2).cell(c.col, 2), c.text);
    }
}

// A record without its marker clears the cells it would fill, so an erased slot shown over an
// earlier record leaves no stale text behind.
TEST(ShowRecords, AnEmptySlotBlanksARowThatHeldARecord)
{
    korsel::GridTable data(14, 3), settings(16, 5);
    zl::TArchiveRecord rec;
    zl::TArchiveSettings set;
    zl::decode(kData.data(), rec);
    zl::decode(kSettings.data(), set);
    korsel::ShowDataRecord(data, 1, rec);
    korsel::ShowSettingsRecord(settings, 2, set);
    ASSERT_EQ(data.cell(0, 1), "1");
    ASSERT_EQ(settings.cell(0, 2), "2");

    // 32 bytes of FF, as an erased slot: neither the data marker nor the settings marker matches.
    const Bytes erased(32, 0xFF);
    zl::decode(erased.data(), rec);
    zl::decode(erased.data(), set);
    korsel::ShowDataRecord(data, 1, rec);
    korsel::ShowSettingsRecord(settings, 2, set);
    EXPECT_EQ(rowOf(data, 1), filled(14, ""));
    EXPECT_EQ(rowOf(settings, 2), filled(16, ""));
}

// ------------------------------------------------------------- whole images

// An image of erased slots with a marked record wherever `put` says; each
// record's TVozd carries its memory offset / 32 so every row names its slot.
struct Image {
    // The whole memory starts erased, so every slot that is not written shows as an empty row.
    Bytes bytes = Bytes(zl::kArchiveSize, 0xFF);

    // TVozd, at bytes 25 and 26, takes the slot index offset/32 as a little-endian int16. Column
    // 12 then names the slot; for example 0x20F60 = 135008 gives 135008/32 = 4219.
    void data(uint32_t offset)
    {
        Bytes r = patched(kData, 25, {uint8_t(offset / 32), uint8_t(offset / 32 >> 8)});
        std::copy(r.begin(), r.end(), bytes.begin() + offset);
    }
    // Kd, at bytes 27 and 28, takes `kd` as its low byte, so column 14 of a settings row shows
    // which slot it came from.
    void settings(uint32_t offset, uint8_t kd)
    {
        Bytes r = patched(kSettings, 27, {kd, 0});
        std::copy(r.begin(), r.end(), bytes.begin() + offset);
    }
};

// The grids go to all() in this order: channel 1 data, channel 1 settings, channel 2 data, channel
// 2 settings. Row 0 of each grid holds the titles.
struct Grids {
    korsel::GridTable g1{14, 4220}, g2{16, 5}, g3{14, 4220}, g4{16, 5};
    korsel::ArchiveTables all() { return {&g1, &g2, &g3, &g4}; }
};

// With two channels, each half is 0x21000 = 135168 bytes = 4224 slots. Of these, 4220 are data
// rows (0 to 0x20F60) and 4 are settings slots starting at 4220*32 = 0x20F80. Channel 2's half
// starts at 0x21000, slot 4224.
TEST(DecodeArchive, TwoChannelsSplitTheMemoryInHalves)
{
    Image img;
    img.data(0x00000);          // channel 1, row 1
    img.data(0x20F60);          // channel 1, row 4220 (last data slot)
    img.settings(0x20F80, 11);  // channel 1, settings 1
    img.settings(0x20FE0, 14);  // channel 1, settings 4
    img.data(0x21000);          // channel 2, row 1
    img.data(0x41F60);          // channel 2, row 4220
    img.settings(0x41F80, 21);  // channel 2, settings 1
    img.settings(0x41FE0, 24);  // channel 2, settings 4
    Grids g;
    korsel::writeArchiveTitles(g.all());
    korsel::decodeArchive(img.bytes, 2, g.all());

    for (korsel::GridTable* t : {&g.g1, &g.g3}) {
        // 4221 rows: the title row plus 4220 data rows.
        EXPECT_EQ(t->rowCount(), 4221);
        EXPECT_EQ(t->cell(12, 0), "tвозд");
    }
    const struct Case {
        const char* what;
        korsel::GridTable& grid;
        int row;
        int col;
        const char* text;
    } cases[] = {
        {"channel 1 row 1", g.g1, 1, 12, "0"},
        {"channel 1 row 4220", g.g1, 4220, 12, "4219"},
        {"channel 1 row 4220's number", g.g1, 4220, 0, "4220"},
        {"channel 1 row 2 is empty", g.g1, 2, 0, ""},
        {"channel 1 settings 1", g.g2, 1, 14, "11"},
        {"channel 1 settings 2 is empty", g.g2, 2, 0, ""},
        {"channel 1 settings 4", g.g2, 4, 14, "14"},
        {"channel 2 row 1 from 0x21000", g.g3, 1, 12, "4224"},
        {"channel 2 row 4220", g.g3, 4220, 12, "8443"},
        {"channel 2 settings 1 from 0x41F80", g.g4, 1, 14, "21"},
        {"channel 2 settings 4", g.g4, 4, 14, "24"},
        {"channel 2 settings row number", g.g4, 4, 0, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.grid.cell(c.col, c.row), c.text);
    }
}

// Grids never titled or sized (a fresh table) take their rows as well.
TEST(DecodeArchive, GridsOfAnySizeGetTheirRows)
{
    Image img;
    img.settings(0x41F80, 21);
    std::array<korsel::GridTable, 4> fresh;
    korsel::decodeArchive(img.bytes, 1, {&fresh[0], &fresh[1], &fresh[2], &fresh[3]});
    // 8448 slots of the whole memory minus 4 settings slots gives 8444 data rows, plus the title
    // row.
    EXPECT_EQ(fresh[0].rowCount(), 8445);
    EXPECT_EQ(fresh[1].rowCount(), 5);
    EXPECT_EQ(fresh[1].colCount(), 16);
    EXPECT_EQ(fresh[1].cell(14, 1), "21");
    EXPECT_EQ(fresh[2].rowCount(), 0) << "a channel the controller lacks is left alone";
}

// One channel reads all 8448 slots as one list. Slot 4224 at 0x21000 lands in row 4225, and the
// settings start at 8444*32 = 0x41F80. Channel 2's grids keep their earlier rows and text.
TEST(DecodeArchive, OneChannelTakesTheWholeMemoryAndLeavesChannel2Alone)
{
    Image img;
    img.data(0x21000);          // row 4225 of the one channel
    img.data(0x41F60);          // row 8444
    img.settings(0x41F80, 31);  // settings 1
    Grids g;
    korsel::writeArchiveTitles(g.all());
    // An earlier cell in channel 2's grid, which must survive a one-channel decode unchanged.
    g.g3.setCell(5, 7, "earlier");
    const korsel::GridTable before3 = g.g3, before4 = g.g4;

    korsel::decodeArchive(img.bytes, 1, g.all());
    EXPECT_EQ(g.g1.rowCount(), 8445);
    EXPECT_EQ(g.g2.rowCount(), 5);
    EXPECT_EQ(g.g1.cell(12, 4225), "4224");
    EXPECT_EQ(g.g1.cell(12, 8444), "8443");
    EXPECT_EQ(g.g1.cell(0, 8444), "8444");
    EXPECT_EQ(g.g2.cell(14, 1), "31");
    EXPECT_EQ(g.g1.cell(0, 0), "№");
    for (int c = 0; c < 14; ++c)
        EXPECT_EQ(g.g3.cell(c, 7), before3.cell(c, 7));
    EXPECT_EQ(g.g3.rowCount(), before3.rowCount());
    EXPECT_EQ(g.g4.rowCount(), before4.rowCount());
    EXPECT_EQ(g.g3.cell(5, 7), "earlier");
    EXPECT_EQ(g.g4.cell(1, 1), "");
}

// An image one byte short throws std::invalid_argument before any grid is resized: g1 keeps its
// 4220 rows.
TEST(DecodeArchive, RefusesAnImageOfAnotherSize)
{
    Grids g;
    const Bytes shorter(zl::kArchiveSize - 1, 0xFF);
    EXPECT_THROW(korsel::decodeArchive(shorter, 1, g.all()), std::invalid_argument);
    EXPECT_EQ(g.g1.rowCount(), 4220);
}

}  // namespace
