/*
 * Turns comma-separated tunable and saved strings into level records or plain ids. Both parsers
 * split first and then convert field by field, so a bad number costs that number and not the rest
 * of the text.
 */
#include "game/progression/LevelStrings.h"

#include <exception>
#include <memory>

#include "engine/core/Log.h"
#include "game/tools/TextParse.h"

namespace DataScripts {

using ToolScripts::Split;
using ToolScripts::TryParseInt;

std::vector<LevelRef> LevelStrings::ParseLevelInfo(const std::string& text) {
    std::vector<LevelRef> levels;
    try {
        for (auto entry : Split(text, ',')) {
            auto level = std::make_shared<Level>();
            level->levelType = LevelType::NormalLevel;
            const auto fields = Split(entry, '.');
            int id = 0;
            // An id needs at least one field after it. "12.3.x.5" gives id 12 with stages 3 and 5,
            // while a lone "7" still adds a level, with the default id and no stages.
            if (fields.size() > 1 && TryParseInt(fields[0], id)) level->levelId = id;
            // The first field is the id's place even when it is not one.
            for (std::size_t i = 1; i < fields.size(); ++i) {
                int stage = 0;
                if (TryParseInt(fields[i], stage)) level->obstacleIds.push_back(stage);
            }
            levels.push_back(std::move(level));
        }
    } catch (const std::exception& e) {
        engine::Log::Warning("LevelInfo: " + std::string(e.what()) + " -- " + text);
        // An exception discards the levels already read, so the caller gets no partial list.
        levels.clear();
    }
    return levels;
}

// Keeps order and duplicates. With 13 bad entries the log gets ten single warnings, then one line
// counting the other 3.
std::vector<int> LevelStrings::ParseIdList(const std::string& text, const std::string& warningPrefix) {
    // A damaged saved list can hold any number of bad entries: the log gets the first few.
    constexpr int kWarnedEntries = 10;
    std::vector<int> ids;
    int bad = 0;
    for (auto entry : Split(text, ',')) {
        int value = 0;
        if (TryParseInt(entry, value))
            ids.push_back(value);
        else if (++bad <= kWarnedEntries)
            engine::Log::Warning(warningPrefix + std::string(entry).substr(0, 80));
    }
    if (bad > kWarnedEntries)
        engine::Log::Warning(warningPrefix + "and " + std::to_string(bad - kWarnedEntries) + " more entries that are not numbers");
    return ids;
}

}  // namespace DataScripts
