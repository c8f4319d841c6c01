/*
 * Keeps the racer on moving ground by following whichever road piece lies below it. While ready,
 * Update casts a small box down each frame and, when the piece changes, swaps the subscription
 * that feeds RoadMoveUpdate. LeaveRoad clears activeRoad and roadToken_ together, and EndAnim,
 * OnDisable and a miss all go through it.
 */
#include "game/traversal/qo_skin_anim.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/course/qo_road.h"
#include "game/race/TLX_ActorControllerBase.h"

void qo_skin_anim::StartAnim() {
    isReady = false;
    StartLayerAndWait();
}

void qo_skin_anim::OnReady() {
    if (engine::Animator* a = anim.get()) a->SetFloat(AnimParams::Turn, 0);
}

void qo_skin_anim::EndAnim(bool resetForward) {
    isReady = false;
    CancelStartWait();
    // Off the slide run the pieces must stop carrying the racer.
    LeaveRoad();
    // The qualified call reaches the base version, not the gradual slowdown in this class's Stop.
    if (resetForward) qo_Anim_M::Stop();
}

// At a smoothness of 2, forward climbs from 0 to 1 in half a second; Stop takes as long back down.
void qo_skin_anim::Move() {
    forward = engine::Mathf::Clamp(forward + runAnimSmoothness * engine::Time::deltaTime(), 0.0f, 1.0f);
    SetForwardParam(forward);
}

void qo_skin_anim::Stop() {
    forward = engine::Mathf::Clamp(forward - runAnimSmoothness * engine::Time::deltaTime(), 0.0f, 1.0f);
    SetForwardParam(forward);
}

void qo_skin_anim::Update() {
    if (!isReady) return;
    engine::RaycastHit hit;
    // Raised by 0.2 so the cast starts above the surface at the feet.
    const engine::Vector3 origin = transform().position() + transform().up() * 0.2f;
    if (!engine::Physics::BoxCast(origin, {0.03f, 0.03f, 0.03f}, engine::Vector3::down(), hit,
                                  engine::Quaternion::identity(), engine::Physics::Infinity, sliderRoadLayer)) {
        LeaveRoad();
        Die();
        return;
    }
    qo_road* road = hit.collider ? hit.collider->GetComponent<qo_road>() : nullptr;
    // Same piece as before: subscribing again would apply each of its movements twice.
    if (road && road == activeRoad.get()) return;
    LeaveRoad();
    // Ground without a road piece: no ride, but still alive.
    if (!road) return;
    activeRoad = road;
    engine::Ref<qo_skin_anim> self(this);
    roadToken_ = road->onDeltaChanged.Add([self](const engine::Vector3& delta) {
        if (qo_skin_anim* s = self.get()) s->RoadMoveUpdate(delta);
    });
}

void qo_skin_anim::RoadMoveUpdate(const engine::Vector3& deltaMove) {
    engine::Rigidbody* body = rigid.get();
    if (!body) return;
    body->transform().SetPosition(body->transform().position() + deltaMove);
}

void qo_skin_anim::LeaveRoad() {
    // A zero token means no subscription, so calling this repeatedly is harmless.
    if (qo_road* road = activeRoad.get(); road && roadToken_ != 0) road->onDeltaChanged.Remove(roadToken_);
    roadToken_ = 0;
    activeRoad.reset();
}

void qo_skin_anim::OnDisable() { LeaveRoad(); }

void qo_skin_anim::Die() {
    if (TLX_ActorControllerBase* racer = control.get())
        racer->Fail(engine::Vector3::forward() * 5.0f + engine::Vector3::down() * 0.001f);
    else
        engine::Log::Warning("qo_skin_anim on '" + name() + "': no road below and no racer to fail");
    // Stops Update from casting, so one miss fails the racer once.
    isReady = false;
}
