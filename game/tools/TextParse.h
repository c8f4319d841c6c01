#pragma once
// Parsing of the comma- and dot-separated number lists found in config strings.
#include <string>
#include <string_view>
#include <vector>

namespace ToolScripts {

// A signed decimal int; surrounding spaces allowed, nothing else; false on overflow.
bool TryParseInt(std::string_view text, int& out);
// Splits at every separator; empty pieces are kept, so "1,,2" gives three.
std::vector<std::string_view> Split(std::string_view text, char separator);

}  // namespace ToolScripts
