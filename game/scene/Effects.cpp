#include "game/scene/Effects.h"

#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/traversal/ExplosionManager.h"

namespace GameScene {

engine::PrefabRef ExplosionParticlePrefab() {
    static std::weak_ptr<const engine::Prefab> cached;
    if (auto p = cached.lock()) return p;
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = "ExplosionParticle";
    prefab->build = [](engine::GameObject& root) {
        static std::weak_ptr<engine::Mesh> meshCache;
        auto mesh = meshCache.lock();
        if (!mesh) meshCache = mesh = engine::Mesh::Box(engine::Vector3::one());
        auto* r = root.AddComponent<engine::MeshRenderer>();
        r->mesh = mesh;
        r->castShadows = false;
        auto material = engine::Material::Create("Lit");
        material->SetTransparent(true);  // the burst fades out
        r->SetSharedMaterial(material);
        // No collider and no gravity: a burst spreads out, slows down in the air and fades where
        // it is; a burst of no speed stays at its point.
        auto* body = root.AddComponent<engine::Rigidbody>();
        body->SetMass(0.05f);
        body->SetUseGravity(false);
        body->SetDrag(2.0f);
    };
    cached = prefab;
    return prefab;
}

engine::GameObject* BuildEffects(engine::Scene& scene) {
    engine::GameObject* go = scene.CreateGameObject("Explosions");
    go->AddComponent<ToolScripts::ExplosionManager>()->explosionPrefab = ExplosionParticlePrefab();
    return go;
}

}  // namespace GameScene
