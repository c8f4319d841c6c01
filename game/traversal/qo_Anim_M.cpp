#include "game/traversal/qo_Anim_M.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/traversal/qo_Anim_Manager.h"

void qo_Anim_M::Bind() {
    if (bound_) return;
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
        w += 2 * step;
        t -= step;
        co_await engine::WaitFixedStep{};
    }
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
    CancelStartWait();
    startWait_ = StartCoroutine(StartWait(startDuration));
}

void qo_Anim_M::CancelStartWait() {
    if (startWait_) StopCoroutine(startWait_);
    startWait_ = {};
}
