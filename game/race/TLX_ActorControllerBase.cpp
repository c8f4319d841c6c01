/*
 * Takes a racer through the course stage by stage: it turns collisions into falls and falls into
 * respawns, and turns reaching the end of a stage into the next stage or the finish. The stage
 * index and the distance in that stage are the shared state; the current stage is looked up from
 * the index each time, so changing the index redirects everything that follows. IsActive marks a
 * racer on its feet and gates falling. Animation work goes to the controller of the selected
 * model, and without a model those calls do nothing. Delayed work holds a Ref to the racer and
 * checks it before acting.
 */
#include "game/race/TLX_ActorControllerBase.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/LevelManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/tools/ColliderListener.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/traversal/TLX_FallingRoadScript.h"
#include "game/traversal/TLX_LevelEndParticleScript.h"
#include "game/traversal/qo_Anim_M.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/traversal/qo_Anim_Swing.h"
#include "game/traversal/qo_T_anim.h"

// A selection made beforehand is kept; otherwise the first model is taken. The collision relay is
// found or added here so that Start has one to subscribe to.
void TLX_ActorControllerBase::Awake() {
    if (!SelectedCharacter && !characters.empty()) SelectedCharacter = characters.front();
    using Relay = ToolScripts::ColliderBridge::ColliderListener;
    auto* relay = gameObject()->GetComponent<Relay>();
    if (!relay) relay = gameObject()->AddComponent<Relay>();
    this->ColliderListener = relay;
}

void TLX_ActorControllerBase::Start() {
    if (auto* relay = ColliderListener.get()) {
        collisionToken_ = relay->onCollisionEnter.Add([this](const engine::Collision& c) { OnObstacleHit(c); });
        triggerToken_ = relay->onTriggerEnter.Add([this](engine::Collider& other) { OnTrigger(other); });
    }
    // The index has already moved on when this event is raised between stages, so the delayed call
    // fades for the stage being entered, not the one just completed.
    onStageCompleted += [this](qo_stage*) {
        engine::Ref<TLX_ActorControllerBase> self(this);
        Later(kOpacityDelay, [self] {
            if (auto* racer = self.get()) racer->ApplyStageOpacity();
        });
    };
}

void TLX_ActorControllerBase::OnDestroy() {
    if (auto* relay = ColliderListener.get()) {
        relay->onCollisionEnter -= collisionToken_;
        relay->onTriggerEnter -= triggerToken_;
    }
}

// The scheduler is preferred because its wait does not run on this object. The racer's own routine
// is started only while its object is active in the hierarchy; otherwise the call is dropped.
void TLX_ActorControllerBase::Later(float seconds, engine::Callback<void()> fn) {
    if (TLX_BasicCoroutineHandler* h = TLX_BasicCoroutineHandler::Instance.get()) {
        h->WaitForSeconds(seconds, std::move(fn));
        return;
    }
    if (gameObject()->activeInHierarchy()) StartCoroutine(DelayedCall(seconds, std::move(fn)));
}

void TLX_ActorControllerBase::AtEndOfFrame(engine::Callback<void()> fn) {
    if (TLX_BasicCoroutineHandler* h = TLX_BasicCoroutineHandler::Instance.get()) {
        h->WaitForEndOfFrame(std::move(fn));
        return;
    }
    // Without a scheduler the placement happens at once rather than never.
    fn();
}

// The callback is taken by value so that the coroutine's frame owns it until the wait is over; a
// reference could dangle by then.
engine::Routine TLX_ActorControllerBase::DelayedCall(float seconds, engine::Callback<void()> fn) {
    co_await engine::WaitSeconds(seconds);
    fn();
}

void TLX_ActorControllerBase::ApplyStageOpacity() {
    if (IsPlayer) return;
    const qo_stage* stage = CurrentStage();
    SetOpacity(stage && stage->actorMustWalkInMiddle ? 0.5f : 1.0f);
}

// With stages of length 10, 20 and 30, index 2 and distance 5, the result is 10 + 20 + 5 = 35. The
// second loop bound covers an index beyond the last stage, and without a course only the current
// distance counts.
float TLX_ActorControllerBase::CompletedPathLength() const {
    const LevelManager* level = LevelManager::Instance.get();
    float sum = CurrentDistanceInStage;
    if (!level) return sum;
    for (int i = 0; i < CurrentStageIndex && i < static_cast<int>(level->_stages.size()); ++i)
        if (qo_stage* stage = level->_stages[static_cast<std::size_t>(i)].get()) sum += stage->StageLength();
    return sum;
}

