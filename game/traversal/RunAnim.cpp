/*
 * Eases the run's forward value between 0 and 1, at the default rate taking half a second for the
 * full range.
 */
#include "game/traversal/RunAnim.h"

void RunAnim::StartAnim() {
    isReady = false;
    StartLayerAndWait();
}

void RunAnim::EndAnim(bool resetForward) {
    isReady = false;
    // The base Stop is named explicitly because this class's own Stop only eases forward down by
    // one frame.
    CancelStartWait();
    // A run handing over to the swing keeps its pace.
    if (resetForward) qo_Anim_M::Stop();
}

void RunAnim::Move() {
    forward = engine::Mathf::Clamp(forward + runAnimSmoothness * engine::Time::deltaTime(), 0.0f, 1.0f);
    SetForwardParam(forward);
}

void RunAnim::Stop() {
    forward = engine::Mathf::Clamp(forward - runAnimSmoothness * engine::Time::deltaTime(), 0.0f, 1.0f);
    SetForwardParam(forward);
}
