// The pure parts of the live table, as tables.
#include <QPainter>
#include <gtest/gtest.h>

#include "livetable.h"
#include "qt_helpers.h"

namespace {

using tarmis::livetable::alarmRotate;

// The alarm cell's text and the cursor after each tick, from a given cursor
// and cell text.
using Tick = std::pair<QString, int>;
std::vector<Tick> rotation(uint8_t bits, int8_t cursor, QString cell, size_t ticks)
{
    std::vector<Tick> out;
    for (size_t i = 0; i < ticks; ++i) {
        const auto step = alarmRotate(bits, cursor);
        cursor = step.cursor;
        cell = tarmis::livetable::alarmCellText(step, cell);
        out.emplace_back(cell, cursor);
    }
    return out;
}

// The scan runs from one past the cursor up to bit 7 and does not wrap; when
// it finds nothing the cell keeps its text and the cursor goes to 7.
TEST(AlarmRotation, ScansUpToTheTopBitThenWaitsOneTickBeforeStartingAgainAtBitZero)
{
    const QString dir = "НЕТ Тпод.", dirFrozen = "ЗАМ. Тпод.", ret = "НЕТ Тобр.", retFrozen = "ЗАМ. Тобр.",
                  p = "НЕТ Тп.", pFrozen = "ЗАМ. Тп.", out = "НЕТ Тнар.", vk = "Обрыв ВК", norma = "Норма";
    const struct Case {
        const char* name;
        uint8_t bits;
        int8_t cursor;
        QString cell;  // the cell's text before the first tick
        std::vector<Tick> expected;
    } cases[] = {
        {"no alarm", 0x00, 3, "", {{norma, 3}, {norma, 3}}},
        {"bit 0 from program start: the first scan finds nothing above it",
         0x01,
         0,
         "",
         {{"", 7}, {dir, 0}, {dir, 7}, {dir, 0}}},
        {"bit 0 after a spell without alarm", 0x01, 0, norma, {{norma, 7}, {dir, 0}, {dir, 7}}},
        {"bits 0 and 3: the higher one stays a tick more",
         0x09,
         0,
         "",
         {{retFrozen, 3}, {retFrozen, 7}, {dir, 0}, {retFrozen, 3}, {retFrozen, 7}, {dir, 0}}},
        {"bits 0 and 3 past the cursor keep another alarm's text",
         0x09,
         5,
         p,
         {{p, 7}, {dir, 0}, {retFrozen, 3}}},
        {"bit 7 alone", 0x80, 0, "", {{vk, 7}, {vk, 7}, {vk, 7}}},
        {"bits 0 and 7 alternate", 0x81, 0, "", {{vk, 7}, {dir, 0}, {vk, 7}}},
        {"every bit from program start",
         0xFF,
         0,
         "",
         {{dirFrozen, 1},
          {ret, 2},
          {retFrozen, 3},
          {p, 4},
          {pFrozen, 5},
          {out, 6},
          {vk, 7},
          {dir, 0},
          {dirFrozen, 1}}},
        {"every bit from the top", 0xFF, 7, norma, {{dir, 0}, {dirFrozen, 1}}},
        {"a cursor below 0 scans from bit 0",
         0x06,
         -5,
         "",
         {{dirFrozen, 1}, {ret, 2}, {ret, 7}, {dirFrozen, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rotation(c.bits, c.cursor, c.cell, c.expected.size()), c.expected);
    }
}

TEST(LiveTableText, HundredthsWithTwoDecimals)
{
    const struct {
        int value;
        const char* comma;
    } cases[] = {{1234, "12,34"}, {-5, "-0,05"},     {0, "0,00"},         {-3000, "-30,00"},
                 {100, "1,00"},   {32767, "327,67"}, {-32768, "-327,68"}, {7, "0,07"}};
    for (const auto& c : cases) {
        EXPECT_EQ(tarmis::livetable::hundredthsText(c.value, ","), QString(c.comma)) << c.value;
        EXPECT_EQ(tarmis::livetable::hundredthsText(c.value, "."), QString(c.comma).replace(',', '.'));
    }
}

TEST(ValvePictures, SideBySideFromTheLeftTwelvePixelsApart)
{
    const QRect cell(100, 40, 45, 20);
    using P = std::vector<std::pair<int, int>>;  // picture, x
    const struct {
        uint8_t bits;
        P expected;
    } cases[] = {
        {0x00, {}},
        {0xE1, {}},  // bits without a picture
        {0x02, {{0, 104}}},
        {0x04, {{1, 104}}},
        {0x12, {{0, 104}, {3, 116}}},
        {0x14, {{1, 104}, {3, 116}}},
        {0x1E, {{0, 104}, {1, 116}, {2, 128}, {3, 140}}},
    };
    for (const auto& c : cases) {
        P got;
        for (const auto& p : tarmis::livetable::valvePictures(cell, c.bits)) {
            EXPECT_EQ(p.at.y(), 42);
            got.emplace_back(p.index, p.at.x());
        }
        EXPECT_EQ(got, c.expected) << "bits " << int(c.bits);
    }
}

TEST(ValvePictures, FourArrowsBlackWithLightOutlineOnTransparent)
{
    tarmis::livetable::ImageList list;
    ASSERT_EQ(list.count(), 4);
    auto black = [&](int i, int x, int y) { return list.image(i).pixel(x, y) == qRgb(0, 0, 0); };
    auto clear = [&](int i, int x, int y) { return qAlpha(list.image(i).pixel(x, y)) == 0; };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.image(i).size(), QSize(16, 16));
        EXPECT_TRUE(clear(i, 0, 0) && clear(i, 15, 15) && clear(i, 0, 8)) << i;
        EXPECT_TRUE(black(i, 7, 8)) << i;  // the shaft
    }
    // Up: the point at the top, shaft down to the bottom; down is its mirror.
    EXPECT_TRUE(black(0, 7, 3) && clear(0, 3, 3) && black(0, 4, 6));
    EXPECT_TRUE(black(1, 7, 12) && clear(1, 3, 12) && black(1, 4, 9));
    // The bars: across the top for "up", across the bottom for "down".
    EXPECT_TRUE(black(2, 4, 2) && black(2, 11, 2) && clear(2, 4, 4));
    EXPECT_TRUE(black(3, 4, 13) && black(3, 11, 13) && clear(3, 4, 11));
    // The outline is light grey.
    EXPECT_EQ(list.image(0).pixel(7, 14), qRgb(192, 192, 192));
}

}  // namespace
