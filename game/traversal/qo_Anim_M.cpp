/*
 * Gives the move scripts their common steps: finding the model's components, fading a layer in,
 * timing when the move becomes ready, and putting the racer back on the stage path.
 * StartLayerAndWait runs the fade and the ready wait as two separate routines, so a pending wait
 * can be cancelled while the fade goes on. The component references are filled by Bind and checked
 * for null at each use, so a model lacking one skips that part.
 */
#include "game/traversal/qo_Anim_M.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/course/qo_stage.h"
#include "game/traversal/qo_Anim_Manager.h"

void qo_Anim_M::Bind() {
    if (bound_) return;
    // Set before the lookups and whatever they find, so a component added later is not picked up
    // by another Bind.
    bound_ = true;
    anim = GetComponentInParent<engine::Animator>();
    rigid = GetComponentInParent<engine::Rigidbody>();
    control = GetComponentInParent<TLX_ActorControllerBase>();
    animControl = GetComponentInParent<qo_Anim_Manager>();
    if (engine::Animator* a = anim.get()) a->applyRootMotion = true;
}

void qo_Anim_M::Awake() { Bind(); }

void qo_Anim_M::SetForwardParam(float value) {
    if (engine::Animator* a = anim.get()) a->SetFloat(AnimParams::Forward, value);
}

void qo_Anim_M::Move() {
    forward = 1;
    SetForwardParam(1);
}

void qo_Anim_M::Stop() {
    forward = 0;
    SetForwardParam(0);
}

engine::Routine qo_Anim_M::ChangeAnim() {
    engine::Animator* a = anim.get();
    if (!a) co_return;
    const int layers = std::min(totalIndexCount, a->layerCount());
    int old = -1;
    // Only a layer at exactly full weight counts as the old one. If there is none, this script's
    // layer goes to full weight at once, without a fade.
    for (int i = 0; i < layers; ++i)
        if (i != layerIndex && a->GetLayerWeight(i) == 1.0f) {
            old = i;
            break;
        }
    if (old < 0) {
        a->SetLayerWeight(layerIndex, 1);
        co_return;
    }
    float w = 0;
    float t = kLayerFadeSeconds;
    while (t > 0) {
        a = anim.get();
        if (!a) co_return;
        a->SetLayerWeight(layerIndex, w);
        a->SetLayerWeight(old, 1 - w);
        const float step = engine::Time::fixedDeltaTime();
        // The rate 2 is one over the half second of kLayerFadeSeconds, so the two must change
        // together. At a fixed step of 0.02 s the weight grows by 0.04 a pass, over about 25
        // passes.
        w += 2 * step;
        t -= step;
        co_await engine::WaitFixedStep{};
    }
    // The last pass writes a weight just short of 1 (about 0.96 at 0.02 s steps). The exact 1 set
    // here is what the next script's ChangeAnim searches for.
    if ((a = anim.get())) {
        a->SetLayerWeight(layerIndex, 1);
        a->SetLayerWeight(old, 0);
    }
}

engine::Routine qo_Anim_M::StartWait(float seconds) {
    co_await engine::WaitSeconds(seconds);
    isReady = true;
    OnReady();
}

void qo_Anim_M::StartLayerAndWait() {
    Bind();
    if (!gameObject()->activeInHierarchy()) {
        // Nothing would resume the routines: take the move at once.
        isReady = true;
        OnReady();
        return;
    }
    StartCoroutine(ChangeAnim());
    // Drops an earlier wait first, so only one can be pending and OnReady is not called twice for
    // one start.
    CancelStartWait();
    startWait_ = StartCoroutine(StartWait(startDuration));
}

void qo_Anim_M::CancelStartWait() {
    if (startWait_) StopCoroutine(startWait_);
    startWait_ = {};
}

void qo_Anim_M::Halt() {
    StopAllCoroutines();
    startWait_ = {};
}

void qo_Anim_M::SetBoolParam(int id, bool value) {
    if (engine::Animator* a = anim.get()) a->SetBool(id, value);
}

void qo_Anim_M::SetTriggerParam(int id) {
    if (engine::Animator* a = anim.get()) a->SetTrigger(id);
}

engine::Transform& qo_Anim_M::RacerRoot() {
    engine::Transform* parent = transform().parent();
    return parent ? *parent : transform();
}

void qo_Anim_M::Launch(engine::Rigidbody& body) {
    body.SetIsKinematic(false);
    body.SetVelocity(engine::Vector3::zero());
    body.SetAngularVelocity(engine::Vector3::zero());
}

qo_stage* qo_Anim_M::RacerStage() const {
    const TLX_ActorControllerBase* racer = control.get();
    return racer ? racer->CurrentStage() : nullptr;
}

bool qo_Anim_M::Reproject(engine::Vector3& onPath) {
    qo_stage* stage = RacerStage();
    if (!stage) return false;
    onPath = stage->ReCalculateCurrentPosition(control.get());
    return true;
}

bool qo_Anim_M::LayerInMotionState() const {
    const engine::Animator* a = anim.get();
    return a && layerIndex < a->layerCount() && a->GetCurrentAnimatorStateInfo(layerIndex).IsTag("Motion");
}

bool qo_Anim_M::ReprojectPastStretch(engine::Vector3& onPath) {
    qo_stage* stage = RacerStage();
    TLX_ActorControllerBase* racer = control.get();
    if (!stage || !racer) return false;
    // Read before the projection, which updates the racer's distance and could move it into
    // another stretch.
    const MovementAnimationData stretch = stage->GetAnimationDataForDistance(racer->CurrentDistanceInStage);
    onPath = stage->ReCalculateCurrentPosition(racer);
    if (stretch.moveType != moveType || stretch.speedFactor > 0) return true;
    const auto& marks = stage->_splinePointsDistance;
    const int end = stretch.animationRange.y;
    if (end < 0 || static_cast<std::size_t>(end) >= marks.size()) return true;
    // Just past the end mark, but not beyond the stage: a mark at 12 gives 12.05, or 12.02 on a
    // stage 12.02 long.
    const float past = std::min(marks[static_cast<std::size_t>(end)] + 0.05f, stage->StageLength());
    if (racer->CurrentDistanceInStage > marks[static_cast<std::size_t>(end)]) return true;
    engine::Log::Warning("'" + stage->name() + "': the " + std::to_string(static_cast<int>(moveType)) +
                         " move ended short of its stretch's end; the racer is put there");
    // Distance and position are set together, so the next movement starts from the place where the
    // racer stands.
    racer->CurrentDistanceInStage = past;
    onPath = stage->GetSplineResultForDistance(past).position;
    return true;
}
