// Feeds arbitrary text to the remote-configuration check: it never throws, keeps only known
// keys of the right kind and never a value past the length cap.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "game/services/FirebaseManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetStderr(false);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, nlohmann::json> values;
    std::vector<std::string> warnings;
    FirebaseManager::ParseDocument(text, values, warnings);
    for (const auto& [key, value] : values) {
        if (!value.is_boolean() && !value.is_string()) __builtin_trap();
        if (value.is_string() && value.get_ref<const std::string&>().size() > FirebaseManager::kMaxValueLength) __builtin_trap();
    }
    return 0;
}
