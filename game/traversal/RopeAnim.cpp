/*
 * Runs the rope crossing from grab to release. StartAnim sets the animator flag and waits for the
 * layer, and OnReady then checks that the stage has a built rope. EndAnim clears the flag and
 * starts FinishWait, which lets root motion play for endDuration and then hands the reprojected
 * point to NextPosition.
 */
#include "game/traversal/RopeAnim.h"

#include "engine/anim/Animator.h"
#include "game/course/qo_stage.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/traversal/RopeSpawn.h"

namespace {
constexpr int kOnRope = engine::HashName("OnRope");
}

void RopeAnim::StartAnim() {
    isReady = false;
    StartLayerAndWait();
    SetBoolParam(kOnRope, true);
}

void RopeAnim::OnReady() {
    const qo_stage* stage = RacerStage();
    if (!stage) return;
    for (const RopeSpawn* rope : stage->gameObject()->GetComponentsInChildren<RopeSpawn>())
        if (!rope->rigids.empty()) return;
    // No rope to hang from (the stage file reported it at load): the racer falls.
    if (TLX_ActorControllerBase* racer = control.get()) racer->Fail(engine::Vector3::down() * 0.01f);
}

void RopeAnim::EndAnim(bool /*resetForward*/) {
    isReady = false;
    SetBoolParam(kOnRope, false);
    qo_Anim_M::Stop();
    if (gameObject()->activeInHierarchy()) StartCoroutine(FinishWait());
}

engine::Routine RopeAnim::FinishWait() {
    applyRootMotion = true;
    co_await engine::WaitSeconds(endDuration);
    applyRootMotion = false;
    engine::Vector3 target;
    if (Reproject(target)) co_await NextPosition(target);
}

engine::Routine RopeAnim::NextPosition(engine::Vector3 nextPosition) {
    for (float t = kEaseSeconds; t > 0;) {
        const float dt = engine::Time::deltaTime();
        engine::Transform& root = RacerRoot();
        // Each step closes a share of the remaining gap: with dt 0.02 the share is 0.02 * 5 = 0.1,
        // so the racer slows as it nears the point. The clamp prevents overshoot when dt exceeds
        // 0.2.
        root.SetPosition(root.position() + (nextPosition - root.position()) * engine::Mathf::Clamp(dt * kEaseRate, 0.0f, 1.0f));
        t -= dt;
        co_await engine::WaitFixedStep{};
    }
}

void RopeAnim::Halt() {
    qo_Anim_M::Halt();
    applyRootMotion = false;
}

void RopeAnim::OnAnimatorMove() {
    if (!applyRootMotion || !LayerInMotionState()) return;
    if (const engine::Animator* a = anim.get()) RacerRoot().SetPosition(RacerRoot().position() + a->deltaPosition());
}
