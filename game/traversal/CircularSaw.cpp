#include "game/traversal/CircularSaw.h"

#include <cmath>

void CircularSaw::Start() {
    started_ = true;
    engine::Transform& t = transform();
    engine::Vector3 p = t.localPosition();
    p.x = minMaxX.x;
    t.SetLocalPosition(p);
    targetPosition = p;
    targetPosition.x = minMaxX.y;
    if (!(patrolDuration > 0) && minMaxX.x != minMaxX.y)
        engine::Log::Warning("CircularSaw '" + gameObject()->name + "': patrolDuration " + std::to_string(patrolDuration) +
                             " is not positive; the saw stays at minMaxX.x");
    if (!renderer) engine::Log::Warning("CircularSaw '" + gameObject()->name + "': no blade in renderer; nothing turns");
    Patrol();
}

void CircularSaw::OnEnable() {
    // A deactivated saw loses its tween; it walks on from where it stands.
    if (started_ && !leg_) Patrol();
}

void CircularSaw::Patrol() {
    // Two equal ends (or no time per leg) make a saw that stays put: no leg that ends at once,
    // every frame, for ever.
    if (minMaxX.x == minMaxX.y || !(patrolDuration > 0)) return;
    if (!gameObject()->activeInHierarchy()) return;
    engine::Ref<CircularSaw> self(this);
    leg_ = engine::Tween::MoveLocal(transform(), targetPosition, patrolDuration, engine::Ease::OutQuad, [self] {
        CircularSaw* saw = self.get();
        if (!saw) return;
        saw->targetPosition.x = saw->targetPosition.x != saw->minMaxX.x ? saw->minMaxX.x : saw->minMaxX.y;
        saw->Patrol();
    });
}

void CircularSaw::Update() {
    engine::GameObject* blade = renderer.get();
    if (!blade) return;
    engine::Transform& b = blade->transform();
    const engine::Quaternion turn = engine::Quaternion::AngleAxis(rotationSpeed * engine::Time::deltaTime(), transform().forward());
    b.SetRotation(turn * b.rotation());
}

float CircularSaw::GetPatrolTime() const {
    if (minMaxX.x == minMaxX.y) return 0;
    const float u = engine::Mathf::Clamp01((transform().localPosition().x - minMaxX.x) / (minMaxX.y - minMaxX.x));
    return targetPosition.x == minMaxX.y ? u : -u;
}
