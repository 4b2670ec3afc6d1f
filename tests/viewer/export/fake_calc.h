#pragma once
// A fake office for the Calc export: it keeps a model of the document (its
// sheets in order and the text of every cell) and a log of the calls, and
// throws from a chosen call as an office that went away would.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "calcautomation.h"
#include "expected_layout.h"

namespace zltest {

// What the fake saw; it outlives the fake, which the export deletes.
struct OfficeLog {
    std::vector<std::string> calls;
    std::vector<std::string> sheets{"Sheet1"};  // a new document's own sheet
    std::map<std::string, SheetTexts> texts;
    bool connects = true;
    std::string failOn;  // a call that throws, "SetCellBlock#3" for its third time
    std::map<std::string, int> counts;
};

class FakeCalc : public korsel::CalcAutomation {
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
    void SetCellBlock(const korsel::CellBlock& block) override
    {
        call("SetCellBlock");
        ASSERT_EQ(block.texts.size(), size_t(block.columns) * block.rows);
        for (std::uint32_t r = 0; r < block.rows; ++r)
            for (std::uint32_t c = 0; c < block.columns; ++c)
                put(int(block.row + r), int(block.column + c),
                    std::string(block.texts[r * block.columns + c]));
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

}  // namespace zltest
