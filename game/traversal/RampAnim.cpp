/*
 * Moves a racer over a ramp by coroutine. StartAnim lets the animation's root motion carry the
 * racer until OnReady, which hands over to Replay. Replay writes one recorded position per fixed
 * step and passes the sample to AnimationUpdate for the animator flags. A replay that gets past
 * its data check and EndAnim both finish through FinishWait, which puts the racer back on the
 * path. ApplyRootMotion is the shared switch that OnAnimatorMove reads.
 */
#include "game/traversal/RampAnim.h"

#include "engine/anim/Animator.h"
#include "game/course/PhysicsSimulation.h"
#include "game/course/qo_stage.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/traversal/qo_Anim_Manager.h"

namespace {
constexpr int kOnRamp = engine::HashName("OnRamp");
constexpr int kIsFalling = engine::HashName("IsFalling");
}  // namespace

void RampAnim::StartAnim() {
    isReady = false;
    StartLayerAndWait();
    SetBoolParam(kOnRamp, true);
    ApplyRootMotion = true;
}

void RampAnim::OnReady() {
    ApplyRootMotion = false;
    if (gameObject()->activeInHierarchy()) StartCoroutine(Replay());
}

engine::Routine RampAnim::Replay() {
    qo_stage* stage = RacerStage();
    // Simulation data of another kind makes the cast null, so one test of data below covers a
    // missing stage, simulation or recording.
    auto* sim = stage ? dynamic_cast<PhysicsSimulation*>(stage->GetSimulationData()) : nullptr;
    const RampData* data = sim ? sim->GetRampData() : nullptr;
    if (!data) {
        // The stage reported this at load; the racer falls off as after any hit.
        if (TLX_ActorControllerBase* racer = control.get()) racer->Fail(engine::Vector3::down() * 0.01f);
        co_return;
    }
    replaying_ = true;
    ApplyRootMotion = true;
    // The samples are shared with the stage for its life; a copy of the handles keeps them
    // valid should the stage's recording be replaced mid-flight.
    const std::vector<PointDataRef> points = data->movePoints;
    const engine::Ref<PhysicsSimulation> space(sim);
    for (const PointDataRef& p : points) {
        // The simulation can go away while the routine is suspended, so it is looked up on each
        // step; once it is gone the loop breaks and the normal finish below still runs.
        const PhysicsSimulation* s = space.get();
        if (!s) break;
        // Samples are in the simulation's local space. The position is set outright, so root
        // motion added between steps does not pile up.
        RacerRoot().SetPosition(s->transform().TransformPoint(p->point));
        AnimationUpdate(*p);
        co_await engine::WaitFixedStep{};
    }
    replaying_ = false;
    SetBoolParam(kOnRamp, false);
    SetBoolParam(kIsFalling, false);
    StartCoroutine(FinishWait());
    if (qo_Anim_Manager* m = animControl.get()) m->SetInnerState(true);
}

void RampAnim::AnimationUpdate(const PointData& pointData) {
    switch (pointData.state) {
        case PointState::onRamp: SetBoolParam(kOnRamp, true); break;
        // OnRamp stays set in the air and IsFalling stays set through finished; Replay clears both
        // after the last sample.
        case PointState::onAir: SetBoolParam(kIsFalling, true); break;
        case PointState::finished:
            SetBoolParam(kOnRamp, false);
            ApplyRootMotion = true;
            break;
        case PointState::onGround: break;
    }
}

engine::Routine RampAnim::FinishWait() {
    ApplyRootMotion = true;
    co_await engine::WaitSeconds(endDuration);
    ApplyRootMotion = false;
    engine::Vector3 onPath;
    // onPath is used only when the reprojection succeeds; otherwise the racer stays where it is.
    if (ReprojectPastStretch(onPath)) RacerRoot().SetPosition(onPath);
}

void RampAnim::EndAnim(bool /*resetForward*/) {
    isReady = false;
    SetBoolParam(kOnRamp, false);
    SetBoolParam(kIsFalling, false);
    SetTriggerParam(AnimParams::Finish);
    qo_Anim_M::Stop();
    if (gameObject()->activeInHierarchy()) StartCoroutine(FinishWait());
    if (qo_Anim_Manager* m = animControl.get()) m->SetInnerState(true);
}

void RampAnim::Halt() {
    qo_Anim_M::Halt();
    replaying_ = false;
    ApplyRootMotion = false;
}

void RampAnim::OnAnimatorMove() {
    if (!ApplyRootMotion || !LayerInMotionState()) return;
    if (const engine::Animator* a = anim.get()) RacerRoot().SetPosition(RacerRoot().position() + a->deltaPosition());
}
