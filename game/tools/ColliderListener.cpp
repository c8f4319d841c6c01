/*
 * Relays physics enters from many parts to one place. On waking, a listener finds the colliders in
 * its tree, makes sure each one's object carries a bridge, and registers itself there. The bridge
 * then receives the engine's callbacks and raises the matching event on each live listener.
 */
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
    // Dead handles are swept only while no enter is being handed out: erasing during a walk would
    // shift later entries down and leave the walk's count past the end.
    if (raising_ == 0) std::erase_if(_listeners, [](const engine::Ref<ColliderListener>& l) { return !l; });
    if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) _listeners.emplace_back(listener);
}

// A handler may add listeners (they wait for the next enter) or destroy them (their handles read
// null): the walk covers the listeners there were when it began, and nothing is erased meanwhile.
void ColliderBridge::OnCollisionEnter(const engine::Collision& collision) {
    ++raising_;
    const std::size_t count = _listeners.size();
    // Indexing survives a handler's AddListener, which may reallocate the vector; iterators would
    // not.
    for (std::size_t i = 0; i < count; ++i)
        if (ColliderListener* listener = _listeners[i].get()) listener->onCollisionEnter.Raise(collision);
    --raising_;
}

void ColliderBridge::OnTriggerEnter(engine::Collider& other) {
    ++raising_;
    const std::size_t count = _listeners.size();
    for (std::size_t i = 0; i < count; ++i)
        if (ColliderListener* listener = _listeners[i].get()) listener->onTriggerEnter.Raise(other);
    --raising_;
}

void ColliderListener::Awake() {
    colliders = gameObject()->GetComponentsInChildren<engine::Collider>(true);
    for (engine::Collider* c : colliders) {
        engine::GameObject* go = c->gameObject();
        // An object with two colliders comes up twice; it keeps one bridge, and AddListener drops
        // the repeat.
        auto* bridge = go->GetComponent<ColliderBridge>();
        if (!bridge) bridge = go->AddComponent<ColliderBridge>();
        bridge->AddListener(this);
    }
}

void ColliderListener::OnCollisionEnter(const engine::Collision& collision) { onCollisionEnter.Raise(collision); }

void ColliderListener::OnTriggerEnter(engine::Collider& other) { onTriggerEnter.Raise(other); }

}  // namespace ToolScripts::ColliderBridge
