#include "game/tools/ColliderListener.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace ToolScripts::ColliderBridge {

void ColliderBridge::AddListener(ColliderListener* listener) {
    if (!listener) {
        engine::Log::Warning("ColliderBridge on '" + gameObject()->name + "': AddListener got no listener; ignored");
        return;
    }
    std::erase_if(_listeners, [](const engine::Ref<ColliderListener>& l) { return !l; });
    if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) _listeners.emplace_back(listener);
}

void ColliderBridge::OnCollisionEnter(const engine::Collision& collision) {
    // A copy: a handler may add listeners or destroy them while this runs.
    const std::vector<engine::Ref<ColliderListener>> listeners = _listeners;
    for (const auto& l : listeners)
        if (ColliderListener* listener = l.get()) listener->onCollisionEnter.Raise(collision);
}

void ColliderBridge::OnTriggerEnter(engine::Collider& other) {
    const std::vector<engine::Ref<ColliderListener>> listeners = _listeners;
    for (const auto& l : listeners)
        if (ColliderListener* listener = l.get()) listener->onTriggerEnter.Raise(other);
}

void ColliderListener::Awake() {
    colliders = gameObject()->GetComponentsInChildren<engine::Collider>(true);
    for (engine::Collider* c : colliders) {
        engine::GameObject* go = c->gameObject();
        auto* bridge = go->GetComponent<ColliderBridge>();
        if (!bridge) bridge = go->AddComponent<ColliderBridge>();
        bridge->AddListener(this);
    }
}

void ColliderListener::OnCollisionEnter(const engine::Collision& collision) { onCollisionEnter.Raise(collision); }

void ColliderListener::OnTriggerEnter(engine::Collider& other) { onTriggerEnter.Raise(other); }

}  // namespace ToolScripts::ColliderBridge
