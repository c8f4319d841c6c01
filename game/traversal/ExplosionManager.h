#pragma once
// Bursts of pooled particles from a point: each burst throws 20 particles out and up, fades
// them together over half a second and returns them to the pool after 0.7 s.
#include <memory>

#include "engine/core/Engine.h"
#include "game/tools/PoolManager.h"

namespace ToolScripts {

class ExplosionManager : public engine::Component {
public:
    static constexpr int kParticleCount = 20;
    static constexpr float kFadeTime = 0.5f;
    static constexpr float kLifeTime = 0.7f;
    static constexpr float kMinScale = 0.02f;
    static constexpr float kMaxScale = 0.1f;
    static constexpr float kUpBias = 0.6f;  // times the gravity's magnitude, before the velocity factor

    engine::PrefabRef explosionPrefab;  // a body with a renderer
    std::unique_ptr<PoolManager> _particlePool;

    static inline engine::Ref<ExplosionManager> Instance;

    void CreateExplosion(const engine::Vector3& position, float velocity, float size, engine::Color32 color);

    void Awake() override;
};

}  // namespace ToolScripts
