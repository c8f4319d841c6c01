/*
 * Runs one character model through its moves. Each frame's movement enters through Move, which
 * either shifts and turns the racer or, when the path asks for another move type, starts a switch.
 * A switch is a routine: it ends the current script, waits out its end duration, starts the next
 * script and waits until that one is ready. A fall turns the ragdoll on and blocks Move until
 * DisableRagdoll, which both ReSpawnPlayer and ResetAnim call. Respawning sets the new move
 * directly, while a full reset goes through a normal switch to running.
 */
#include "game/traversal/qo_Anim_Manager.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/anim/Ragdoll.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PositionFinder.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/traversal/qo_Anim_M.h"

namespace {

// The flags ResetBoolVariables clears. A move flag left out of this list would stay set through a
// reset.
const std::array<int, 11> kBoolParams{
    engine::HashName("IsForwardClimb"), engine::HashName("IsUpClimb"),  engine::HashName("OnRope"),
    engine::HashName("StartSwing"),     engine::HashName("OnSwing"),    engine::HashName("IsFalling"),
    engine::HashName("OnZipline"),      engine::HashName("OnRamp"),     engine::HashName("OnLadder"),
    engine::HashName("JumpTrampoline"), engine::HashName("OnTrampoline")};

// Layers 0..11 belong to the move types; the spare layer 12 is left to whoever uses it.
constexpr int kMoveLayerCount = 12;

const char* MoveTypeName(MoveType t) {
    // Indexed by the numeric value of the move type, so the order must follow the enum.
    static constexpr const char* names[] = {"run",  "unbalancedRun", "climbForward", "climbUp",
                                            "dance", "rope",         "swing",        "ramp",
                                            "zipline", "ladder",     "slideRun",     "trampoline"};
    const int i = static_cast<int>(t);
    return i >= 0 && i < 12 ? names[i] : "unknown";
}

bool IsBonusLevel() {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    return race && race->IsBonusLevel;
}

}  // namespace

void qo_Anim_Manager::Awake() {
    // References that are already set are kept; only empty ones are searched for among the
    // parents.
    if (!anim) anim = GetComponentInParent<engine::Animator>();
    if (!ragdollUtility) ragdollUtility = GetComponentInParent<engine::Ragdoll>();
    if (!rigid) rigid = GetComponentInParent<engine::Rigidbody>();
    if (!actor) actor = GetComponentInParent<TLX_ActorControllerBase>();
    if (!pelvis)
        if (engine::Ragdoll* r = ragdollUtility.get()) pelvis = r->pelvis();
    // The ragdoll moves the pelvis away from its place in the model, so DisableRagdoll needs this
    // starting position to put it back.
    if (engine::Rigidbody* p = pelvis.get()) pelvisLocalPosition = p->transform().localPosition();
    std::erase_if(anims, [](const engine::Ref<qo_Anim_M>& a) { return !a; });
    if (anims.empty()) {
        engine::Log::Error("qo_Anim_Manager on '" + name() + "': no move scripts; the model will not move");
        return;
    }
    currentAnim = anims.front();
    currentMoveType = currentAnim->moveType;
    // The script's own Awake may not have run yet. Bind does its work only once, so either order
    // is fine.
    currentAnim->Bind();
    currentAnim->StartAnim();
}

qo_Anim_M* qo_Anim_Manager::FindAnim(MoveType type) const {
    for (const auto& a : anims)
        if (qo_Anim_M* m = a.get(); m && m->moveType == type) return m;
    return nullptr;
}

bool qo_Anim_Manager::CanSwitchTo(MoveType type) {
    if (FindAnim(type)) return true;
    const int bit = static_cast<int>(type);
    // One bit for each type already reported: type 6 uses mask 64. A value outside 0 to 31 gets
    // mask 0 and is therefore logged every time.
    const std::uint32_t mask = bit >= 0 && bit < 32 ? 1u << bit : 0u;
    if (!(missingLogged_ & mask)) {
        missingLogged_ |= mask;
        engine::Log::Error("qo_Anim_Manager on '" + name() + "': no move script for move type " +
                           MoveTypeName(type) + " (" + std::to_string(bit) + "); staying in " +
                           MoveTypeName(currentMoveType));
    }
    return false;
}

