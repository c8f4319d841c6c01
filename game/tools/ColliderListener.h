#pragma once
// Gathers the collision and trigger enters of every collider in an object tree into two events,
// so an obstacle root can react to hits on any of its parts.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace ToolScripts::ColliderBridge {

class ColliderListener;

// Sits on each collider's object and hands its enters to the listeners that asked for them.
class ColliderBridge : public engine::Component {
public:
    // Weak: a listener may be destroyed before the part it listens to.
    std::vector<engine::Ref<ColliderListener>> _listeners;

    // Each listener once; null is refused with a warning.
    void AddListener(ColliderListener* listener);

    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    int raising_ = 0;  // enters being handed out; the list is not compacted meanwhile
};

class ColliderListener : public engine::Component {
public:
    engine::Event<const engine::Collision&> onCollisionEnter;
    engine::Event<engine::Collider&> onTriggerEnter;
    // The colliders found when it woke; ones added later are not relayed.
    std::vector<engine::Collider*> colliders;

    void Awake() override;
    // Its own object's colliders reach it here and through their bridge: twice, on purpose.
    void OnCollisionEnter(const engine::Collision& collision) override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace ToolScripts::ColliderBridge
