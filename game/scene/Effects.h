#pragma once
// Scene-wide effects: the explosion manager and its particle.
#include "engine/core/Scene.h"

namespace GameScene {

// The particle an explosion throws: a small lit cube with a body.
engine::PrefabRef ExplosionParticlePrefab();
engine::GameObject* BuildEffects(engine::Scene& scene);

}  // namespace GameScene