void qo_Anim_Manager::Move(const MovementData& data, TLX_ActorControllerBase* racer) {
    qo_Anim_M* current = currentAnim.get();
    // Until the current script is ready the frame's movement is dropped, so the racer stands still
    // while a move starts.
    if (!current || !current->isReady || isRagdollActive || currentMoveType == MoveType::dance) return;
    // A stretch asking for a move this model has no script for is run in the current move.
    if (data.moveType != current->moveType && CanSwitchTo(data.moveType)) {
        StartChange(data.moveType);
        return;
    }
    // Movement cancels a stop request; otherwise Update would call Stop and set forward back to 0
    // every frame.
    isStoping = false;
    current->Move();
    if (current->forward <= 0 || !racer) return;
    engine::Transform& t = racer->transform();
    t.SetPosition(t.position() + data.MoveDistance);
    // Up a wall, a ladder or along a rope the racer keeps the facing it had before: the path
    // there may point straight up.
    const bool keepsFacing = current->moveType == MoveType::climbUp || current->moveType == MoveType::rope ||
                             current->moveType == MoveType::ladder;
    const engine::Vector3 facing = keepsFacing ? _lastMovementDirection : data.MoveDirection;
    // A direction shorter than about 0.00001 gives no usable facing, so the old rotation stays.
    if (facing.sqrMagnitude() > 1e-10f) t.SetRotation(engine::Quaternion::LookRotation(facing));
    if (!keepsFacing) _lastMovementDirection = data.MoveDirection;
}

void qo_Anim_Manager::Update() {
    if (!isStoping) return;
    if (qo_Anim_M* current = currentAnim.get()) current->Stop();
}

void qo_Anim_Manager::SetMoveType(MoveType type, const engine::Vector3& /*direction*/) {
    if (CanSwitchTo(type)) StartChange(type);
}

void qo_Anim_Manager::StartChange(MoveType type) {
    // An inactive object cannot run the routine, so the request is dropped.
    if (!gameObject()->activeInHierarchy()) return;
    // Starting a switch does not stop an earlier one. The new serial keeps the older routine from
    // clearing the newer handle when it finishes.
    switch_ = StartCoroutine(ChangeAnim(type, ++switchSerial_));
}

engine::Routine qo_Anim_Manager::ChangeAnim(MoveType newMoveType, int serial) {
    // A racer in ragdoll skips the end of its current move and the wait for it.
    if (!isRagdollActive) {
        if (qo_Anim_M* ending = currentAnim.get()) {
            // A switch to the swing keeps the running pace.
            ending->EndAnim(newMoveType != MoveType::swing);
            co_await engine::WaitSeconds(ending->endDuration);
        }
    }
    qo_Anim_M* next = FindAnim(newMoveType);
    if (!next) {
        if (serial == switchSerial_) switch_ = {};
        co_return;
    }
    currentAnim = next;
    next->StartAnim();
    // Watches whatever script is current, not the one started here, so a later switch that
    // replaces it is waited for instead.
    co_await engine::WaitUntil([this] {
        const qo_Anim_M* c = currentAnim.get();
        return !c || c->isReady;
    });
    // The type follows only when the script is ready; until then currentAnim is already the new
    // move while currentMoveType still names the old one.
    currentMoveType = newMoveType;
    if (serial == switchSerial_) switch_ = {};
}

float qo_Anim_Manager::DotVertical(const engine::Vector3& a, const engine::Vector3& b) {
    // Height is dropped and both vectors are scaled to length 1: (1, 9, 0) and (2, 0, 0) give 1. A
    // vector pointing straight up or down becomes zero, and the result is 0.
    engine::Vector3 fa(a.x, 0, a.z), fb(b.x, 0, b.z);
    fa = fa.magnitude() <= 1e-5f ? engine::Vector3::zero() : fa / fa.magnitude();
    fb = fb.magnitude() <= 1e-5f ? engine::Vector3::zero() : fb / fb.magnitude();
    return engine::Vector3::Dot(fa, fb);
}

