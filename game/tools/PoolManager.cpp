/*
 * Hands out copies of templates and takes them back inactive for reuse. Each new copy is tagged
 * with a PoolObjectFlag holding its template, and a later request searches the pool for that tag.
 * An object leaves the pool list when it is handed out, so it is reused only if it comes back
 * through AddObjectToPool.
 */
#include "game/tools/PoolManager.h"

#include <string>

namespace ToolScripts {

engine::GameObject* PoolManager::GetObjectFromPool(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _units.size() || !_units[static_cast<std::size_t>(index)]) {
        engine::Log::Error("PoolManager: no template at index " + std::to_string(index));
        return nullptr;
    }
    const engine::PrefabRef& unit = _units[static_cast<std::size_t>(index)];
    for (auto it = _objectsInPool.begin(); it != _objectsInPool.end(); ++it) {
        engine::GameObject* go = it->get();
        if (!go) continue;
        auto* flag = go->GetComponent<PoolObjectFlag>();
        if (flag && flag->Spawner == unit) {
            go->SetActive(true);
            _objectsInPool.erase(it);
            return go;
        }
    }
    // Pooled objects destroyed elsewhere leave dead handles behind.
    std::erase_if(_objectsInPool, [](const auto& ref) { return !ref; });
    engine::GameObject* go = scene_->Instantiate(unit);
    go->name = unit->name;
    // Without this tag the search above would pass the object over and another copy would be
    // instantiated.
    go->AddComponent<PoolObjectFlag>()->Spawner = unit;
    go->SetActive(true);
    return go;
}

void PoolManager::AddObjectToPool(engine::GameObject* object) {
    if (!object) return;
    object->SetActive(false);
    _objectsInPool.emplace_back(object);
}

}  // namespace ToolScripts
