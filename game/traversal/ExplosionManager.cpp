/*
 * Throws a burst of pooled particles and takes them back by timer. Awake makes the first manager
 * the shared instance and gives it a pool with one prefab, index 0. CreateExplosion places,
 * colours and launches each particle, then leaves two jobs with the coroutine handler: one fades
 * the colour, the other returns the particle to the pool.
 */
#include "game/traversal/ExplosionManager.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"

namespace ToolScripts {

namespace {
// Clears the static instance on a reset, so that the next Awake can claim it.
const bool kReset = engine::StaticResets::Register([] { ExplosionManager::Instance.reset(); });
}

void ExplosionManager::Awake() {
    if (Instance) return;  // a later manager stays inert
    Instance = this;
    _particlePool = std::make_unique<PoolManager>(gameObject()->scene());
    _particlePool->SetUnits({explosionPrefab});
}

void ExplosionManager::CreateExplosion(const engine::Vector3& position, float velocity, float size, engine::Color32 color) {
    if (!_particlePool) return;  // an inert duplicate
    TLX_BasicCoroutineHandler* scheduler = TLX_BasicCoroutineHandler::Instance.get();
    const float g = std::fabs(engine::Physics::gravity().y);
    // One colour for the whole burst: its particles fade together.
    auto shared = std::make_shared<engine::Color32>(color);
    for (int n = 0; n < kParticleCount; ++n) {
        engine::GameObject* particle = _particlePool->GetObjectFromPool(0);
        // When the pool yields nothing the burst ends early with the particles already thrown.
        if (!particle) return;
        const float scale = size * engine::Random::Range(kMinScale, kMaxScale);
        particle->transform().SetParent(&transform());
        particle->transform().SetLocalScale({scale, scale, scale});
        particle->transform().SetPosition(position);
        engine::MeshRenderer* renderer = particle->GetComponent<engine::MeshRenderer>();
        if (renderer) renderer->material().SetColor(*shared);
        if (auto* body = particle->GetComponent<engine::Rigidbody>()) {
            // A reused body may still carry the motion of its last flight, which would add to the
            // new launch.
            body->SetVelocity({});
            body->SetAngularVelocity({});
            const float rx = engine::Random::Range(-1.0f, 1.0f);
            const float ry = engine::Random::Range(-1.0f, 1.0f);
            const float rz = engine::Random::Range(-1.0f, 1.0f);
            // The bias lifts the random vertical part: with gravity 9.81 it adds 5.886, so ry
            // gives 4.886 to 6.886 before the velocity factor.
            body->AddForce({rx * velocity, (ry + kUpBias * g) * velocity, rz * velocity}, engine::ForceMode::VelocityChange);
        }
        if (!scheduler) continue;
        engine::Ref<engine::MeshRenderer> look(renderer);
        scheduler->UpdateForSeconds(kFadeTime, [shared, look](float elapsed) {
            // Alpha comes from elapsed time, not from its last value, so the particles sharing the
            // colour don't speed up the fade: 0.25 s gives 127. The clamp holds it at 0 past 0.5
            // s.
            shared->a = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255.0f - elapsed * 2.0f * 255.0f), 0, 255));
            if (engine::MeshRenderer* r = look.get()) r->material().SetColor(*shared);
        });
        // The manager or the particle may be gone when the timer fires, so both are held as Refs
        // and checked then.
        engine::Ref<engine::GameObject> back(particle);
        engine::Ref<ExplosionManager> self(this);
        scheduler->WaitForSeconds(kLifeTime, [self, back] {
            if (ExplosionManager* m = self.get())
                if (engine::GameObject* p = back.get()) m->_particlePool->AddObjectToPool(p);
        });
    }
}

}  // namespace ToolScripts
