// The entry fields the pages share: masks translated into Qt's language and
// read position by position, and the conversions with the texts they report.
#include <QComboBox>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "fields.h"
#include "qt_helpers.h"

namespace {

using tarmis::MaskEdit;
namespace fields = tarmis::fields;

TEST(Fields, EditMasksTranslateIntoQtMasks)
{
    const struct {
        const char* edit;
        const char* qt;
    } cases[] = {
        {"!9,9;1;_", "0,0;_"},
        {"!#,0;1;_", "#,9;_"},
        {"!9,0;1; ", "0,9; "},
        {"!#99,0;1; ", "###,9; "},
        {"!99/99/00;1;_", "00.00.99;_"},
        {"!90:00;1;_", "09:99;_"},
        {"0000;1;_", "9999;_"},
        {"LlAaCc", "AaNnXx;_"},
        {"\\9\\0;0;*", "\\9\\0;*"},
        {">L<>l", ">A!a;_"},
        {"#99", "#00;_"},
        {"!9#9", "0#0;_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        EXPECT_EQ(MaskEdit::qtMask(c.edit), QString::fromUtf8(c.qt));
    }
}

TEST(Fields, TypedMaskedTextReadsWithItsPositionsAndConverts)
{
    // `text`: the field as read, runs right-aligned; `tenths` absent: refused.
    const struct {
        const char* mask;
        const char* keys;
        const char* text;
        std::optional<int16_t> tenths;
    } cases[] = {
        {"!#99,0;1; ", "5,5", "  5,5", 55},
        {"!#99,0;1; ", "-12,5", "-12,5", -125},
        {"!#99,0;1; ", "999,9", "999,9", 9999},
        {"!#99,0;1; ", "-5,0", " -5,0", -50},
        {"!#99,0;1; ", "5-5,5", " 55,5", 555},  // a sign after a digit does not go in
        {"!#99,0;1; ", " -5,5", " -5,5", -55},
        {"!#99,0;1; ", "21,", " 21, ", std::nullopt},  // its one required digit missing
        {"!#99,0;1; ", "", "   , ", std::nullopt},
        {"!#99,0;1; ", "2a1,5", " 21,5", 215},  // a letter does not go in
        {"!9,9;1;_", "2,5", "2,5", 25},
        {"!9,9;1;_", ",5", " ,5", 5},
        {"!9,9;1;_", "", " , ", std::nullopt},
        {"!9,9;1;_", "-1", "1, ", 10},  // no sign in a digit place
        {"!#,0;1;_", "-,5", "-,5", -5},
        {"!#,0;1;_", "3,2", "3,2", 32},
        {"!9,0;1; ", "1,5", "1,5", 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " <- \"" + c.keys + "\"");
        MaskEdit e(c.mask);
        e.setCursorPosition(0);
        typeKeys(&e, QString::fromUtf8(c.keys));
        EXPECT_EQ(e.maskedText(), QString::fromUtf8(c.text));
        const auto got = fields::tenthsOf(&e);
        EXPECT_EQ(got.value, c.tenths);
        if (!c.tenths) {
            EXPECT_EQ(got.error, QString("'%1' не является вещественным числом").arg(c.text));
        }
    }
}

TEST(Fields, TenthsPutIntoAMaskReadBackUnchangedWhereTheyFit)
{
    const struct {
        const char* mask;
        int16_t tenths;
        const char* shown;  // what the field shows
    } cases[] = {
        {"!#99,0;1; ", 215, " 21,5"},  {"!#99,0;1; ", -50, " -5,0"}, {"!#99,0;1; ", -999, "-99,9"},
        {"!#99,0;1; ", 9999, "999,9"}, {"!#99,0;1; ", 0, "  0,0"},   {"!#99,0;1; ", -5, " -0,5"},
        {"!#99,0;1; ", -99, " -9,9"},  {"!9,9;1;_", 25, "2,5"},      {"!9,9;1;_", 0, "0,0"},
        {"!#,0;1;_", -5, "-,5"},       {"!#,0;1;_", 9, "0,9"},       {"!9,0;1; ", 15, "1,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.tenths));
        MaskEdit e(c.mask);
        e.setMaskedText(fields::tenthsText(c.tenths));
        EXPECT_EQ(e.displayText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(fields::tenthsOf(&e).value, c.tenths);
    }
    // A missing value has no digit to show, and so does not convert.
    MaskEdit e("!#99,0;1; ");
    e.setMaskedText(fields::tenthsText(-3000));
    EXPECT_FALSE(fields::tenthsOf(&e).value);
}

TEST(Fields, TextConversionsRefuseWhatDoesNotFitInsteadOfWrapping)
{
    const QString notNumber = "'%1' не является вещественным числом";
    const QString notInteger = "'%1' не является целым числом";
    const struct {
        const char* text;
        std::optional<int16_t> tenths;
        QString tenthsError;
        std::optional<int8_t> byte;
        QString byteError;
    } cases[] = {
        {"21,5", 215, {}, std::nullopt, notInteger},
        {"21.5", 215, {}, std::nullopt, notInteger},
        {" 12,39 ", 123, {}, std::nullopt, notInteger},
        {"24", 240, {}, 24, {}},
        {"-1", -10, {}, -1, {}},
        {"127", 1270, {}, 127, {}},
        {"-128", -1280, {}, -128, {}},
        {"128", 1280, {}, std::nullopt, "Неверные данные!"},
        {"300", 3000, {}, std::nullopt, "Неверные данные!"},
        {"3276,7", 32767, {}, std::nullopt, notInteger},
        {"5000,0", std::nullopt, "Неверные данные!", std::nullopt, notInteger},
        {"-3276,9", std::nullopt, "Неверные данные!", std::nullopt, notInteger},
        {"abc", std::nullopt, notNumber, std::nullopt, notInteger},
        {"", std::nullopt, notNumber, std::nullopt, notInteger},
        {"???,?", std::nullopt, notNumber, std::nullopt, notInteger},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        auto expected = [&](const QString& error) { return error.contains("%1") ? error.arg(text) : error; };
        const auto t = fields::tenthsOf(text);
        EXPECT_EQ(t.value, c.tenths);
        EXPECT_EQ(t.error, expected(c.tenthsError));
        const auto b = fields::signedByteOf(text);
        EXPECT_EQ(b.value, c.byte);
        EXPECT_EQ(b.error, expected(c.byteError));
    }
}

TEST(Fields, ASelectorWithoutAValidSelectionIsRefused)
{
    QComboBox list;
    list.addItems({"Откл.", "Вкл."});
    fields::setIndex(&list, 1);
    EXPECT_EQ(fields::indexOf(&list).value, 1);
    fields::setIndex(&list, 7);  // a value the list does not name
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_FALSE(fields::indexOf(&list).value);
    EXPECT_EQ(fields::indexOf(&list).error, "Неверные данные!");

    QComboBox editable;
    editable.setEditable(true);
    editable.addItems({"А", "Б"});
    fields::setIndex(&editable, 1);
    EXPECT_EQ(fields::indexOf(&editable).value, 1);
    editable.setEditText("В");
    EXPECT_FALSE(fields::indexOf(&editable).value);
    editable.setEditText("А");
    EXPECT_EQ(fields::indexOf(&editable).value, 0);
}

TEST(Fields, SpinBoxesHaveTheirWholeRange)
{
    QWidget parent;
    QSpinBox* box = fields::spinEdit(&parent, "box", INT16_MIN, INT16_MAX);
    EXPECT_EQ(box->objectName(), "box");
    box->setValue(70000);
    EXPECT_EQ(fields::spinValue(box), INT16_MAX);
    box->setValue(-70000);
    EXPECT_EQ(fields::spinValue(box), INT16_MIN);
}

}  // namespace
