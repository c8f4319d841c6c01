/*
 * Builds a rope as a chain of jointed bodies and keeps it moving. Spawn creates the segments from
 * the top down, joins each to the one before, then gives the first push and adjusts the drag.
 * FixedUpdate pulls the segments down and repeats the push at intervals measured from forceTime.
 * The rigids list, ordered top to bottom, is what these methods share.
 */
#include "game/traversal/RopeSpawn.h"

#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

using engine::Vector3;

void RopeSpawn::Start() { Spawn(); }

int RopeSpawn::FirstFreeSegment(int n) {
    // Picks at most the last seven segments: n = 30 gives 30 - 7 = 23, while n = 5 gives 3.5, cut
    // to 3.
    return 0.3f * static_cast<float>(n) > 7.0f ? n - 7 : static_cast<int>(0.7f * static_cast<float>(n));
}

void RopeSpawn::Spawn() {
    // Clearing the old segments first lets Spawn be called again without leaving a second rope
    // behind.
    for (const auto& r : rigids)
        if (engine::Rigidbody* body = r.get()) scene().Destroy(body->gameObject());
    rigids.clear();
    const engine::GameObject* start = startPosition.get();
    const engine::GameObject* finish = ropeFinishPosition.get();
    if (!start || !finish || !ropePrefab) {
        // The stage file reported the missing anchor or template when it was loaded.
        ropeDistance = 0;
        return;
    }
    ropeDistance = (finish->transform().position() - start->transform().position()).magnitude() * 0.5f;
    const Vector3 top = start->transform().position();

    engine::Rigidbody* previous = nullptr;
    for (int i = 0;; ++i) {
        engine::GameObject* segment = scene().Instantiate(ropePrefab, &transform());
        const float s = segment->transform().localScale().y;
        // A segment is 2 * s tall and ropeDistance is half the gap, so the two halves cancel.
        // Anchors 10 apart with s = 0.5 give 5 / 0.5 + 1 = 11 segments spaced 1 apart, spanning
        // 10. A scale of zero or less yields a single segment instead of a division by zero.
        const int n = s > 0 ? static_cast<int>(ropeDistance / s) + 1 : 1;
        segment->transform().SetPosition(top - Vector3::up() * (2 * s * static_cast<float>(i)));
        engine::Rigidbody* body = segment->GetComponent<engine::Rigidbody>();
        if (!body) body = segment->AddComponent<engine::Rigidbody>();
        // Bodies are held still until the whole chain is placed and joined.
        body->SetIsKinematic(true);
        if (i > 0)
            if (auto* joint = segment->GetComponent<engine::Joint>()) joint->SetConnectedBody(previous);
        rigids.emplace_back(body);
        previous = body;
        if (i + 1 >= n) break;
    }
    // The top segment is the anchor and stays kinematic.
    for (std::size_t i = 1; i < rigids.size(); ++i)
        if (engine::Rigidbody* body = rigids[i].get()) {
            body->SetIsKinematic(false);
            // Gravity is off because FixedUpdate applies its own downward force.
            body->SetUseGravity(false);
        }
    AddForceToRope();
    SetRopeDrags();
}

void RopeSpawn::AddForceToRope() {
    if (rigids.empty()) return;
    engine::Rigidbody* last = rigids.back().get();
    if (!last) return;
    last->AddForce(Vector3::right() * (ropeDistance * kPushPerUnit), engine::ForceMode::Force);
    // The time is recorded only after a real push, so a failed one is tried again on the next
    // fixed step.
    forceTime = engine::Time::time();
}

void RopeSpawn::SetRopeDrags() {
    const int n = static_cast<int>(rigids.size());
    for (int i = FirstFreeSegment(n); i < n; ++i)
        if (engine::Rigidbody* body = rigids[static_cast<std::size_t>(i)].get())
            body->SetDrag(body->drag() + static_cast<float>(i) * kDragStep);
}

void RopeSpawn::FixedUpdate() {
    for (const auto& r : rigids)
        if (engine::Rigidbody* body = r.get()) body->AddForce(Vector3::down() * 9.81f, engine::ForceMode::Force);
    if (engine::Time::time() - forceTime > kPushInterval) AddForceToRope();
}
