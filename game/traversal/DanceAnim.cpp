/*
 * Counts as ready at once, runs ChangeAnim if active, and ends by setting DanceId to -1.
 */
#include "game/traversal/DanceAnim.h"

#include "engine/anim/Animator.h"

void DanceAnim::StartAnim() {
    Bind();
    isReady = true;
    if (gameObject()->activeInHierarchy()) StartCoroutine(ChangeAnim());
}

void DanceAnim::EndAnim(bool /*resetForward*/) {
    if (engine::Animator* a = anim.get()) a->SetFloat(AnimParams::DanceId, -1);
}
