#pragma once
// Reuses objects made from templates; reuse goes by template identity, not by name.
#include <vector>

#include "engine/core/Engine.h"

namespace ToolScripts {

class PoolObjectFlag : public engine::Component {
public:
    engine::PrefabRef Spawner;
};

class PoolManager {
public:
    explicit PoolManager(engine::Scene& scene) : scene_(&scene) {}

    std::vector<engine::PrefabRef> _units;
    std::vector<engine::Ref<engine::GameObject>> _objectsInPool;

    void SetUnits(const std::vector<engine::PrefabRef>& units) { _units = units; }
    // The first pooled object of template `index`, activated; else a new copy of it.
    // A returned object keeps the state it had when pooled: the caller resets it.
    engine::GameObject* GetObjectFromPool(int index);
    void AddObjectToPool(engine::GameObject* object);

private:
    engine::Scene* scene_;
};

}  // namespace ToolScripts
