// The Excel export: the .xlsx read back as a spreadsheet program reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "expected_layout.h"
#include "file_size_limit.h"
#include "ports_folder.h"
#include "progress_log.h"
#include "sample_archive.h"
#include "xlsx_reader.h"
#include "xlsxexport.h"

namespace {

using korsel::ExportFailure;
using zltest::XlsxSheet;

// The texts of a sheet read back, and whether each is stored as a string.
zltest::SheetTexts textsOf(const XlsxSheet& sheet)
{
    zltest::SheetTexts texts;
    for (const auto& [at, cell] : sheet.cells) {
        EXPECT_EQ(cell.type, "s") << "row " << at.first + 1 << " column " << at.second + 1 << ": "
                                  << cell.text;
        EXPECT_FALSE(cell.formula);
        texts[at] = cell.text;
    }
    return texts;
}

long filesIn(const std::string& dir) { return std::distance(std::filesystem::directory_iterator(dir), {}); }

TEST(XlsxExport, AFullArchiveLandsCellForCellWhereTheLayoutSays)
{
    struct Case {
        const char* name;
        int channels;
        int lastRow;  // from 1, as the sheet shows it
        std::string lastNumber;
    };
    const Case cases[] = {
        {"one channel", 1, 8454, "8444"},
        {"two channels", 2, 4230, "4220"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto archive = sample::full(c.channels);
        zltest::TempDir dir;
        zltest::ProgressLog progress;
        const auto result = korsel::exportToXlsx(archive->source, progress.callback(), dir.path());
        ASSERT_TRUE(result.ok()) << result.text << " " << result.detail;
        EXPECT_TRUE(result.path.starts_with(dir.path() + "/korsel-")) << result.path;
        EXPECT_TRUE(result.path.ends_with(".xlsx"));

        const auto sheets = zltest::readXlsx(result.path);
        ASSERT_EQ(sheets.size(), 2u);
        EXPECT_EQ(sheets[0].name, "Канал 1");
        EXPECT_EQ(sheets[1].name, "Канал 2");
        for (int ch = 1; ch <= c.channels; ++ch) {
            SCOPED_TRACE(ch);
            const auto texts = textsOf(sheets[size_t(ch - 1)]);
            EXPECT_EQ(texts, zltest::expectedSheet(archive->source, ch));

            // The corners, as a user finds them.
            const auto at = [&](int row, int col) {
                const auto it = texts.find({row - 1, col - 1});
                return it == texts.end() ? std::string("<empty>") : it->second;
            };
            EXPECT_EQ(at(1, 1), archive->source.identity + (ch == 1 ? " - Канал 1" : " - Канал 2"));
            EXPECT_EQ(at(2, 1), "Серийный номер: 4321");
            EXPECT_EQ(at(3, 1), "Место установки регулятора: ул. Ленина, 5");
            EXPECT_EQ(at(4, 1), "№");
            EXPECT_EQ(at(4, 16), "Защ.инт.");
            EXPECT_EQ(at(5, 1), "1");
            EXPECT_EQ(at(6, 1), "<empty>") << "settings slot 2 has a wrong marker";
            for (int col = 1; col <= 16; ++col)
                EXPECT_EQ(at(9, col), "<empty>");
            EXPECT_EQ(at(10, 1), "№");
            EXPECT_EQ(at(10, 14), "Реле");
            EXPECT_EQ(at(10, 15), "<empty>");
            EXPECT_EQ(at(11, 1), "1");
            EXPECT_EQ(at(c.lastRow, 1), c.lastNumber);
            EXPECT_EQ(texts.rbegin()->first.first, c.lastRow - 1) << "nothing below the last record";
        }
        if (c.channels == 1) {
            EXPECT_TRUE(sheets[1].cells.empty());
        }
        const int rows = c.channels == 1 ? 5 + 8445 : 2 * (5 + 4221);
        progress.expectRanFullRange(rows);
        EXPECT_EQ(progress.calls.size(), size_t(rows) + 1) << "one step per grid row";
    }
}

TEST(XlsxExport, TextsStayTextsNeverFormulasOrNumbers)
{
    auto archive = sample::small(1);
    archive->source.identity = "=1+1";
    archive->source.comment = "=HYPERLINK(\"http://example.invalid\")";
    archive->data1.setCell(3, 1, "21,5");
    archive->data1.setCell(4, 1, "1e5");
    archive->data1.setCell(5, 1, "+7");
    zltest::TempDir dir;
    const auto result = korsel::exportToXlsx(archive->source, {}, dir.path());
    ASSERT_TRUE(result.ok()) << result.text << " " << result.detail;
    const auto sheets = zltest::readXlsx(result.path);
    ASSERT_EQ(sheets.size(), 2u);
    const auto texts = textsOf(sheets[0]);
    EXPECT_EQ(texts.at({0, 0}), "=1+1 - Канал 1");
    EXPECT_EQ(texts.at({2, 0}), "Место установки регулятора: =HYPERLINK(\"http://example.invalid\")");
    EXPECT_EQ(texts.at({10, 3}), "21,5");
    EXPECT_EQ(texts.at({10, 4}), "1e5");
    EXPECT_EQ(texts.at({10, 5}), "+7");
    EXPECT_EQ(texts.at({10, 12}), "2150");
}

TEST(XlsxExport, BeforeAnyReadASheetHoldsTheHeadLinesAndTitlesOnly)
{
    const auto archive = sample::beforeRead(2);
    zltest::TempDir dir;
    zltest::ProgressLog progress;
    const auto result = korsel::exportToXlsx(archive->source, progress.callback(), dir.path());
    ASSERT_TRUE(result.ok()) << result.text << " " << result.detail;
    const auto sheets = zltest::readXlsx(result.path);
    ASSERT_EQ(sheets.size(), 2u);
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        const auto texts = textsOf(sheet);
        EXPECT_EQ(texts.size(), 3u + 16 + 14);
        EXPECT_EQ(texts.at({1, 0}), "Серийный номер: 1");
        EXPECT_EQ(texts.at({2, 0}), "Место установки регулятора: ");
        EXPECT_EQ(texts.at({3, 15}), "Защ.инт.");
        EXPECT_EQ(texts.at({9, 13}), "Реле");
    }
    progress.expectRanFullRange(2 * (5 + 4220));
}

// The reason is the users' own words (never the library's English), as in
// every failed save.
TEST(XlsxExport, AWorkbookThatCannotBeMadeGivesOneErrorAndLeavesNoFile)
{
    struct Case {
        const char* name;
        std::string folder;  // relative to the test's folder
        bool fullDisk;
        const char* reason;
    };
    const Case cases[] = {
        {"the folder does not exist", "missing", false, "папка не найдена"},
        {"the disk fills up", "", true, "превышен допустимый размер файла"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zltest::TempDir dir;
        const auto archive = sample::full(1);
        korsel::ExportResult result;
        {
            std::optional<zltest::FileSizeLimit> limit;
            if (c.fullDisk)
                limit.emplace(4096);
            result = korsel::exportToXlsx(archive->source, {}, dir.path() + "/" + c.folder);
        }
        EXPECT_EQ(result.failure, ExportFailure::Workbook);
        EXPECT_EQ(result.text, korsel::kWorkbookError);
        EXPECT_EQ(result.detail, c.reason);
        EXPECT_TRUE(result.path.empty());
        EXPECT_EQ(filesIn(dir.path()), 0);
    }
}

TEST(XlsxExport, TheFirstCellThatCannotBeWrittenEndsTheExportWithOneError)
{
    // A cell holds at most 32767 characters; the installation text has no
    // limit of its own.
    auto archive = sample::full(1);
    archive->source.comment = std::string(40000, 'x');
    zltest::TempDir dir;
    zltest::ProgressLog progress;
    const auto result = korsel::exportToXlsx(archive->source, progress.callback(), dir.path());
    EXPECT_EQ(result.failure, ExportFailure::Cell);
    EXPECT_EQ(result.text, korsel::kCellError);
    EXPECT_EQ(result.detail, "в ячейке больше 32767 знаков");
    EXPECT_EQ(filesIn(dir.path()), 0);
    EXPECT_EQ(progress.calls.size(), 1u) << "the export ended at the third cell";
}

TEST(XlsxExport, EveryExportGetsANewFile)
{
    const auto archive = sample::small(2);
    zltest::TempDir dir;
    const auto first = korsel::exportToXlsx(archive->source, {}, dir.path());
    const auto second = korsel::exportToXlsx(archive->source, {}, dir.path());
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first.path, second.path);
    EXPECT_EQ(filesIn(dir.path()), 2);
    EXPECT_EQ(std::filesystem::status(first.path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
}

}  // namespace
