// The Calc module against a real office: its own display, profile and pipe
// (OfficeProcess), checked from outside through the office's own API
// (OfficeInspector).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "calcexport.h"
#include "calcloader.h"
#include "expected_layout.h"
#include "office_inspector.h"
#include "office_process.h"
#include "ports_folder.h"
#include "progress_log.h"
#include "sample_archive.h"
#include "xlsxexport.h"

namespace {

using korsel::ExportFailure;

class CalcOffice : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!zltest::OfficeProcess::installed())
            return;
        // As in korsel: a connection the office closes fails the call that
        // writes to it instead of killing the test program.
        std::signal(SIGPIPE, SIG_IGN);
        office_ = new zltest::OfficeProcess;
        inspector_ = new zltest::OfficeInspector(office_->pipeName());
    }
    static void TearDownTestSuite()
    {
        if (inspector_) {
            inspector_->terminateOffice();
            office_->waitForExit(20);
        }
        delete inspector_;
        inspector_ = nullptr;
        delete office_;  // ends the office
        office_ = nullptr;
    }
    void SetUp() override
    {
        if (!zltest::OfficeProcess::installed())
            GTEST_SKIP() << "LibreOffice is not installed";
        ASSERT_NE(inspector_, nullptr);
        inspector_->mark();
    }

    static std::unique_ptr<korsel::CalcAutomation> module()
    {
        std::string why;
        auto calc = korsel::loadCalcAutomation(&why);
        EXPECT_NE(calc, nullptr) << why;
        return calc;
    }

    static zltest::OfficeProcess* office_;
    static zltest::OfficeInspector* inspector_;
};

zltest::OfficeProcess* CalcOffice::office_ = nullptr;
zltest::OfficeInspector* CalcOffice::inspector_ = nullptr;

TEST_F(CalcOffice, AnExportLeavesANewVisibleUnsavedDocumentWithTheLayout)
{
    struct Case {
        const char* name;
        int channels;
        std::vector<std::string> firstSheets;
    };
    const Case cases[] = {
        {"one channel", 1, {"Канал 1"}},
        {"two channels", 2, {"Канал 1", "Канал 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto archive = sample::full(c.channels);
        archive->source.identity = "=1+1";  // stays text
        zltest::ProgressLog progress;
        inspector_->mark();
        const auto result = korsel::exportToCalc(module(), archive->source, progress.callback());
        ASSERT_TRUE(result.ok()) << result.text << " " << result.detail;
        progress.expectRanFullRange(c.channels == 1 ? 5 + 8445 : 2 * (5 + 4221));

        const auto docs = inspector_->takeNew();
        ASSERT_EQ(docs.size(), 1u);
        const auto& doc = docs[0];
        // The new document's own sheet stays after ours.
        ASSERT_EQ(doc.sheets.size(), c.firstSheets.size() + 1);
        EXPECT_EQ(std::vector<std::string>(doc.sheets.begin(), doc.sheets.end() - 1), c.firstSheets);
        EXPECT_FALSE(doc.sheets.back().starts_with("Канал"));
        for (int ch = 1; ch <= c.channels; ++ch) {
            SCOPED_TRACE(ch);
            const auto& texts = doc.texts[size_t(ch - 1)];
            EXPECT_EQ(texts, zltest::expectedSheet(archive->source, ch));
            EXPECT_EQ(doc.nonTextCells[size_t(ch - 1)], 0) << "every cell is text";
            EXPECT_EQ(texts.at({0, 0}), "=1+1 - Канал " + std::to_string(ch));
            EXPECT_EQ(texts.at({3, 0}), "№");
            EXPECT_EQ(texts.at({3, 15}), "Защ.инт.");
            EXPECT_EQ(texts.count({8, 0}), 0u);
            EXPECT_EQ(texts.at({9, 0}), "№");
            EXPECT_EQ(texts.at({9, 13}), "Реле");
            EXPECT_EQ(texts.rbegin()->first.first, c.channels == 1 ? 8453 : 4229);
        }
        EXPECT_TRUE(doc.texts.back().empty());
        EXPECT_TRUE(doc.visible);
        EXPECT_TRUE(doc.modified);
        EXPECT_FALSE(doc.stored);
    }
}

TEST_F(CalcOffice, TheWrapperSelectsWritesAndOpensAsTheExportNeeds)
{
    auto calc = module();
    ASSERT_NE(calc, nullptr);
    ASSERT_TRUE(calc->Connect()) << calc->connectError();
    calc->OpenDocument(false, "");
    EXPECT_FALSE(calc->HasSheet("Канал 1"));
    calc->SelectSheet("Канал 1", 0);
    EXPECT_TRUE(calc->HasSheet("Канал 1"));
    calc->SelectSheet("Канал 2", 5);  // past the end: last
    calc->SelectSheet("Канал 1", 1);  // there already: nothing inserted
    calc->SetCellText(0, 0, "A1");
    calc->SetCellText(1, 3, "B4");
    calc->SetCellText(2, 0, "");
    korsel::CellBlock block;
    block.column = 1;
    block.row = 5;
    block.columns = 2;
    block.rows = 2;
    block.texts = {"=1+1", "", "21,5", "0,0"};
    calc->SetCellBlock(block);
    calc->ReleaseAll();
    calc.reset();

    auto docs = inspector_->takeNew();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].sheets.size(), 3u);
    EXPECT_EQ(docs[0].sheets[0], "Канал 1");
    EXPECT_EQ(docs[0].sheets[2], "Канал 2");
    const zltest::SheetTexts expected = {
        {{0, 0}, "A1"}, {{3, 1}, "B4"}, {{5, 1}, "=1+1"}, {{6, 1}, "21,5"}, {{6, 2}, "0,0"}};
    EXPECT_EQ(docs[0].texts[0], expected);
    EXPECT_EQ(docs[0].nonTextCells[0], 0);

    // A file: the office's own URL of it, and the document it holds.
    zltest::TempDir dir;
    const auto archive = sample::small(2);
    const auto xlsx = korsel::exportToXlsx(archive->source, {}, dir.path());
    ASSERT_TRUE(xlsx.ok());
    calc = module();
    ASSERT_TRUE(calc->Connect());
    EXPECT_EQ(calc->PathToUrl("/tmp/Data dir/Архив №1.ods"),
              "file:///tmp/Data%20dir/%D0%90%D1%80%D1%85%D0%B8%D0%B2%20%E2%84%961.ods");
    calc->OpenDocument(false, xlsx.path);
    EXPECT_TRUE(calc->HasSheet("Канал 2"));
    calc.reset();
    docs = inspector_->takeNew();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].texts[1], zltest::expectedSheet(archive->source, 2));
    EXPECT_TRUE(docs[0].stored);
    EXPECT_TRUE(docs[0].visible);

    // Hidden on request only.
    calc = module();
    ASSERT_TRUE(calc->Connect());
    calc->OpenDocument(true, "");
    calc.reset();
    docs = inspector_->takeNew();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_FALSE(docs[0].visible);
}

