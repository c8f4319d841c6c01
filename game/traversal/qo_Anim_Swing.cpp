/*
 * Carries the racer over a gap by a swinging bar. Jump drives the states: from Waiting it leaps,
 * and from OnSwing it lets go. Collisions decide the rest, catching the bar while Jumping and
 * landing while Falling. Physics moves the body in the air, whereas on the bar it is kinematic and
 * Update places the racer under the grip. Several routines run beside this and share swingState
 * and life_; each remembers the life it began with and ends once StartAnim or EndAnim has raised
 * it.
 */
#include "game/traversal/qo_Anim_Swing.h"

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/tools/ColliderListener.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/qo_Anim_Manager.h"

namespace Anims {
namespace {

const int kStartSwing = engine::HashName("StartSwing");
const int kOnSwing = engine::HashName("OnSwing");
const int kIsFalling = engine::HashName("IsFalling");

}  // namespace

void qo_Anim_Swing::Awake() {
    qo_Anim_M::Awake();
    using Listener = ToolScripts::ColliderBridge::ColliderListener;
    Listener* listener = gameObject()->GetComponent<Listener>();
    if (!listener) listener = gameObject()->AddComponent<Listener>();
    _colliderListener = listener;
    // The listener may call after this script is gone, so the handler goes through a Ref;
    // OnDestroy also removes it by its token.
    engine::Ref<qo_Anim_Swing> self(this);
    collisionToken_ = listener->onCollisionEnter.Add([self](const engine::Collision& c) {
        if (qo_Anim_Swing* s = self.get()) s->OnCollision(c);
    });
}

void qo_Anim_Swing::OnDestroy() {
    if (auto* l = _colliderListener.get()) l->onCollisionEnter -= collisionToken_;
}

void qo_Anim_Swing::SetColliders(bool state) {
    for (const auto& h : handColliders)
        if (engine::Rigidbody* b = h.get()) {
            // Idle hands leave the physics world, body and all: they would only be tested
            // against every trigger the runner passes, and an empty body still sits in the
            // broadphase, re-sorted on every step the runner moves.
            if (state) b->SetEnabled(true);
            b->SetIsKinematic(!state);
            if (auto* c = b->GetComponent<engine::Collider>()) c->SetEnabled(state);
            if (!state) b->SetEnabled(false);
        }
}

void qo_Anim_Swing::ResetRigid() {
    engine::Rigidbody* b = rigid.get();
    if (!b) return;
    b->SetVelocity(engine::Vector3::zero());
    b->SetAngularVelocity(engine::Vector3::zero());
    b->SetIsKinematic(true);
}

void qo_Anim_Swing::StartAnim() {
    Bind();
    isReady = false;
    applyRootMotion_ = false;
    // Clears the routines of an earlier ride, so it must come before StartLayerAndWait and Test
    // start the new ones.
    StopAllCoroutines();
    ++life_;
    ResetRigid();
    swingState = SwingState::Waiting;
    if (qo_Anim_Manager* m = animControl.get()) m->SetInnerState(false);
    SetColliders(true);
    if (engine::Collider* c = bodyCollider.get()) c->SetEnabled(true);
    StartLayerAndWait();
    if (gameObject()->activeInHierarchy()) StartCoroutine(Test());
}

void qo_Anim_Swing::EndAnim(bool /*resetForward*/) {
    isReady = false;
    CancelStartWait();
    ++life_;  // a jump or fall still under way must not fail the racer later
    SetBoolParam(kOnSwing, false);
    SetBoolParam(kStartSwing, false);
    SetBoolParam(kIsFalling, false);
    ResetRigid();
    // The hands and the body collider only matter while the move runs; left on they would
    // keep touching scenery for the rest of the race.
    SetColliders(false);
    if (engine::Collider* c = bodyCollider.get()) c->SetEnabled(false);
    qo_Anim_M::Stop();
}

// Runs the Forward parameter down from its current value, one step per fixed update, so the
// running pace fades out while the racer waits to jump. It ends at 0 or when the time is up.
engine::Routine qo_Anim_Swing::Test() {
    engine::Animator* a = anim.get();
    float value = a ? a->GetFloat(AnimParams::Forward) : 0.0f;
    float timer = kRunOutSeconds;
    while (timer > 0 && value > 0) {
        value -= kRunOutStep;
        if ((a = anim.get())) a->SetFloat(AnimParams::Forward, value);
        timer -= engine::Time::deltaTime();
        co_await engine::WaitFixedStep{};
    }
}

void qo_Anim_Swing::Jump() {
    // Input counts only once the move is ready, and then only in Waiting or OnSwing; a press in
    // mid-air does nothing.
    if (!isReady) return;
    if (swingState == SwingState::Waiting) {
        SetBoolParam(kStartSwing, true);
        swingState = SwingState::Jumping;
        applyRootMotion_ = true;
        if (gameObject()->activeInHierarchy()) StartCoroutine(JumpToSwingRoutine());
    } else if (swingState == SwingState::OnSwing) {
        JumpFromSwing();
    }
}

engine::Routine qo_Anim_Swing::JumpToSwingRoutine() {
    const int life = life_;
    engine::Transform& root = RacerRoot();
    if (engine::Rigidbody* b = rigid.get()) {
        Launch(*b);
        // Forward and up weigh the same, so on level ground the push goes up at 45 degrees with
        // about 1.41 times kJumpForce.
        b->AddForce((root.forward() + engine::Vector3::up()) * kJumpForce);
    }
    // The take-off height stays the reference for the whole ride: for a missed bar, for a valid
    // landing and for a fall after letting go.
    _safePosition = transform().position().y;
    // Past the fall (the die routine is back to Waiting) there is nothing left to push.
    while (swingState != SwingState::OnSwing && swingState != SwingState::Waiting && life == life_) {
        // Dropping below take-off height without a bar is a miss: after leaving at height 5, the
        // racer fails as soon as it is under 5.
        if (transform().position().y < _safePosition && swingState == SwingState::Jumping) {
            SetBoolParam(kIsFalling, true);
            swingState = SwingState::Falling;
            StartCoroutine(Die());
        }
        if (engine::Rigidbody* b = rigid.get()) b->AddForce(engine::Vector3::down() * kExtraGravity);
        co_await engine::WaitFixedStep{};
    }
}

void qo_Anim_Swing::OnCollision(const engine::Collision& collision) {
    if (!isReady || !collision.gameObject) return;
    const std::string& tag = collision.gameObject->tag;
    if (tag == "Swing" && swingState == SwingState::Jumping) {
        auto* grip = collision.gameObject->GetComponentInChildren<engine::CapsuleCollider>();
        // The grip is the capsule on or below the struck object; without one the racer hangs from
        // the struck object itself.
        _activeSwing = grip ? grip->gameObject() : collision.gameObject;
        _animationScript = _activeSwing->GetComponentInParent<ToolScripts::AnimationScript>();
        CatchSwing();
    } else if (tag == "Ground" && swingState == SwingState::Falling) {
        // Ground well below the take-off height is not a landing. The state stays Falling, so the
        // fall goes on towards failing.
        if (transform().position().y < _safePosition - kLandingTolerance) return;
        // Leaving Falling ends the JumpToGround loop and makes further ground contacts count for
        // nothing.
        swingState = SwingState::Grounded;
        applyRootMotion_ = false;
        SetBoolParam(kStartSwing, false);
        SetBoolParam(kOnSwing, false);
        SetBoolParam(kIsFalling, false);
        SetTriggerParam(AnimParams::Finish);
        ResetRigid();
        qo_Anim_Manager* m = animControl.get();
        if (m) m->SetInnerState(true);
        // The landing spot is moved onto the stage path, so that running continues from a distance
        // that matches the position.
        if (TLX_ActorControllerBase* racer = control.get())
            if (qo_stage* stage = racer->CurrentStage()) racer->transform().SetPosition(stage->ReCalculateCurrentPosition(racer));
        if (m) m->SetMoveType(MoveType::run, RacerRoot().forward());
    }
}

void qo_Anim_Swing::CatchSwing() {
    // Changed first, because SwingLoop runs only in this state and JumpToSwingRoutine stops adding
    // gravity once it sees it.
    swingState = SwingState::OnSwing;
    if (gameObject()->activeInHierarchy()) StartCoroutine(SwingLoop());
    ResetRigid();
    // Hands that hold the bar would keep a deep contact with it for the whole ride.
    SetColliders(false);
    SetBoolParam(kOnSwing, true);
}

void qo_Anim_Swing::Update() {
    if (!isReady || swingState != SwingState::OnSwing) return;
    const engine::GameObject* grip = _activeSwing.get();
    if (!grip) return;
    engine::Transform& root = RacerRoot();
    // Places the root so that the grip is offset.y above and offset.z ahead of it. With a grip at
    // height 5 and offsets 2 and 0.3, an upright racer is at height 3, 0.3 behind the bar.
    root.SetPosition(grip->transform().position() - root.up() * actorPositionOffset.y -
                     root.forward() * actorPositionOffset.z);
}

engine::Routine qo_Anim_Swing::SwingLoop() {
    const int life = life_;
    co_await engine::WaitSeconds(kLoopDelay);
    while (swingState == SwingState::OnSwing && life == life_) {
        co_await engine::WaitEndOfFrame{};
        // The racer may have let go during the wait; without this second check the loop pose would
        // be played over the jump.
        if (swingState != SwingState::OnSwing || life != life_) break;
        const ToolScripts::AnimationScript* script = _animationScript.get();
        const float position = script ? script->GetSwingPosition() : 1.0f;
        // Ties the pose to the bar by playing the last part of the clip: position 0 gives 0.7, 0.5
        // gives 0.85 and 1 gives the end. Without a script the end pose is held.
        if (engine::Animator* a = anim.get()) a->Play("Swing Loop", layerIndex, 0.7f + 0.3f * position);
    }
}

void qo_Anim_Swing::JumpFromSwing() {
    // A landing is accepted only in Falling, so letting go has to enter it at once, before there
    // is a real fall.
    swingState = SwingState::Falling;
    SetBoolParam(kOnSwing, false);
    if (gameObject()->activeInHierarchy()) StartCoroutine(JumpToGround());
}

engine::Routine qo_Anim_Swing::JumpToGround() {
    const int life = life_;
    engine::Transform& root = RacerRoot();
    if (engine::Rigidbody* b = rigid.get()) {
        Launch(*b);
        b->AddForce((root.forward() + engine::Vector3::up()) * kJumpOffForce);
    }
    bool dying = false;
    while (swingState != SwingState::Grounded && swingState != SwingState::Waiting && life == life_) {
        // Letting go allows a drop of kFallDepth below take-off height. The flag starts Die only
        // once, while the loop keeps adding gravity until Die sets Waiting.
        if (transform().position().y < _safePosition - kFallDepth && !dying) {
            SetBoolParam(kIsFalling, true);
            dying = true;
            StartCoroutine(Die());
        }
        if (engine::Rigidbody* b = rigid.get()) b->AddForce(engine::Vector3::down() * kExtraGravity);
        co_await engine::WaitFixedStep{};
    }
}

engine::Routine qo_Anim_Swing::Die() {
    const int life = life_;
    if (TLX_ActorControllerBase* racer = control.get()) racer->Fail(engine::Vector3::zero());
    co_await engine::WaitSeconds(kDieWait);
    // If the move was ended or started again during the wait, its new state must not be
    // overwritten.
    if (life != life_) co_return;
    // Also the signal on which the two jump routines stop pushing the body.
    swingState = SwingState::Waiting;
    isReady = false;
    // The fallen body drops through everything until the respawn puts it back.
    if (engine::Collider* c = bodyCollider.get()) c->SetEnabled(false);
}

void qo_Anim_Swing::OnAnimatorMove() {
    const engine::Animator* a = anim.get();
    engine::Rigidbody* b = rigid.get();
    // Root motion applies only between the leap and the landing, and only in states tagged
    // "Motion"; at other times the clip's own movement is ignored.
    if (!applyRootMotion_ || !a || !b || !LayerInMotionState()) return;
    const qo_Anim_Manager* m = animControl.get();
    if (m && m->currentAnim.get() != this) return;
    engine::Transform& t = b->transform();
    // Only the position is taken from the clip; its rotation is not applied, so the racer keeps
    // its facing.
    t.SetPosition(t.position() + a->deltaPosition());
}

}  // namespace Anims
