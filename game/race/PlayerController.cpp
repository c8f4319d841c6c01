/*
 * Makes one racer the human player: it is dressed from the store, moved along the stage while its
 * score is counted, and offered a revive after a set number of failures. Move, Stop and
 * CheckForJump do nothing until GamePlayManager has the race started. Once Fail puts up the offer,
 * IsRevivePanelTrue drives the countdown in Update, and the offer ends in on_continue after a
 * rewarded video, in closeBtnRevivePanel, or in ReviveTimeUp.
 */
#include "game/race/PlayerController.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/course/ObstacleTransparencyCheckPoint.h"
#include "game/progression/GameManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/services/AdManager.h"
#include "game/services/FirebaseManager.h"
#include "game/store/TLX_StoreManager.h"
#include "game/tools/ColliderListener.h"
#include "game/sound/GameSounds.h"

namespace {
const bool kReset = engine::StaticResets::Register([] { PlayerController::Instance.reset(); });
}

void PlayerController::Awake() {
    // Set before the base Awake, so that code run from there already sees a player.
    IsPlayer = true;
    TLX_ActorControllerBase::Awake();
    if (Instance && Instance.get() != this) {
        engine::Log::Warning("PlayerController: a second player racer '" + name() + "' is removed");
        engine::Destroy(gameObject());
        return;
    }
    Instance = this;
}

void PlayerController::OnDestroy() {
    TLX_ActorControllerBase::OnDestroy();
    // The trigger handler captures a bare this, so it must be off the relay before the object
    // goes. The other handlers hold a Ref.
    if (auto* relay = ColliderListener.get()) relay->onTriggerEnter -= triggerToken_;
    if (GamePlayManager* race = GamePlayManager::Instance.get()) race->onGamePlayInitialized -= gameplayToken_;
    if (Instance.get() == this) Instance.reset();
}

void PlayerController::Start() {
    TLX_ActorControllerBase::Start();
    if (GamePlayManager* race = GamePlayManager::Instance.get()) {
        engine::Ref<PlayerController> self(this);
        // The store's items in use; without a store the defaults stand.
        gameplayToken_ = race->onGamePlayInitialized.Add([self] {
            PlayerController* p = self.get();
            if (!p) return;
            GameUI::TLX_StoreManager* store = GameUI::TLX_StoreManager::Instance.get();
            if (!store) {
                p->SetCharacterType(p->playerData.characterTypeId);
                return;
            }
            p->SetCharacterType(store->CharacterInUse());
            if (auto shirt = store->ShirtInUse()) p->SetCharacterTexture(shirt);
            p->SetAnimation(store->AnimationInUse());
        });
    }
    if (auto* relay = ColliderListener.get())
        triggerToken_ = relay->onTriggerEnter.Add([this](engine::Collider& other) {
            if (!IsActive || other.gameObject()->tag != "ObstacleTransparencyPoint") return;
            // One volume may clear several parts of an obstacle, a check point each.
            for (auto* point : other.gameObject()->GetComponents<ObstacleTransparencyCheckPoint>()) point->MakeObstacleTransparent(true);
        });
    if (GameManager* gm = GameManager::Instance.get()) playerData.name = gm->Nickname();
    engine::Ref<PlayerController> self(this);
    // A reward may arrive after this racer is gone; the Ref check then turns it into nothing. The
    // key must match the one Oncontinue passes to ShowRewardAd.
    AdManager::SetGrant("oncontinus", [self] {
        if (PlayerController* p = self.get()) p->on_continue();
    });
}

void PlayerController::Move() {
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race || !race->isGameStarted || IsLevelCompleted || !IsActive) return;
    if (CurrentStageIndex == 0 && engine::Mathf::Approximately(CurrentDistanceInStage, 0.0f))
        if (engine::Text* hint = holdToRunText.get()) hint->gameObject()->SetActive(false);
    qo_stage* stage = CurrentStage();
    if (!stage) return;
    const MovementData data = stage->EvaluateMovementVector(this);
    // With scorePerUnit at 5, a point needs more than 0.2 units. Two steps of 0.15 make 0.3: one
    // point, and the counter restarts at 0 without keeping the extra 0.1. The > 0 test also keeps
    // a zero setting out of the division.
    _distanceCounterForScore += data.MoveDistance.magnitude();
    if (race->scorePerUnit > 0 && _distanceCounterForScore > 1.0f / race->scorePerUnit) {
        race->SetScore(race->Score() + 1);
        _distanceCounterForScore = 0;
    }
    TLX_ActorControllerBase::Move(data);
}

void PlayerController::Stop() {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    if (race && race->isGameStarted) StopActor();
}

