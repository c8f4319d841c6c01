// The level catalogue (assets/levels/catalogue.json) from arbitrary bytes, through the same
// checks the game's start-up uses: nothing throws, and every level read back is within the
// bounds the reader promises.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "game/progression/LevelData.h"
#include "game/tools/DataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetStderr(false);
        return true;
    }();
    (void)quiet;
    using DataScripts::LevelData;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto root = ToolScripts::ParseJsonText(text, nullptr);
    if (!root) return 0;
    const auto catalogue = LevelData::FromJson(*root, "fuzz.json");
    if (!catalogue) return 0;
    for (const auto* list : {&catalogue->generatedLevelsWith2Stages, &catalogue->generatedLevelsWith3Stages,
                             &catalogue->generatedLevelsWith2and3Stages}) {
        if (list->size() > LevelData::kMaxLevelsPerList) __builtin_trap();
        for (const auto& level : *list) {
            if (!level || level->obstacleIds.size() > LevelData::kMaxStagesPerLevel) __builtin_trap();
            const int type = static_cast<int>(level->levelType);
            if (type < 0 || type > 2) __builtin_trap();
        }
    }
    return 0;
}
