/*
 * Links a crowd member to the position finder and steers it on foot. Start subscribes to the
 * racer's trigger relay, and OnTrigger passes the member to the finder according to the tag it
 * met. MoveToTarget makes one step per call: it moves along the present facing and then turns by a
 * limited amount, so the path is a curve. The forward field is shared: a bonus trigger sets it
 * from the animation, and the walk builds on it.
 */
#include "game/race/qocolliManager.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "game/race/PositionFinder.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/tools/ColliderListener.h"
#include "game/traversal/qo_Anim_Manager.h"

using engine::Vector3;

void qocolliManager::Awake() {
    if (!actor) actor = GetComponent<TLX_ActorControllerBase>();
}

void qocolliManager::Start() {
    TLX_ActorControllerBase* racer = actor.get();
    auto* relay = racer ? racer->ColliderListener.get() : nullptr;
    if (!relay) {
        engine::Log::Error("qocolliManager on '" + gameObject()->name + "': no racer trigger relay; the member never reaches a slot");
        return;
    }
    triggerToken_ = relay->onTriggerEnter.Add([this](engine::Collider& other) { OnTrigger(other); });
}

void qocolliManager::OnDestroy() {
    // Racer and relay are tested again because either reference can be empty by the time this
    // member is destroyed.
    if (TLX_ActorControllerBase* racer = actor.get())
        if (auto* relay = racer->ColliderListener.get()) relay->onTriggerEnter -= triggerToken_;
}

void qocolliManager::OnTrigger(engine::Collider& other) {
    PositionFinder* finder = PositionFinder::instance.get();
    if (!finder) return;
    const std::string& tag = other.gameObject()->tag;
    if (tag == "BonusSuccess") {
        finder->SetSuccesPlayer(gameObject());
        // The walk to the slot starts at the pace the member had.
        if (TLX_ActorControllerBase* racer = actor.get())
            if (qo_Anim_Manager* m = racer->animController()) forward = m->GetForward();
    } else if (tag == "MovePoint") {
        finder->SetMovingPlayer(gameObject());
    }
}

void qocolliManager::MoveToTarget(const Vector3& target) {
    engine::Transform& t = transform();
    Vector3 to = target - t.position();
    to.y = 0;
    const float distance = to.magnitude();
    if (distance < PositionFinder::kArriveDistance) return;
    const float dt = engine::Time::deltaTime();
    // Pace rises by 0.04 a call, so from 0 it takes 25 calls to reach 1.
    forward = std::min(1.0f, forward + 0.04f);
    Vector3 facing = t.forward();
    facing.y = 0;
    facing = facing.sqrMagnitude() > 1e-8f ? facing.normalized() : Vector3(0, 0, 1);
    const Vector3 dir = to / distance;
    // A slot inside the circle the member turns on at this pace would be circled for ever:
    // slow down until the turn reaches it.
    const float sinAngle = std::fabs(facing.x * dir.z - facing.z * dir.x);
    const bool ahead = Vector3::Dot(facing, dir) > 0;
    // A circle tangent to the facing and passing through the slot has radius distance / (2 sin):
    // 0.5 away at a sine of 0.5 gives 0.5, and 0.5 * 2.3 / 2.0 then limits the pace to 0.575.
    const float needed = ahead && sinAngle > 1e-4f ? distance / (2.0f * sinAngle) : 1e9f;  // radius of the arc through it
    const float maxPace = needed * turnSpeed / std::max(moveSpeed, 1e-4f);
    if (forward > maxPace) forward = std::max(0.15f, maxPace);
    if (TLX_ActorControllerBase* racer = actor.get())
        if (qo_Anim_Manager* m = racer->animController()) m->UpdateForward(forward);
    t.SetPosition(t.position() + facing * (moveSpeed * dt * forward));
    // Turn toward the target by at most turnSpeed * dt, upright.
    const float angle = std::atan2(facing.x * dir.z - facing.z * dir.x, Vector3::Dot(facing, dir));  // + is to the left
    // A 0.02 s frame allows 2.3 * 0.02 = 0.046 radians; a smaller angle is turned in full, so the
    // facing does not swing past the slot.
    const float step = std::clamp(angle, -turnSpeed * dt, turnSpeed * dt);
    const float c = std::cos(step), s = std::sin(step);
    const Vector3 turned(facing.x * c - facing.z * s, 0, facing.x * s + facing.z * c);
    t.SetRotation(engine::Quaternion::LookRotation(turned));
}