void PlayerController::CheckForJump() {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race || !race->isGameStarted || IsLevelCompleted || !IsActive) return;
    const qo_stage* stage = CurrentStage();
    if (!stage) return;
    // The move type at the racer's current distance picks the jump; on any other type the call
    // does nothing.
    const MoveType m = stage->GetAnimationDataForDistance(CurrentDistanceInStage).moveType;
    if (m == MoveType::swing)
        JumpToSwing();
    else if (m == MoveType::trampoline)
        JumpTopTrampoline();
}

void PlayerController::SetLevelComShown(bool on) {
    engine::GameObject* root = levelCom.get();
    if (!root) return;
    // Only ever switched on: the root is the finish panel, whose per-frame work and routines
    // keep running while it is hidden.
    if (on) root->SetActive(true);
    // Alpha alone would leave the hidden panel catching touches, so the other two flags go off
    // with it.
    if (auto* group = root->GetComponent<engine::CanvasGroup>()) {
        group->alpha = on ? 1.0f : 0.0f;
        group->interactable = on;
        group->blocksRaycasts = on;
    }
}

// A failure normally goes to the base class and costs one health. The one that brings cntyou to
// kReviveFail does neither: it shows the offer and returns. As the test is for equality, later
// failures take the normal path until ReviveTimeUp sets the count back to 0.
void PlayerController::Fail(const engine::Vector3& force) {
    if (!IsActive) return;
    GameSounds::PlayerFailed(force);
    ++cntyou;
    if (cntyou == kReviveFail) {
        SetLevelComShown(true);
        if (auto* p = revivePanel.get()) p->SetActive(true);
        if (auto* p = winPanel.get()) p->SetActive(false);
        if (auto* p = losePanel.get()) p->SetActive(false);
        IsRevivePanelTrue = true;
        return;
    }
    if (qo_stage* stage = CurrentStage()) stage->MakeObstaclesVisible();
    TLX_ActorControllerBase::Fail(force);
    --GameManager::health;
}

void PlayerController::Update() {
    if (!IsRevivePanelTrue) return;
    engine::Image* ring = h.get();
    if (!ring) {
        engine::Log::Warning("PlayerController: no revive ring; the offer runs out at once");
    } else if (ring->fillAmount < 1.0f) {
        // The ring is itself the timer: it fills from its present amount to 1 at
        // kRingFillPerSecond, and the offer stands until it is full.
        ring->fillAmount = std::min(1.0f, ring->fillAmount + kRingFillPerSecond * engine::Time::deltaTime());
        if (ring->fillAmount < 1.0f) return;
    }
    // Update can run again before the routine clears this flag, and a second routine must not
    // start.
    if (timeUpPending_) return;
    timeUpPending_ = true;
    StartCoroutine(ReviveTimeUp());
}

engine::Routine PlayerController::ReviveTimeUp() {
    co_await engine::NextFrame{};
    timeUpPending_ = false;
    // Time stops only when GameTime is set; on_continue sets the scale back to 1 under the same
    // condition.
    if (FirebaseManager::GameTime) engine::Time::SetTimeScale(0);
    cntyou = 0;
    if (engine::Image* ring = h.get()) ring->fillAmount = 0;
    IsRevivePanelTrue = false;  // the lose screen stands; no second countdown
    if (auto* p = revivePanel.get()) p->SetActive(false);
    if (auto* p = losePanel.get()) p->SetActive(true);
}

void PlayerController::Oncontinue() {
    // Without a video the reward never comes and the countdown runs out into the lose screen.
    if (AdManager* ads = AdManager::instance.get()) {
        ads->ShowRewardAd("oncontinus");
        return;
    }
    engine::Log::Warning("PlayerController: no rewarded advertisement available to continue");
}

void PlayerController::on_continue() {
    if (FirebaseManager::GameTime) engine::Time::SetTimeScale(1);
    IsRevivePanelTrue = false;
    if (auto* p = LAyout.get()) p->SetActive(false);
    // The model's body leaves kinematic mode so that physics moves it again.
    if (TLX_CharacterBase* model = SelectedCharacter.get())
        if (engine::Rigidbody* body = model->_rigidbody.get()) body->SetIsKinematic(false);
    if (auto* p = revivePanel.get()) p->SetActive(false);
    SetLevelComShown(false);
}

// Declining leads to the same lose panel as the countdown, without the wait. Clearing
// IsRevivePanelTrue is what keeps Update from running the ring on.
void PlayerController::closeBtnRevivePanel() {
    if (auto* p = revivePanel.get()) p->SetActive(false);
    if (auto* p = losePanel.get()) p->SetActive(true);
    IsRevivePanelTrue = false;
    if (FirebaseManager::GameTime) engine::Time::SetTimeScale(0);
}
