// Feeds arbitrary bytes to the replay reader: a file given to --replay is outside input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/input/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto replay = engine::ParseReplay(bytes, "fuzz", &error);
    if (!replay && error.empty()) __builtin_trap();  // a refusal always says why
    // An accepted replay's frames all have a length a frame can run with.
    if (replay)
        for (const auto& [frame, dt] : replay->frameTimes)
            if (!(dt > 0)) __builtin_trap();
    return 0;
}
