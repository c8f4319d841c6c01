/*
 * Runs the trampoline move as a chain of coroutines steered by playerState: a launch, a throw once
 * the ray finds a trampoline, then a landing that stops the body and puts the racer back on the
 * path. StartAnim comes first, since it returns the state to waiting, the one state Jump accepts.
 * Both flights measure a miss from the height Jump stores. Each routine that waits copies life_ at
 * its start and compares it afterwards, so raising the number retires it.
 */
#include "game/traversal/qo_T_anim.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/traversal/qo_Anim_Manager.h"

namespace {

const int kJumpTrampoline = engine::HashName("JumpTrampoline");
const int kOnTrampoline = engine::HashName("OnTrampoline");
const int kIsFalling = engine::HashName("IsFalling");

}  // namespace

// Speed and spin are cleared, then the kinematic switch takes the body out of reach of forces and
// gravity.
void qo_T_anim::ResetRigid() {
    engine::Rigidbody* b = rigid.get();
    if (!b) return;
    b->SetVelocity(engine::Vector3::zero());
    b->SetAngularVelocity(engine::Vector3::zero());
    b->SetIsKinematic(true);
}

void qo_T_anim::StartAnim() {
    Bind();
    isReady = false;
    applyRootMotion_ = false;
    playerState = PlayerState::waiting;
    StopAllCoroutines();
    ++life_;
    ResetRigid();
    if (qo_Anim_Manager* m = animControl.get()) m->SetInnerState(false);
    if (engine::Collider* c = bodyCollider.get()) c->SetEnabled(true);
    StartLayerAndWait();
}

// playerState keeps its last value here; the next StartAnim sets it back to waiting.
void qo_T_anim::EndAnim(bool /*resetFoward*/) {
    isReady = false;
    CancelStartWait();
    ++life_;  // a jump or bounce still under way must not fail the racer later
    if (engine::Collider* c = bodyCollider.get()) c->SetEnabled(false);
    qo_Anim_M::Stop();
}

// A second call in mid-air does nothing. The height is stored before the launch because the first
// check in JumpToTrampoline already compares against it.
void qo_T_anim::Jump() {
    if (playerState != PlayerState::waiting) return;
    engine::Rigidbody* b = rigid.get();
    safePosition = b ? b->transform().position().y : transform().position().y;
    playerState = PlayerState::jumping;
    SetBoolParam(kJumpTrampoline, true);
    if (gameObject()->activeInHierarchy()) StartCoroutine(JumpToTrampoline());
}

void qo_T_anim::TestDie() {
    StopAllCoroutines();
    // Raised before Die starts, so Die copies the new number and its own clean-up still runs.
    ++life_;
    if (gameObject()->activeInHierarchy()) StartCoroutine(Die());
}

// The ray is only 0.05 long and skips triggers, so a surface counts just at contact. The result
// points into the hit object's own tag: read it at once, don't keep it across a wait.
const std::string* qo_T_anim::SurfaceBelow() const {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(transform().position(), engine::Vector3::down(), hit, kRayLength, trampolineLayer,
                                  engine::QueryTriggerInteraction::Ignore))
        return nullptr;
    return hit.collider ? &hit.collider->gameObject()->tag : nullptr;
}

engine::Routine qo_T_anim::JumpToTrampoline() {
    const int life = life_;
    engine::Transform& root = RacerRoot();
    if (engine::Rigidbody* b = rigid.get()) {
        Launch(*b);
        // Equal parts forward and up: with forward at (0, 0, 1) the force is (0, 30, 30), a 45
        // degree push.
        b->AddForce((root.forward() + engine::Vector3::up()) * kJumpForce);
    }
    bool dying = false;
    while (playerState == PlayerState::jumping && life == life_) {
        // The miss test runs before the ray, so a racer already failing can't be caught by a
        // trampoline any more. The dying flag keeps Die from starting again on each step while the
        // loop goes on pulling the body down.
        if (transform().position().y < safePosition && !dying) {
            SetBoolParam(kIsFalling, true);
            dying = true;
            StartCoroutine(Die());
        }
        if (!dying) {
            const std::string* tag = SurfaceBelow();
            if (tag && *tag == "Trampoline") {
                SetBoolParam(kOnTrampoline, true);
                // The new state ends this loop at its next check, leaving the body to Bounce.
                playerState = PlayerState::onTrampoline;
                StartCoroutine(Bounce());
            }
        }
        if (engine::Rigidbody* b = rigid.get()) b->AddForce(engine::Vector3::down() * kExtraGravity);
        co_await engine::WaitFixedStep{};
    }
}