float TLX_ActorControllerBase::GetCompletedPathRatio() const {
    const LevelManager* level = LevelManager::Instance.get();
    if (!level || level->TotalLevelLength <= 0) return 0;
    return CompletedPathLength() / level->TotalLevelLength;
}

// Index and distance change at once but the transform follows at the end of the frame. Two changes
// in one frame both place the racer at the later stage, because the stage is looked up when the
// callback runs.
void TLX_ActorControllerBase::SetCurrentStage(int index) {
    CurrentDistanceInStage = 0;
    CurrentStageIndex = index;
    engine::Ref<TLX_ActorControllerBase> self(this);
    AtEndOfFrame([self] {
        if (auto* racer = self.get()) racer->PlaceAtStageStart();
    });
}

void TLX_ActorControllerBase::PlaceAtStageStart() {
    qo_stage* stage = CurrentStage();
    if (!stage) return;
    const engine::SplineSample start = stage->GetSplineResultForDistance(0);
    transform().SetPosition(stage->splineComputer ? start.position : stage->transform().position());
    // A direction of almost no length gives no usable rotation, so the racer then keeps the one it
    // has.
    if (start.forward.sqrMagnitude() > 1e-10f) transform().SetRotation(engine::Quaternion::LookRotation(start.forward));
}

// The finished stage is fetched first because SetCurrentStage changes what CurrentStage returns,
// and listeners must receive the stage that was completed. A missing stage is treated like the
// final one and ends the course for this racer.
void TLX_ActorControllerBase::StageCompleted() {
    qo_stage* s = CurrentStage();
    if (s && !s->finalStage) {
        SetCurrentStage(CurrentStageIndex + 1);
        onStageCompleted.Raise(s);
        return;
    }
    IsLevelCompleted = true;
    GamePlayManager* race = GamePlayManager::Instance.get();
    bool winner = true;
    if (race) {
        const auto finished = race->GetFinishedPlayers();
        const auto active = race->GetActiveActors();
        if (finished.size() + 1 >= active.size()) {
            winner = std::any_of(finished.begin(), finished.end(), [](const engine::Ref<TLX_ActorControllerBase>& r) {
                return r && !r->IsLevelCompleted;
            });
        }
    }
    const bool bonus = race && race->IsBonusLevel;
    // On a bonus level the finish dance plays whatever the result of the arrival check.
    if (bonus || winner) {
        PlayFinishAnimation();
        if (IsPlayer && s)
            if (auto* effect = s->gameObject()->GetComponentInChildren<TLX_LevelEndParticleScript>(true)) effect->PlayParticle();
    } else {
        PlayLoseAnimation();
    }
    onStageCompleted.Raise(s);
    if (onActorCompletedLevel) {
        auto callback = onActorCompletedLevel;  // it may be replaced while it runs
        callback();
    }
    // Reported last, after the listeners and the callback have run, and for the player only; a
    // bot's arrival ends with its callback.
    if (IsPlayer && race) race->LevelCompleted();
}

// The push points from the first contact towards the racer, flattened to the ground plane. With no
// contact, or one straight above or below, the direction is zero and Fail gets no force.
void TLX_ActorControllerBase::OnObstacleHit(const engine::Collision& collision) {
    if (!collision.gameObject || collision.gameObject->tag != "Obstacle") return;
    const GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race || !race->isGameStarted) return;
    if (TLX_CharacterBase* model = SelectedCharacter.get())
        if (engine::Rigidbody* body = model->_rigidbody.get()) body->SetIsKinematic(true);
    engine::Vector3 d{};
    if (!collision.contacts.empty()) {
        d = transform().position() - collision.contacts.front().point;
        d.y = 0;
        d = d.magnitude() > 1e-5f ? d.normalized() : engine::Vector3::zero();
    }
    engine::Vector3 f{};
    const float dd = engine::Vector3::Dot(d, d);
    if (dd > 0) {
        // Keeps only the part of the relative velocity that lies along d. For d = (0, 0, -1) and
        // velocity (2, 0, -3) the dot product is 3 and v is (0, 0, -3); with the lift and the
        // scaling f becomes (0, 10, -300), which is then cut to length 15.
        const engine::Vector3 v = d * (engine::Vector3::Dot(collision.relativeVelocity, d) / dd);
        f = (v + engine::Vector3(0, 0.1f, 0)) * 100.0f;
        if (f.sqrMagnitude() > kMaxHitForce * kMaxHitForce) f = f.normalized() * kMaxHitForce;
    }
    Fail(f);
}

