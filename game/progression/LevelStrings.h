#pragma once
// The level-string formats of the tunables and the saved completed-level list.
// Bad entries are skipped with a warning; nothing throws out of here.
#include <string>
#include <vector>

#include "game/progression/Level.h"

namespace DataScripts {

struct LevelStrings {
    // "id.stage.stage,id.stage": a level per entry; a lone field is no id.
    static std::vector<LevelRef> ParseLevelInfo(const std::string& text);
    // Comma-separated ints; each entry that does not parse logs warningPrefix + entry.
    static std::vector<int> ParseIdList(const std::string& text, const std::string& warningPrefix);
};

}  // namespace DataScripts
