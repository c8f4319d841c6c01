/*
 * Starts and ends this move through the base class's layer helpers.
 */
#include "game/traversal/qo_run_anim.h"

void qo_run_anim::StartAnim() {
    isReady = false;
    StartLayerAndWait();
}

void qo_run_anim::EndAnim(bool /*resetForward*/) {
    isReady = false;
    CancelStartWait();
    qo_Anim_M::Stop();
}