void TLX_ActorControllerBase::OnTrigger(engine::Collider& other) {
    if (other.gameObject()->tag != "FallingRoad") return;
    // A racer already down cannot fall with the road, so it must not set it off either.
    if (!IsActive) return;
    if (auto* road = other.gameObject()->GetComponentInParent<TLX_FallingRoadScript>())
        road->StartFalling(this);
    else
        engine::Log::Warning("FallingRoad trigger '" + other.gameObject()->name + "' has no TLX_FallingRoadScript above it");
}

// Clearing _visible keeps the racer hidden through a later change of model, until SetVisible(true)
// is called. On a bonus level the base Respawn returns at once, so there only the hiding and the
// animation reset take effect.
void TLX_ActorControllerBase::ResetActor() {
    for (const auto& ref : characters)
        if (TLX_CharacterBase* model = ref.get()) model->SetRenderersEnabled(false);
    _visible = false;
    if (qo_Anim_Manager* m = animController()) m->ResetAnim();
    Respawn();
}

void TLX_ActorControllerBase::JumpToSwing() {
    qo_Anim_Manager* m = animController();
    auto* swing = m ? dynamic_cast<Anims::qo_Anim_Swing*>(m->FindAnim(MoveType::swing)) : nullptr;
    if (!swing) {
        if (m) engine::Log::Warning("JumpToSwing on '" + name() + "': the model has no swing script");
        return;
    }
    swing->Jump();
}

void TLX_ActorControllerBase::JumpTopTrampoline() {
    qo_Anim_Manager* m = animController();
    auto* trampoline = m ? dynamic_cast<qo_T_anim*>(m->FindAnim(MoveType::trampoline)) : nullptr;
    if (!trampoline) {
        if (m) engine::Log::Warning("JumpTopTrampoline on '" + name() + "': the model has no trampoline script");
        return;
    }
    // Its jump takes no notice of readiness: a press before the move has started would launch
    // a body that the start then stops again.
    if (m->currentAnim.get() != trampoline) return;
    trampoline->Jump();
}

qo_Anim_Manager* TLX_ActorControllerBase::animController() const {
    const TLX_CharacterBase* model = SelectedCharacter.get();
    return model ? model->animController.get() : nullptr;
}

qo_stage* TLX_ActorControllerBase::CurrentStage() const {
    const LevelManager* level = LevelManager::Instance.get();
    return level ? level->GetStage(CurrentStageIndex) : nullptr;
}

float TLX_ActorControllerBase::GetAnimForward() const {
    const qo_Anim_Manager* m = animController();
    return m ? m->GetAnimForward() : 1.0f;
}

bool TLX_ActorControllerBase::IsRunReady() const {
    const qo_Anim_Manager* m = animController();
    if (!m || m->currentMoveType != MoveType::run) return false;
    const qo_Anim_M* current = m->currentAnim.get();
    return current && current->isReady;
}

void TLX_ActorControllerBase::SetTurn(const engine::Vector3& look) {
    if (qo_Anim_Manager* m = animController()) m->SetTurn(look);
}

// The stop request comes after the move and is repeated on each call once the course is completed,
// so a move that itself completes the course is followed by a stop in the same call.
void TLX_ActorControllerBase::Move(const MovementData& data) {
    if (qo_Anim_Manager* m = animController()) m->Move(data, this);
    if (IsLevelCompleted) StopActor();
}

void TLX_ActorControllerBase::StopActor() {
    if (qo_Anim_Manager* m = animController()) m->isStoping = true;
}

void TLX_ActorControllerBase::AddRagdollForce(const engine::Vector3& force) {
    if (qo_Anim_Manager* m = animController()) m->AddRagdollForce(force);
}

