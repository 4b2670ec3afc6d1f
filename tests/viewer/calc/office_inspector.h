#pragma once
// Looks into a real office over its pipe, as the Calc tests check what an
// export left there: the spreadsheet documents open, their sheets in order,
// every cell with content and whether it is text, the window and the saved
// state. It asks a helper program (office_inspect), so the test program's
// own bridge to the office is the Calc module's alone, as in korsel: two
// bridges of one process to one office disturb each other. Failures throw
// std::runtime_error.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zltest {

struct CalcDocumentState {
    std::vector<std::string> sheets;  // in order
    // Per sheet: every text cell, (row, column) from 0.
    std::vector<std::map<std::pair<int, int>, std::string>> texts;
    // Per sheet: cells holding a number, a date or a formula.
    std::vector<long> nonTextCells;
    bool visible = false;
    bool modified = false;
    bool stored = false;  // has a file behind it
};

class OfficeInspector {
public:
    explicit OfficeInspector(const std::string& pipeName);
    ~OfficeInspector();
    OfficeInspector(const OfficeInspector&) = delete;
    OfficeInspector& operator=(const OfficeInspector&) = delete;

    // Remembers the spreadsheet documents open now.
    void mark();
    // The documents opened since mark(), read and then closed.
    std::vector<CalcDocumentState> takeNew();

    // Asks the office to quit, as a user would; it cleans up after itself.
    void terminateOffice();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zltest
