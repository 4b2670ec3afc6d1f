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
#include "ports_folder.h"
#include "progress_log.h"
#include "sample_archive.h"

namespace {

using korsel::CalcAutomation;
using korsel::CellBlock;
using korsel::ExportFailure;

// What the fake saw; it outlives the fake, which the export deletes.
struct OfficeLog {
    std::vector<std::string> calls;
    std::vector<std::string> sheets{"Sheet1"};  // a new document's own sheet
    std::map<std::string, zltest::SheetTexts> texts;
    bool connects = true;
    std::string failOn;  // a call that throws, "SetCellBlock#3" for its third time
    std::map<std::string, int> counts;
};

class FakeCalc : public CalcAutomation {
public:
    explicit FakeCalc(OfficeLog& log) : log_(log) {}
    ~FakeCalc() override { log_.calls.push_back("~"); }

    bool Connect() override
    {
        call("Connect");
        return log_.connects;
    }
    std::string connectError() const override { return "no office here"; }
    void OpenDocument(bool hidden, const std::string& fileName) override
    {
        call("OpenDocument(" + std::string(hidden ? "hidden" : "visible") + "," + fileName + ")");
    }
    std::string PathToUrl(const std::string& path) override
    {
        call("PathToUrl");
        return path;
    }
    void SelectSheet(const std::string& name, std::uint16_t position) override
    {
        call("SelectSheet(" + name + "," + std::to_string(position) + ")");
        if (std::find(log_.sheets.begin(), log_.sheets.end(), name) == log_.sheets.end())
            log_.sheets.insert(log_.sheets.begin() + std::min<size_t>(position, log_.sheets.size()), name);
        active_ = name;
    }
    void ActivateSheet(const std::string& name) override
    {
        call("ActivateSheet");
        active_ = name;
    }
    bool HasSheet(const std::string& name) override
    {
        call("HasSheet");
        return std::find(log_.sheets.begin(), log_.sheets.end(), name) != log_.sheets.end();
    }
    void SetCellText(std::uint32_t column, std::uint32_t row, const std::string& text) override
    {
        call("SetCellText");
        put(int(row), int(column), text);
    }
    void SetCellBlock(const CellBlock& block) override
    {
        call("SetCellBlock");
        ASSERT_EQ(block.texts.size(), size_t(block.columns) * block.rows);
        for (std::uint32_t r = 0; r < block.rows; ++r)
            for (std::uint32_t c = 0; c < block.columns; ++c)
                put(int(block.row + r), int(block.column + c), std::string(block.texts[r * block.columns + c]));
    }
    void ReleaseAll() noexcept override { log_.calls.push_back("ReleaseAll"); }

private:
    void call(const std::string& what)
    {
        log_.calls.push_back(what);
        const std::string name = what.substr(0, what.find('('));
        const int n = ++log_.counts[name];
        if (log_.failOn == name || log_.failOn == name + "#" + std::to_string(n))
            throw std::runtime_error("com.sun.star.lang.DisposedException: " + what + " failed");
    }
    void put(int row, int col, const std::string& text)
    {
        ASSERT_FALSE(active_.empty()) << "a cell before a sheet";
        auto& sheet = log_.texts[active_];
        if (text.empty())
            sheet.erase({row, col});  // "" leaves a cell empty
        else
            sheet[{row, col}] = text;
    }

    OfficeLog& log_;
    std::string active_;
};

size_t count(const std::vector<std::string>& calls, const std::string& prefix)
{
    return size_t(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.starts_with(prefix); }));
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
        const auto result = korsel::exportToCalc(nullptr, archive->source, progress.callback(), "no module here");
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
        EXPECT_EQ(failed.substr(0, failed.find('(')), std::string(failOn).substr(0, std::string(failOn).find('#')))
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
    for (const auto* dir : {&empty, &broken}) {
        SCOPED_TRACE(dir->path());
        std::string why;
        auto calc = korsel::loadCalcAutomation(&why, dir->path());
        EXPECT_EQ(calc, nullptr);
        EXPECT_FALSE(why.empty());
        const auto result = korsel::exportToCalc(std::move(calc), sample::small(1)->source, {}, why);
        EXPECT_EQ(result.failure, ExportFailure::NoOffice);
        EXPECT_EQ(result.text, korsel::kNoOffice);
    }
}

}  // namespace
