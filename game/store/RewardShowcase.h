#pragma once
// Pictures of the rewards from the real game: "reward-panel" (the full bar's free shirt) and
// "coin-flight" (the doubled bonus flying to the finish screen's balance).
#include <string>

#include "engine/core/Engine.h"

namespace GameUI {
bool HasRewardShowcase(const std::string& name);
void BuildRewardShowcase(const std::string& name, engine::Scene& scene);
}  // namespace GameUI
