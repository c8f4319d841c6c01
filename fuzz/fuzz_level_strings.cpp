// The tunables' level strings (LevelInfo, LevelList, ExcludedLevelIds, LevelWinPoints) from
// arbitrary text: nothing throws or crashes, every level is a real record, and what parses as
// an id list survives being written back and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "game/progression/LevelStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetStderr(false);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& level : DataScripts::LevelStrings::ParseLevelInfo(text))
        if (!level) __builtin_trap();
    const auto ids = DataScripts::LevelStrings::ParseIdList(text, "fuzz: ");
    std::string written;
    for (std::size_t i = 0; i < ids.size(); ++i) written += (i ? "," : "") + std::to_string(ids[i]);
    if (!ids.empty() && DataScripts::LevelStrings::ParseIdList(written, "fuzz: ") != ids) __builtin_trap();
    return 0;
}
