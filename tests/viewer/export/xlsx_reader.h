#pragma once
// Reads an .xlsx back the way a spreadsheet program would see it: the sheet
// names in order and every cell that is stored, with its kind. Unzips with
// the unzip program; failures throw std::runtime_error.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zltest {

struct XlsxCell {
    std::string type;  // the cell's t attribute: "s" (shared string), "inlineStr", "str", "" (number)...
    bool formula = false;
    std::string text;
};

struct XlsxSheet {
    std::string name;
    std::map<std::pair<int, int>, XlsxCell> cells;  // (row, column) from 0
};

std::vector<XlsxSheet> readXlsx(const std::string& path);

}  // namespace zltest