// The module keeps one pipe to the office for the whole run: later exports
// find the office listening there instead of giving it one more listener
// (and /tmp one more pipe file) each time.
TEST_F(CalcOffice, RepeatedExportsShareOnePipeToTheOffice)
{
    const std::string ours =
        "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_korsel" + std::to_string(getpid()) + "_";
    const auto pipesOfOurs = [&](const std::vector<std::string>& files) {
        std::vector<std::string> found;
        for (const auto& f : files)
            if (f.starts_with(ours))
                found.push_back(f);
        return found;
    };
    const auto tmpFilesOfOurs = [&] {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator("/tmp"))
            files.push_back(e.path().string());
        return pipesOfOurs(files);
    };
    // A file of an earlier process with this id may be left over, and an
    // earlier test of this process may have made the pipe already.
    const auto before = tmpFilesOfOurs();
    const auto newFiles = [&] {
        std::vector<std::string> files;
        for (const auto& f : tmpFilesOfOurs())
            if (std::find(before.begin(), before.end(), f) == before.end())
                files.push_back(f);
        return files;
    };
    const auto archive = sample::small(1);
    std::vector<std::string> first;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto result = korsel::exportToCalc(module(), archive->source);
        ASSERT_TRUE(result.ok()) << result.text << " " << result.detail;
        const auto listened = pipesOfOurs(office_->pipeFiles());
        ASSERT_EQ(listened.size(), 1u);
        if (i == 0)
            first = listened;
        EXPECT_EQ(listened, first);
        const auto added = newFiles();
        EXPECT_TRUE(added.empty() || added == first) << "a file in /tmp besides the one pipe";
    }
    const auto docs = inspector_->takeNew();
    ASSERT_EQ(docs.size(), 3u);
    for (const auto& doc : docs)
        EXPECT_EQ(doc.texts[0], zltest::expectedSheet(archive->source, 1));
}

TEST_F(CalcOffice, NoOfficeWhereTheModuleLooksGivesOneError)
{
    const char* old = std::getenv("UNO_PATH");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("UNO_PATH", "/nonexistent/office/program", 1);
    const auto result = korsel::exportToCalc(module(), sample::small(1)->source);
    if (saved)
        setenv("UNO_PATH", saved->c_str(), 1);
    else
        unsetenv("UNO_PATH");
    EXPECT_EQ(result.failure, ExportFailure::NoOffice);
    EXPECT_EQ(result.text, korsel::kNoOffice);
    EXPECT_EQ(result.detail, "офис не найден: /nonexistent/office/program/soffice");
    EXPECT_TRUE(inspector_->takeNew().empty());
}

}  // namespace
