#pragma once
// Builds the main scene in code: what a scene file would hold.
#include "engine/app/Application.h"
#include "engine/core/Scene.h"

#include <string>

namespace GameScene {

// The asset root used when no --assets was given: next to the binary, else the source tree.
void UseDefaultAssetRoot();
// That root, without setting it.
std::string DefaultAssetRoot();
// The options decide the inspection modes (--describe-level, --course); none: a normal start.
void BuildMainScene(engine::Scene& scene, const engine::AppOptions* options = nullptr);

}  // namespace GameScene