// The throw adds 45 forward and 300 up. A landing is looked for before a fall, and the fall limit
// is looser than in the jump: from a take-off height of 4, the jump fails below 4 but the bounce
// only below 2.5.
engine::Routine qo_T_anim::Bounce() {
    const int life = life_;
    engine::Transform& root = RacerRoot();
    if (engine::Rigidbody* b = rigid.get())
        b->AddForce((root.forward() * kBounceForward + engine::Vector3::up() * kBounceUp) * kBounceScale);
    bool dying = false;
    while (playerState == PlayerState::onTrampoline && life == life_) {
        const std::string* tag = SurfaceBelow();
        // No tag means still in the air, and the trampoline may still be underfoot just after the
        // throw; a hit with another tag is the platform.
        if (tag && *tag != "Trampoline") {
            Finish();
            break;
        }
        // Without this a throw that misses the platform would fall for ever.
        if (!dying && transform().position().y < safePosition - kBounceFallDepth) {
            SetBoolParam(kIsFalling, true);
            dying = true;
            StartCoroutine(Die());
        }
        if (engine::Rigidbody* b = rigid.get()) b->AddForce(engine::Vector3::down() * kBounceGravity);
        co_await engine::WaitFixedStep{};
    }
}

void qo_T_anim::Finish() {
    SetBoolParam(kOnTrampoline, false);
    playerState = PlayerState::finished;
    ResetRigid();
    if (gameObject()->activeInHierarchy()) StartCoroutine(FinishWait());
}

engine::Routine qo_T_anim::FinishWait() {
    const int life = life_;
    // Finish has made the body kinematic, so during this wait the landing clip's own movement can
    // carry it.
    applyRootMotion_ = true;
    co_await engine::WaitSeconds(endDuration);
    applyRootMotion_ = false;
    // Checked after root motion is switched off, so the flag is cleared even if the move ended
    // during the wait.
    if (life != life_) co_return;
    TLX_ActorControllerBase* racer = GetComponentInParent<TLX_ActorControllerBase>();
    bool again = false;
    if (racer)
        if (qo_stage* stage = racer->CurrentStage()) {
            const engine::Vector3 p = stage->ReCalculateCurrentPosition(racer);
            if (engine::Rigidbody* b = rigid.get())
                b->transform().SetPosition(p);
            else
                racer->transform().SetPosition(p);
            again = stage->GetAnimationDataForDistance(racer->CurrentDistanceInStage).moveType == MoveType::trampoline;
        }
    // Put back short of the trampoline stretch's end, the racer would stand there finished for
    // ever: it may jump again instead.
    if (again) {
        playerState = PlayerState::waiting;
        co_return;
    }
    if (qo_Anim_Manager* m = animControl.get()) m->SetInnerState(true);
}

// The life is copied before Fail: if the move is ended or restarted during the wait, the clean-up
// is skipped and can't switch off the collider of a later move.
engine::Routine qo_T_anim::Die() {
    const int life = life_;
    if (TLX_ActorControllerBase* racer = control.get()) racer->Fail(engine::Vector3::zero());
    co_await engine::WaitSeconds(kDieWait);
    if (life != life_) co_return;
    playerState = PlayerState::waiting;
    isReady = false;
    if (engine::Collider* c = bodyCollider.get()) c->SetEnabled(false);
}

// Adds the clip's displacement to the body by hand; its rotation is not applied. With a manager
// present, a move that isn't its current one must not push the body.
void qo_T_anim::OnAnimatorMove() {
    const engine::Animator* a = anim.get();
    engine::Rigidbody* b = rigid.get();
    if (!applyRootMotion_ || !a || !b || !LayerInMotionState()) return;
    const qo_Anim_Manager* m = animControl.get();
    if (m && m->currentAnim.get() != this) return;
    engine::Log::Log("root");
    engine::Transform& t = b->transform();
    t.SetPosition(t.position() + a->deltaPosition());
}
