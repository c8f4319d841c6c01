#pragma once
// Builds the main scene in code: what a scene file would hold.
#include "engine/core/Scene.h"

namespace GameScene {

// The asset root used when no --assets was given: next to the binary, else the source tree.
void UseDefaultAssetRoot();
void BuildMainScene(engine::Scene& scene);

}  // namespace GameScene
