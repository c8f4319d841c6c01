#pragma once
// The world every race happens in: sky, sun, water and the main camera.
#include "engine/core/Scene.h"

namespace GameScene {

struct World {
    engine::GameObject* camera = nullptr;
    engine::GameObject* sun = nullptr;
    engine::GameObject* water = nullptr;
};

World BuildWorld(engine::Scene& scene);

}  // namespace GameScene