void qo_Anim_Manager::SetTurn(const engine::Vector3& look) {
    engine::Animator* a = anim.get();
    if (!a) return;
    const engine::Vector3 d = look - transform().position();
    const engine::Vector3 f = transform().forward();
    const float dot = DotVertical(f, d);
    // The vertical part of the cross product of forward and target direction: positive when the
    // target is on the right, negative on the left.
    const float side = d.x * f.z - d.z * f.x;
    // A target 30 degrees to the right has a cosine of 0.866, so 0.134 * 4.75 gives a turn of
    // about 0.64. From about 38 degrees on, the turn is held at 1.
    const float target = engine::Mathf::Clamp((side > 0 ? 1 - dot : -(1 - dot)) * kTurnGain, -1.0f, 1.0f);
    const float turn = a->GetFloat(AnimParams::Turn);
    // Closes part of the gap each frame: 4 percent at 0.02 s. The clamp keeps a frame longer than
    // half a second from overshooting the target.
    a->SetFloat(AnimParams::Turn,
                turn + (target - turn) * engine::Mathf::Clamp(kTurnSmoothing * engine::Time::deltaTime(), 0.0f, 1.0f));
}

void qo_Anim_Manager::AddRagdollForce(const engine::Vector3& force) {
    // A body already down ignores further pushes, so the finder is told of each fall once.
    if (isRagdollActive) return;
    // The bonus crowd counts its fallen.
    if (IsBonusLevel())
        if (PositionFinder* finder = PositionFinder::instance.get()) finder->SetDiePlayer(this);
    isRagdollActive = true;
    SetInnerState(false);
    engine::Rigidbody* p = pelvis.get();
    if (p) p->gameObject()->SetActive(true);
    if (engine::Ragdoll* r = ragdollUtility.get())
        r->SetRagdoll(true);
    else
        engine::Log::Error("qo_Anim_Manager on '" + name() + "': no ragdoll; the fall is not shown");
    if (p) p->AddForce(force * kRagdollPushFactor, engine::ForceMode::VelocityChange);
    if (gameObject()->activeInHierarchy()) StartCoroutine(HideFallenBody());
}

engine::Routine qo_Anim_Manager::HideFallenBody() {
    co_await engine::WaitSeconds(kBonusBodyHideSeconds);
    // Asked after the wait, so the level's state at that moment decides; outside a bonus level the
    // body stays visible.
    if (!IsBonusLevel()) co_return;
    if (engine::Rigidbody* p = pelvis.get()) p->gameObject()->SetActive(false);
}

void qo_Anim_Manager::SetInnerState(bool value) {
    if (engine::CapsuleCollider* c = innerCapsule.get()) c->SetEnabled(value);
    // The inner body and capsule work as a pair: with true the capsule collides and physics moves
    // the body, with false neither happens.
    if (engine::Rigidbody* b = innerRigid.get()) b->SetIsKinematic(!value);
}

void qo_Anim_Manager::DisableRagdoll() {
    if (TLX_CharacterBase* model = GetComponentInParent<TLX_CharacterBase>()) model->ResetPlayer();
    if (engine::Rigidbody* p = pelvis.get()) {
        p->gameObject()->SetActive(true);
        p->transform().SetLocalPosition(pelvisLocalPosition);
    }
    if (engine::Ragdoll* r = ragdollUtility.get()) r->SetRagdoll(false);
    isRagdollActive = false;
}

void qo_Anim_Manager::ResetRigid() {
    engine::Rigidbody* b = rigid.get();
    if (!b) return;
    b->SetVelocity(engine::Vector3::zero());
    b->SetAngularVelocity(engine::Vector3::zero());
    // From here physics no longer moves the body; its position is set by code until a launch makes
    // it dynamic again.
    b->SetIsKinematic(true);
}

