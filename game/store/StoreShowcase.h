#pragma once
// Pictures of the store's screens from the real game: "store-shirts", "store-characters",
// "spinner", "settings" and "theme-N" (colour set N on the sky and water).
#include <string>

#include "engine/core/Engine.h"

namespace GameUI {
bool HasStoreShowcase(const std::string& name);
void BuildStoreShowcase(const std::string& name, engine::Scene& scene);
}  // namespace GameUI