// The IsActive check lets one fall schedule one respawn, however many obstacles are touched while
// down. The flag is cleared before the event, so listeners already see the racer as down. Without
// a race controller the respawn comes after one second.
void TLX_ActorControllerBase::Fail(const engine::Vector3& ragdollForce) {
    if (!IsActive) return;
    const GamePlayManager* race = GamePlayManager::Instance.get();
    // A crowd member never gets up again: even a touch without a push throws it down.
    const bool bonus = race && race->IsBonusLevel;
    if (ragdollForce.magnitude() > 0 || bonus) AddRagdollForce(ragdollForce);
    IsActive = false;
    onStageFailed.Raise(CurrentStage());
    if (bonus) return;
    const float delay = race ? race->actorRespawnTime : 1.0f;
    engine::Ref<TLX_ActorControllerBase> self(this);
    Later(delay, [self] {
        if (auto* racer = self.get()) racer->Respawn();
    });
}

void TLX_ActorControllerBase::Respawn() {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    if (race && race->IsBonusLevel) return;
    // A start stage other than -1 overrides the stage the racer fell on. It has to be set before
    // CurrentStage is read, so that the move type, position and offset below all belong to the new
    // stage.
    if (GamePlayManager::StartStageFrom != -1) SetCurrentStage(GamePlayManager::StartStageFrom);
    qo_stage* stage = CurrentStage();
    const MoveType m = stage ? stage->GetAnimationDataForDistance(0).moveType : MoveType::run;
    if (qo_Anim_Manager* anim = animController()) anim->ReSpawnPlayer(m);
    CurrentDistanceInStage = 0;
    IsActive = true;
    if (stage) {
        const engine::SplineSample start = stage->GetSplineResultForDistance(0);
        // Placed immediately rather than at the end of the frame, since the racer is active again
        // from here on.
        transform().SetPosition(start.position);
        if (start.forward.sqrMagnitude() > 1e-10f) transform().SetRotation(engine::Quaternion::LookRotation(start.forward));
    }
    if (TLX_CharacterBase* model = SelectedCharacter.get())
        if (engine::GameObject* inner = model->InnerObject.get()) {
            engine::Vector3 p = inner->transform().localPosition();
            // Only the sideways offset of the inner object changes: -0.08 on a walk-in-the-middle
            // stage, the model's own offset elsewhere. Setting it on each respawn also undoes the
            // value of an earlier stage.
            p.x = stage && stage->actorMustWalkInMiddle ? -0.08f : model->PositionOffset();
            inner->transform().SetLocalPosition(p);
        }
    ApplyStageOpacity();
}

// If several models share the id, all of them are activated and the last becomes the selection.
// Visibility is applied again at the end because a newly selected model may not have the racer's
// current setting.
void TLX_ActorControllerBase::SetCharacterType(int id) {
    playerData.characterTypeId = id;
    for (const auto& ref : characters) {
        TLX_CharacterBase* model = ref.get();
        if (!model) continue;
        const bool match = model->characterId == id;
        model->gameObject()->SetActive(match);
        if (match) SelectedCharacter = model;
    }
    SetVisible(_visible);
}

// The texture is recorded in playerData even when the model has no material to show it, so code
// reading the racer's shirt from there still gets it. The material is shared, so every renderer
// using it changes too.
void TLX_ActorControllerBase::SetCharacterTexture(std::shared_ptr<engine::Texture> texture) {
    playerData.skinTexture = texture;
    const TLX_CharacterBase* model = SelectedCharacter.get();
    engine::MeshRenderer* r = model ? model->meshRenderer.get() : nullptr;
    if (!r || !r->sharedMaterial()) {
        engine::Log::Warning("SetCharacterTexture on '" + name() + "': the selected model has no shirt material");
        return;
    }
    r->sharedMaterial()->SetMainTexture(std::move(texture));
}

void TLX_ActorControllerBase::SetVisible(bool value) {
    _visible = value;
    if (TLX_CharacterBase* model = SelectedCharacter.get()) model->SetRenderersEnabled(value);
}

void TLX_ActorControllerBase::PlayFinishAnimation() {
    if (qo_Anim_Manager* m = animController()) m->StartDance(playerData.finishAnimationId);
}

void TLX_ActorControllerBase::PlayLoseAnimation() {
    // The upper end is exclusive, so the dance is one of 15 to 19.
    const int dance = engine::Random::Range(kFirstLoseDance, kLoseDanceEnd);
    if (qo_Anim_Manager* m = animController()) m->StartDance(dance);
}