void qo_Anim_Manager::HaltMoves() {
    for (const auto& a : anims)
        if (qo_Anim_M* m = a.get()) m->Halt();
}

void qo_Anim_Manager::ReSpawnPlayer(MoveType moveType) {
    DisableRagdoll();
    ResetRigid();
    HaltMoves();
    // A switch still pending from before the fall must not land after the respawn.
    if (switch_) StopCoroutine(switch_);
    switch_ = {};
    // Without a script for the requested type the racer respawns in the move it had.
    qo_Anim_M* next = CanSwitchTo(moveType) ? FindAnim(moveType) : currentAnim.get();
    if (next) {
        currentAnim = next;
        currentMoveType = next->moveType;
        UpdateLayer(next->layerIndex);
        // No StartAnim runs here and HaltMoves has ended any pending wait, so nothing else would
        // make the move ready.
        next->isReady = true;
    }
    if (engine::Animator* a = anim.get()) {
        a->SetFloat(AnimParams::DanceId, -1);
        a->SetFloat(AnimParams::Forward, 0);
        a->SetFloat(AnimParams::Turn, 0);
    }
    SetInnerState(true);
    if (engine::Animator* a = anim.get()) {
        if (currentMoveType != MoveType::run) {
            a->Play("Idle", 0);
        } else {
            // Flags left from the abandoned move could pull the state machine back into it, so
            // they are cleared before Finish is triggered.
            ResetBoolVariables();
            a->SetTrigger(AnimParams::Finish);
        }
    }
}

void qo_Anim_Manager::ResetAnim() {
    HaltMoves();
    UpdateLayer(0);
    // Has to come before StartChange below, or it would stop the switch to running as well.
    StopAllCoroutines();
    switch_ = {};
    ResetRigid();
    if (engine::Animator* a = anim.get()) {
        a->SetFloat(AnimParams::DanceId, -1);
        a->SetFloat(AnimParams::Forward, 0);
        a->SetFloat(AnimParams::Turn, 0);
        ResetBoolVariables();
        a->SetTrigger(AnimParams::Finish);
    }
    if (CanSwitchTo(MoveType::run)) StartChange(MoveType::run);
    DisableRagdoll();
    SetInnerState(true);
}

void qo_Anim_Manager::StartDance(int danceId) {
    if (currentMoveType == MoveType::dance) return;
    if (!CanSwitchTo(MoveType::dance)) return;
    // Set before the switch instead of at its end: Move ignores the racer from now on, and a
    // second call returns early.
    currentMoveType = MoveType::dance;
    if (engine::Animator* a = anim.get()) a->SetFloat(AnimParams::DanceId, static_cast<float>(danceId));
    StartChange(MoveType::dance);
}

void qo_Anim_Manager::UpdateForward(float value) {
    if (engine::Animator* a = anim.get()) a->SetFloat(AnimParams::Forward, value);
}

float qo_Anim_Manager::GetForward() const {
    const engine::Animator* a = anim.get();
    return a ? a->GetFloat(AnimParams::Forward) : 0.0f;
}

float qo_Anim_Manager::GetAnimForward() const {
    const qo_Anim_M* c = currentAnim.get();
    // Reads 0 while a move is starting, even if its script still holds a forward amount.
    return c && c->isReady ? c->forward : 0.0f;
}

void qo_Anim_Manager::UpdateLayer(int layer) {
    engine::Animator* a = anim.get();
    if (!a) return;
    const int count = std::min(kMoveLayerCount, a->layerCount());
    for (int i = 0; i < count; ++i) a->SetLayerWeight(i, 0);
    // Exactly one move layer is left at full weight, which the next cross-fade needs to find its
    // old layer.
    a->SetLayerWeight(layer, 1);
}

void qo_Anim_Manager::ResetBoolVariables() {
    engine::Animator* a = anim.get();
    if (!a) return;
    for (int id : kBoolParams) a->SetBool(id, false);
}
