#pragma once
// Warnings of the animation module that would otherwise repeat every frame: each key once.
#include <string>
#include <string_view>

namespace engine::anim_detail {

// Logs `message` the first time `key` is seen (until the statics are reset).
void WarnOnce(std::string_view key, const std::string& message);

}  // namespace engine::anim_detail
