#pragma once
// The game's data files (stage templates, the level catalogue) as JSON, read with the checks a
// file from outside needs. Every failure comes back as a reason for the caller's error line.
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ToolScripts {

// The largest data file read; the shipped ones are around 30 KB.
inline constexpr std::size_t kMaxDataFileBytes = 4u << 20;
// Deepest nesting of arrays and objects a data file may have; the shipped ones stay under 12.
inline constexpr int kMaxJsonDepth = 64;

// Nothing, with the reason in *error, for a missing, unreadable, oversized, too deeply nested
// or malformed file.
std::optional<nlohmann::json> ReadJsonFile(const std::string& path, std::string* error);
// The same checks on text already in memory.
std::optional<nlohmann::json> ParseJsonText(const std::string& text, std::string* error);

// Empties a tree leaves first, each container freed once its children are: nlohmann's own
// destructor first moves every element of the tree onto a stack, half again the work on a stage
// file's tree. The tree is null afterwards.
void ReleaseJson(nlohmann::json& tree);

// A value is the integer a field wants only if it is an integer within int's range.
bool IsInt(const nlohmann::json& value);

}  // namespace ToolScripts
