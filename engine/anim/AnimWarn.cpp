/*
 * Remembers which warning keys were logged, so a repeat stays quiet until the static reset empties
 * the set.
 */
#include "engine/anim/AnimWarn.h"

#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/core/Reset.h"

namespace engine::anim_detail {

namespace {
// Built on first use, so static initialisation order cannot matter.
std::unordered_set<std::string>& warned() {
    static std::unordered_set<std::string> keys;
    return keys;
}
const bool kRegistered = StaticResets::Register([] { warned().clear(); });
}  // namespace

void WarnOnce(std::string_view key, const std::string& message) {
    (void)kRegistered;
    if (warned().emplace(key).second) Log::Warning(message);
}

}  // namespace engine::anim_detail
