// Feeds arbitrary text to the level-string parsers and the catalogue reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "engine/core/Log.h"
#include "game/progression/LevelData.h"
#include "game/progression/LevelStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetStderr(false);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto levels = DataScripts::LevelStrings::ParseLevelInfo(text);
    for (const auto& level : levels)
        if (!level) __builtin_trap();
    DataScripts::LevelStrings::ParseIdList(text, "fuzz: ");

    // The catalogue reader on the same bytes.
    char path[] = "/tmp/dd-fuzz-catalogue-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 0;
    if (write(fd, data, size) == static_cast<ssize_t>(size)) DataScripts::LevelData::Load(path);
    close(fd);
    unlink(path);
    return 0;
}
