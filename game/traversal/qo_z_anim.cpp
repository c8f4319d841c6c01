/*
 * Moves the racer along a zipline by stepping its root directly. OnReady starts Ride, which
 * advances along the line until the computed travel time is used up, then reports the inner state
 * and starts FinishWait, which places the racer on the path after endDuration. ApplyRootMotion is
 * shared by these stages and decides whether OnAnimatorMove adds the clip's movement.
 */
#include "game/traversal/qo_z_anim.h"

#include "engine/anim/Animator.h"
#include "game/course/qo_stage.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/traversal/qo_Anim_Manager.h"

namespace {
constexpr int kOnZipline = engine::HashName("OnZipline");
}

void qo_z_anim::StartAnim() {
    isReady = false;
    StartLayerAndWait();
    SetBoolParam(kOnZipline, true);
    ApplyRootMotion = true;
}

void qo_z_anim::OnReady() {
    ApplyRootMotion = false;
    if (gameObject()->activeInHierarchy()) StartCoroutine(Ride());
}

engine::Routine qo_z_anim::Ride() {
    qo_stage* stage = RacerStage();
    const qo_data* line = stage ? stage->GetZiplineData() : nullptr;
    if (!line || !line->startPosition || !line->finishPosition) {
        // The stage reported this at load; the racer falls off as after any hit.
        if (TLX_ActorControllerBase* racer = control.get()) racer->Fail(engine::Vector3::down() * 0.01f);
        co_return;
    }
    riding_ = true;
    ApplyRootMotion = true;
    const engine::Vector3 d = line->GetZiplineDirection();
    const float speed = line->GetZiplineSpeed();
    const engine::Vector3 unit = d.magnitude() < 0.00001f ? engine::Vector3::zero() : d / d.magnitude();
    // A line without a positive speed would never arrive: it is taken as arrived.
    float remaining = speed > 0 ? d.magnitude() / speed : 0.0f;
    while (remaining > 0) {
        const float dt = engine::Time::deltaTime();
        engine::Transform& root = RacerRoot();
        root.SetPosition(root.position() + unit * (speed * dt));
        remaining -= dt;
        co_await engine::WaitEndOfFrame{};
    }
    riding_ = false;
    SetBoolParam(kOnZipline, false);
    if (qo_Anim_Manager* m = animControl.get()) m->SetInnerState(true);
    StartCoroutine(FinishWait());
}

// Started both by Ride on arrival and by EndAnim. If no point on the path is found, the racer
// stays where it is.
engine::Routine qo_z_anim::FinishWait() {
    ApplyRootMotion = true;
    co_await engine::WaitSeconds(endDuration);
    ApplyRootMotion = false;
    engine::Vector3 onPath;
    if (ReprojectPastStretch(onPath)) RacerRoot().SetPosition(onPath);
}

void qo_z_anim::EndAnim(bool /*resetForward*/) {
    isReady = false;
    SetBoolParam(kOnZipline, false);
    SetTriggerParam(AnimParams::Finish);
    qo_Anim_M::Stop();
    if (gameObject()->activeInHierarchy()) StartCoroutine(FinishWait());
    if (qo_Anim_Manager* m = animControl.get()) m->SetInnerState(true);
}

// Clears both flags after the base halt, so riding() reads false and OnAnimatorMove adds nothing.
void qo_z_anim::Halt() {
    qo_Anim_M::Halt();
    riding_ = false;
    ApplyRootMotion = false;
}

void qo_z_anim::OnAnimatorMove() {
    if (!ApplyRootMotion || !LayerInMotionState()) return;
    if (const engine::Animator* a = anim.get()) RacerRoot().SetPosition(RacerRoot().position() + a->deltaPosition());
}
