#pragma once
// One crowd member's trigger relay and slot walker: tells the position finder when the member
// passes a "MovePoint" or "BonusSuccess" and walks it along a curve to its formation slot.
#include "engine/core/Engine.h"

class TLX_ActorControllerBase;
namespace engine {
class Collider;
}

class qocolliManager : public engine::Component {
public:
    float turnSpeed = 2.3f;  // radians per second toward the target
    float moveSpeed = 2.0f;  // units per second at full forward
    float forward = 0;       // the member's own run amount while walking to its slot
    engine::Ref<TLX_ActorControllerBase> actor;

    // One step toward a world position.
    void MoveToTarget(const engine::Vector3& target);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnTrigger(engine::Collider& other);
    int triggerToken_ = 0;
};
