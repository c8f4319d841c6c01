#include "game/race/TLX_ActorControllerBase.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/LevelManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/traversal/qo_Anim_M.h"
#include "game/traversal/qo_Anim_Manager.h"

void TLX_ActorControllerBase::Awake() {
    if (!SelectedCharacter && !characters.empty()) SelectedCharacter = characters.front();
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

void TLX_ActorControllerBase::Fail(const engine::Vector3& ragdollForce) {
    if (!IsActive) return;
    if (ragdollForce.magnitude() > 0) AddRagdollForce(ragdollForce);
    IsActive = false;
    onStageFailed.Raise(CurrentStage());
    const GamePlayManager* race = GamePlayManager::Instance.get();
    if (race && race->IsBonusLevel) return;
    const float delay = race ? race->actorRespawnTime : 1.0f;
    if (gameObject()->activeInHierarchy()) StartCoroutine(RespawnLater(delay));
}

engine::Routine TLX_ActorControllerBase::RespawnLater(float seconds) {
    co_await engine::WaitSeconds(seconds);
    Respawn();
}

void TLX_ActorControllerBase::Respawn() {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    if (race && race->IsBonusLevel) return;
    qo_stage* stage = CurrentStage();
    const MoveType m = stage ? stage->GetAnimationDataForDistance(0).moveType : MoveType::run;
    if (qo_Anim_Manager* anim = animController()) anim->ReSpawnPlayer(m);
    CurrentDistanceInStage = 0;
    IsActive = true;
    if (stage) {
        const engine::SplineSample start = stage->GetSplineResultForDistance(0);
        transform().SetPosition(start.position);
        if (start.forward.sqrMagnitude() > 1e-10f) transform().SetRotation(engine::Quaternion::LookRotation(start.forward));
    }
    if (TLX_CharacterBase* model = SelectedCharacter.get())
        if (engine::GameObject* inner = model->InnerObject.get()) {
            engine::Vector3 p = inner->transform().localPosition();
            p.x = stage && stage->actorMustWalkInMiddle ? -0.08f : model->PositionOffset();
            inner->transform().SetLocalPosition(p);
        }
}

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
    const int dance = engine::Random::Range(kFirstLoseDance, kLoseDanceEnd);
    if (qo_Anim_Manager* m = animController()) m->StartDance(dance);
}
