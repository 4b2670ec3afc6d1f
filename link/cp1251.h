#pragma once
// Code page 1251: what the controller, the INI files and the statistics files
// speak. Inside the programs text is UTF-8.
#include <string>
#include <string_view>

namespace zl::cp1251 {

// Every one of the 256 bytes decodes (0x98 too, unlike glibc's table).
std::string toUtf8(std::string_view cp1251);
// Characters with no CP1251 form become '?'. Invalid UTF-8 bytes too.
std::string fromUtf8(std::string_view utf8);

}  // namespace zl::cp1251
