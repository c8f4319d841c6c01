/*
 * Plays the entry to and exit from a ladder or a climb. StartAnim sets an animator flag and begins
 * the layer wait; EndAnim clears that flag, stops the base script and starts FinishWait, which
 * lets root motion run for endDuration and then brings the racer to the reprojected point. Each
 * script's root motion flag links these steps to OnAnimatorMove, which adds the animator's
 * displacement only while the flag is up and the layer is in its motion state.
 */
#include "game/traversal/ClimbAnims.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody.h"

namespace {
constexpr int kOnLadder = engine::HashName("OnLadder");
constexpr int kIsUpClimb = engine::HashName("IsUpClimb");
constexpr int kIsForwardClimb = engine::HashName("IsForwardClimb");

void AddTo(engine::Transform& t, const engine::Animator* a) {
    if (a) t.SetPosition(t.position() + a->deltaPosition());
}
}  // namespace

// ---- ladder ----------------------------------------------------------------------------------

void LadderAnim::StartAnim() {
    isReady = false;
    ApplyRootMotion = true;
    SetBoolParam(kOnLadder, true);
    StartLayerAndWait();
}

// The entry's root motion ends here; OnAnimatorMove then adds nothing until FinishWait raises the
// flag for the exit.
void LadderAnim::OnReady() { ApplyRootMotion = false; }

void LadderAnim::EndAnim(bool /*resetForward*/) {
    isReady = false;
    SetBoolParam(kOnLadder, false);
    qo_Anim_M::Stop();
    // An inactive object skips the exit, and with it the Finish trigger and the reprojection.
    if (gameObject()->activeInHierarchy()) StartCoroutine(FinishWait());
}

engine::Routine LadderAnim::FinishWait() {
    ApplyRootMotion = true;
    co_await engine::WaitSeconds(endDuration);
    ApplyRootMotion = false;
    SetTriggerParam(AnimParams::Finish);
    engine::Vector3 onPath;
    // With no point to return to, the racer stays where the exit motion left it.
    if (!Reproject(onPath)) co_return;
    // The ladder moves the racer's body (the racer root carries it).
    if (engine::Rigidbody* body = rigid.get())
        body->transform().SetPosition(onPath);
    else
        RacerRoot().SetPosition(onPath);
}

void LadderAnim::Halt() {
    qo_Anim_M::Halt();
    // Halting can come before OnReady or FinishWait has lowered the flag, so it is lowered here
    // too.
    ApplyRootMotion = false;
}

void LadderAnim::OnAnimatorMove() {
    if (!ApplyRootMotion || !LayerInMotionState()) return;
    // Same choice of target as in FinishWait, so the exit motion and the final placement act on
    // one transform.
    engine::Rigidbody* body = rigid.get();
    AddTo(body ? body->transform() : RacerRoot(), anim.get());
}

// ---- climb up --------------------------------------------------------------------------------

void ClimbUpAnim::StartAnim() {
    isReady = false;
    StartLayerAndWait();
    // Root motion stays as it was: the entry pose does not lift the racer.
    SetBoolParam(kIsUpClimb, true);
}

void ClimbUpAnim::EndAnim(bool /*resetForward*/) {
    isReady = false;
    SetBoolParam(kIsUpClimb, false);
    qo_Anim_M::Stop();
    if (gameObject()->activeInHierarchy()) StartCoroutine(FinishWait());
}

engine::Routine ClimbUpAnim::FinishWait() {
    applyRootMotion = true;
    co_await engine::WaitSeconds(endDuration);
    applyRootMotion = false;
    engine::Vector3 target;
    // The exit eases to the point instead of jumping to it as the other two scripts do.
    if (Reproject(target)) co_await NextPosition(target);
}

engine::Routine ClimbUpAnim::NextPosition(engine::Vector3 nextPosition) {
    for (float t = kEaseSeconds; t > 0;) {
        const float dt = engine::Time::deltaTime();
        const engine::Vector3 p = transform().position();
        // Each frame covers a share of the distance left: at 60 frames a second 0.0167 * 5 is
        // about 0.083. The clamp stops a frame longer than 0.2 s from overshooting the target.
        RacerRoot().SetPosition(p + (nextPosition - p) * engine::Mathf::Clamp(dt * kEaseRate, 0.0f, 1.0f));
        t -= dt;
        co_await engine::WaitEndOfFrame{};
    }
}

void ClimbUpAnim::Halt() {
    qo_Anim_M::Halt();
    applyRootMotion = false;
}

void ClimbUpAnim::OnAnimatorMove() {
    if (applyRootMotion && LayerInMotionState()) AddTo(RacerRoot(), anim.get());
}

// ---- climb forward ---------------------------------------------------------------------------

void ClimbForwardAnim::StartAnim() {
    isReady = false;
    StartLayerAndWait();
    SetBoolParam(kIsForwardClimb, true);
    applyRootMotion = true;
}

// Root motion has moved the racer during the entry, so it is put back on the path once the flag is
// down.
void ClimbForwardAnim::OnReady() {
    applyRootMotion = false;
    engine::Vector3 onPath;
    if (Reproject(onPath)) RacerRoot().SetPosition(onPath);
}

void ClimbForwardAnim::EndAnim(bool /*resetForward*/) {
    isReady = false;
    SetBoolParam(kIsForwardClimb, false);
    qo_Anim_M::Stop();
    if (gameObject()->activeInHierarchy()) StartCoroutine(FinishWait());
}

engine::Routine ClimbForwardAnim::FinishWait() {
    applyRootMotion = true;
    co_await engine::WaitSeconds(endDuration);
    applyRootMotion = false;
    engine::Vector3 onPath;
    if (Reproject(onPath)) RacerRoot().SetPosition(onPath);
}

void ClimbForwardAnim::Halt() {
    qo_Anim_M::Halt();
    applyRootMotion = false;
}

void ClimbForwardAnim::OnAnimatorMove() {
    if (applyRootMotion && LayerInMotionState()) AddTo(RacerRoot(), anim.get());
}
