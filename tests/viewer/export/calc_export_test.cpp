// The Calc export's driving of its wrapper, against a fake office that keeps
// a model of the document; the real office has its own tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "calcexport.h"
#include "calcloader.h"
#include "expected_layout.h"
#include "fake_calc.h"
#include "ports_folder.h"
#include "progress_log.h"
#include "sample_archive.h"

namespace {

using korsel::ExportFailure;
using zltest::FakeCalc;
using zltest::OfficeLog;

size_t count(const std::vector<std::string>& calls, const std::string& prefix)
{
    return size_t(
        std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.starts_with(prefix); }));
}

TEST(CalcExport, WritesTheLayoutIntoSheetsInsertedBeforeTheDocumentsOwn)
{
    struct Case {
        const char* name;
        int channels;
        std::vector<std::string> sheets;
    };
    const Case cases[] = {
        {"one channel", 1, {"Канал 1", "Sheet1"}},
        {"two channels", 2, {"Канал 1", "Канал 2", "Sheet1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto archive = sample::full(c.channels);
        OfficeLog log;
        zltest::ProgressLog progress;
        const auto result =
            korsel::exportToCalc(std::make_unique<FakeCalc>(log), archive->source, progress.callback());
        ASSERT_TRUE(result.ok()) << result.text;
        EXPECT_EQ(log.sheets, c.sheets);
        for (int ch = 1; ch <= c.channels; ++ch)
            EXPECT_EQ(log.texts[c.sheets[size_t(ch - 1)]], zltest::expectedSheet(archive->source, ch)) << ch;
        EXPECT_EQ(log.texts.count("Sheet1"), 0u);
        EXPECT_EQ(log.calls.front(), "Connect");
        EXPECT_EQ(log.calls[1], "OpenDocument(visible,)");
        // Bulk writes, not a call per cell.
        EXPECT_LT(count(log.calls, "SetCellBlock"), 40u);
        const std::vector<std::string> end(log.calls.end() - 2, log.calls.end());
        EXPECT_EQ(end, (std::vector<std::string>{"ReleaseAll", "~"}));
        progress.expectRanFullRange(c.channels == 1 ? 5 + 8445 : 2 * (5 + 4221));
    }
}

TEST(CalcExport, NoOfficeGivesExactlyOneErrorAndNothingElse)
{
    const auto archive = sample::small(2);
    {
        SCOPED_TRACE("the office module cannot be loaded");
        zltest::ProgressLog progress;
        const auto result =
            korsel::exportToCalc(nullptr, archive->source, progress.callback(), "no module here");
        EXPECT_EQ(result.failure, ExportFailure::NoOffice);
        EXPECT_EQ(result.text, korsel::kNoOffice);
        EXPECT_EQ(result.detail, "no module here");
        EXPECT_TRUE(progress.calls.empty());
    }
    {
        SCOPED_TRACE("the office cannot be reached");
        OfficeLog log;
        log.connects = false;
        const auto result = korsel::exportToCalc(std::make_unique<FakeCalc>(log), archive->source);
        EXPECT_EQ(result.failure, ExportFailure::NoOffice);
        EXPECT_EQ(result.text, korsel::kNoOffice);
        EXPECT_EQ(result.detail, "no office here");
        EXPECT_EQ(log.calls, (std::vector<std::string>{"Connect", "ReleaseAll", "~"}));
    }
}

TEST(CalcExport, AnOfficeFailureEndsTheExportAtOnceAndTheWrapperIsReleased)
{
    const char* failures[] = {"Connect", "OpenDocument", "SelectSheet#2", "SetCellText#1", "SetCellBlock#3"};
    for (const char* failOn : failures) {
        SCOPED_TRACE(failOn);
        const auto archive = sample::full(2);
        OfficeLog log;
        log.failOn = failOn;
        const auto result = korsel::exportToCalc(std::make_unique<FakeCalc>(log), archive->source);
        EXPECT_EQ(result.failure, ExportFailure::Automation);
        EXPECT_NE(result.text.find("DisposedException"), std::string::npos) << result.text;
        ASSERT_GE(log.calls.size(), 3u);
        const std::string failed = log.calls[log.calls.size() - 3];
        EXPECT_EQ(failed.substr(0, failed.find('(')),
                  std::string(failOn).substr(0, std::string(failOn).find('#')))
            << "no call after the failing one";
        const std::vector<std::string> end(log.calls.end() - 2, log.calls.end());
        EXPECT_EQ(end, (std::vector<std::string>{"ReleaseAll", "~"}));
    }
}

TEST(CalcModuleLoader, AMissingOrBrokenModuleMeansNoOffice)
{
    zltest::TempDir empty;
    zltest::TempDir broken;
    std::ofstream(broken.file(korsel::kCalcModuleFile)) << "not a library";
    const struct {
        const zltest::TempDir* dir;
        const char* reason;  // the box's Russian line, before the module's path
    } cases[] = {
        {&empty, "нет модуля связи с офисом: "},
        {&broken, "модуль связи с офисом не загружается: "},
    };
    for (const auto& c : cases) {
        const zltest::TempDir* dir = c.dir;
        SCOPED_TRACE(dir->path());
        std::string why;
        auto calc = korsel::loadCalcAutomation(&why, dir->path());
        EXPECT_EQ(calc, nullptr);
        EXPECT_EQ(why, c.reason + dir->file(korsel::kCalcModuleFile));
        const auto result = korsel::exportToCalc(std::move(calc), sample::small(1)->source, {}, why);
        EXPECT_EQ(result.failure, ExportFailure::NoOffice);
        EXPECT_EQ(result.text, korsel::kNoOffice);
    }
}

}  // namespace
