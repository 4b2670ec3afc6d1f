// The pure parts of the live table, as tables.
#include <QPainter>
#include <gtest/gtest.h>

#include "livetable.h"

namespace {

using tarmis::livetable::alarmRotate;

// Cell texts over successive ticks from a given cursor.
std::vector<QString> rotation(uint8_t bits, int8_t cursor, int ticks)
{
    std::vector<QString> out;
    for (int i = 0; i < ticks; ++i) {
        const auto step = alarmRotate(bits, cursor);
        cursor = step.cursor;
        out.push_back(tarmis::livetable::alarmCellText(step));
    }
    return out;
}

TEST(AlarmRotation, ShowsEverySetBitInTurnAndNeverNormaDuringAnAlarm)
{
    const QString dir = "НЕТ Тпод.", ret = "ЗАМ. Тобр.", vk = "Обрыв ВК", norma = "Норма";
    const struct {
        uint8_t bits;
        int8_t cursor;
        std::vector<QString> expected;
    } cases[] = {
        {0x09, 0, {ret, dir, ret, dir, ret}},
        {0x81, 0, {vk, dir, vk, dir}},
        {0x01, 0, {dir, dir, dir}},
        {0x80, 7, {vk, vk}},
        {0x00, 3, {norma, norma}},
        {0x06, -5, {"ЗАМ. Тпод.", "НЕТ Тобр.", "ЗАМ. Тпод."}},  // a cursor out of range restarts at 0
        {0xFF, 7, {dir, "ЗАМ. Тпод.", "НЕТ Тобр.", ret, "НЕТ Тп.", "ЗАМ. Тп.", "НЕТ Тнар.", vk, dir}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rotation(c.bits, c.cursor, int(c.expected.size())), c.expected)
            << "bits " << int(c.bits) << " cursor " << int(c.cursor);

    // The cursor survives a spell without alarm.
    EXPECT_EQ(alarmRotate(0, 3).cursor, 3);
    EXPECT_FALSE(alarmRotate(0, 3).alarm);
    EXPECT_EQ(alarmRotate(0x10, 3).cursor, 4);
}

TEST(LiveTableText, HundredthsWithTwoDecimals)
{
    const struct {
        int value;
        const char* comma;
    } cases[] = {{1234, "12,34"},  {-5, "-0,05"},       {0, "0,00"},          {-3000, "-30,00"},
                 {100, "1,00"},    {32767, "327,67"},   {-32768, "-327,68"}, {7, "0,07"}};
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
