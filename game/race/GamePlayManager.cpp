/*
 * Runs a race from level set-up to result. InitializeLevel builds a normal or bonus level and
 * readies the racers; StartSearching picks and dresses the opponents, StartGame opens the race,
 * and LevelCompleted ranks the racers, pays gold and, after a delay, has FinishLevel adjust the AI
 * strength and announce the result. Two lists tie these steps together: _activeActors sets lanes
 * and leader-bar slots, and _finishedActors is the ranking. Bonus rounds go through
 * PrepareActorsForBonusLevel and BonusLevelCompleted instead and leave _activeActors empty.
 * Delayed work holds a Ref to the manager and checks it before use.
 */
#include "game/race/GamePlayManager.h"

#include <algorithm>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "game/course/LevelManager.h"
#include "game/course/ObstacleTransparencyCheckPoint.h"
#include "game/progression/GameManager.h"
#include "game/progression/PrefKeys.h"
#include "game/progression/SeasonManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/FakeNicknames.h"
#include "game/ui/TLX_UiManager.h"
#include "game/race/PositionFinder.h"
#include "game/race/QORobortControl.h"
#include "game/race/TLX_BonusLevelCharactersController.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/traversal/Shake.h"
#include "game/traversal/TLX_LevelEndParticleScript.h"
#include "game/ui/LeaderBarManager.h"

namespace {
// A value of -1 in StartStageFrom or OpponentCount means no override: the stage or the number of
// bots then comes from the caller.
const bool kReset = engine::StaticResets::Register([] {
    GamePlayManager::Instance.reset();
    GamePlayManager::GlobalSpeedMultiplier = 1.0f;
    GamePlayManager::StartStageFrom = -1;
    GamePlayManager::OpponentCount = -1;
});
}

void GamePlayManager::Awake() {
    if (!Instance) Instance = this;
    isFirstGame = true;
}

void GamePlayManager::Start() {
    engine::Ref<GamePlayManager> self(this);
    // The level is built when the game reports itself initialized, not in Start. The token is kept
    // so that OnDestroy can take the handler off again.
    initToken_ = GameManager::OnGameInitialized.Add([self] {
        if (auto* race = self.get()) race->Initialize();
    });
}

void GamePlayManager::OnDestroy() {
    GameManager::OnGameInitialized -= initToken_;
    if (Instance.get() == this) Instance.reset();
}

TLX_ActorControllerBase* GamePlayManager::Player() const {
    for (const auto& ref : actors)
        if (ref && ref->IsPlayer) return ref.get();
    return nullptr;
}

int GamePlayManager::CurrentSeason() { return SeasonManager::CurrentSeason(); }
int GamePlayManager::CurrentStage() { return SeasonManager::CurrentStage(); }

int GamePlayManager::StageCountInCurrentSeason() const { return SeasonManager::StageCountInCurrentSeason(); }

// InitializeLevel raises onLevelInitialized before onGamePlayInitialized goes out, so handlers of
// the second event, such as the one that dresses the player, find the level already set up.
void GamePlayManager::Initialize() {
    if (TLX_UiManager* screens = TLX_UiManager::Instance.get()) screens->Initialize();
    if (TLX_ActorControllerBase* player = Player()) player->SetVisible(true);
    GameManager* gm = GameManager::Instance.get();
    InitializeLevel(0, gm ? gm->GetCurrentLevelData() : nullptr);
    onGamePlayInitialized.Raise();
}

// The order is fixed: settle the level and whether it is a bonus one, build it, ready the racers,
// then let Update and LateUpdate work and tell the listeners. isGameStarted goes back to false, so
// the race waits for StartGame.
void GamePlayManager::InitializeLevel(int stageIndex, LevelRef levelData) {
    if (isUseCustomLevel) {
        GameManager* gm = GameManager::Instance.get();
        if (gm && currentLevelForSettingsPanel >= 0 && currentLevelForSettingsPanel < static_cast<int>(gm->allLevels.size()))
            levelData = gm->allLevels[static_cast<std::size_t>(currentLevelForSettingsPanel)];
        else
            engine::Log::Warning("InitializeLevel: no level at index " + std::to_string(currentLevelForSettingsPanel) + "; the current level is used");
    }
    // A bonus level needs the bonus stages and crowd; without them a due one is not built.
    IsBonusLevel = SeasonManager::Instance().ShouldGoBonusLevel();
    if (IsBonusLevel) {
        const std::string problem = BonusLevelProblem();
        if (!problem.empty()) {
            IsBonusLevel = false;
            // The same problem can turn up at each level set-up, so a message equal to the last
            // one is not logged again.
            if (problem != bonusProblemLogged_)
                engine::Log::Error("InitializeLevel: the bonus level is skipped: " + problem + "; the season goes on");
            bonusProblemLogged_ = problem;
        }
    }
    LevelManager* builder = LevelManager::Instance.get();
    if (builder) {
        builder->CreateLevel(levelData, IsBonusLevel);
        if (auto* effect = builder->LevelEndParticle.get()) effect->StopParticle();
    } else {
        engine::Log::Error("InitializeLevel: no level builder in the scene");
    }
    if (auto* crowd = bonusLevelCharactersController.get()) crowd->gameObject()->SetActive(IsBonusLevel);
    // In a normal level a StartStageFrom other than -1 wins over stageIndex: 2 puts the racers at
    // stage index 2 even when 0 was asked for.
    if (IsBonusLevel)
        PrepareActorsForBonusLevel();
    else
        PrepareActorsForNormalLevel(StartStageFrom == -1 ? stageIndex : StartStageFrom);
    ObstacleTransparencyCheckPoint::MakeAllObstaclesVisible(scene());
    isGameStarted = false;
    _isLevelInitialized = true;
    // The racers reach their starts at the end of this frame; the camera follows them there.
    snapCameraFrames = 2;
    onLevelInitialized.Raise(builder ? builder->CurrentLevel : levelData);
}

// Racers that are switched off get the stage and the callback too, because SetOpponentCount may
// bring them in later. ResetActor is kept to the active ones here; StartSearching resets the
// chosen opponents once they are switched on.
void GamePlayManager::PrepareActorsForNormalLevel(int stageIndex) {
    _finishedActors.clear();
    engine::Ref<GamePlayManager> self(this);
    for (const auto& ref : actors) {
        TLX_ActorControllerBase* racer = ref.get();
        if (!racer) continue;
        racer->SetCurrentStage(stageIndex);
        racer->IsLevelCompleted = false;
        if (racer->gameObject()->activeInHierarchy()) racer->ResetActor();
        engine::Ref<TLX_ActorControllerBase> r(racer);
        racer->onActorCompletedLevel = [self, r] {
            if (auto* race = self.get())
                if (auto* who = r.get()) race->OnActorCompleted(who);
        };
    }
    // Without an override this leaves the player alone in _activeActors until StartSearching sets
    // the real number.
    SetOpponentCount(0);
    if (TLX_ActorControllerBase* player = Player()) player->SetVisible(true);
    SetCrowdActive(false);
}

void GamePlayManager::SetCrowdActive(bool active) {
    // Parked between bonus levels: out of the physics world and the frame's step lists.
    if (PositionFinder* finder = PositionFinder::instance.get())
        if (engine::GameObject* crowd = finder->bonusActors.get()) crowd->SetActive(active);
}

// A racer counts once, and its place in _finishedActors is its rank, so the order of these calls
// decides the result.
void GamePlayManager::OnActorCompleted(TLX_ActorControllerBase* racer) {
    if (std::find(_finishedActors.begin(), _finishedActors.end(), racer) != _finishedActors.end()) return;
    _finishedActors.emplace_back(racer);
    TLX_ActorControllerBase* player = Player();
    // With 3 active racers, two bots home and the player still running, 3 == 2 + 1 holds: the
    // player is appended as third and the race ends without waiting for the finish.
    if (TLX_FirebaseController::FinishLevelWhenLast && player && !player->IsLevelCompleted &&
        _activeActors.size() == _finishedActors.size() + 1) {
        _finishedActors.emplace_back(player);
        LevelCompleted();
    }
}

// Takes bots from the front of actors until the limit is reached and switches the rest off; a
// limit of 0 or less takes none. _activeActors is rebuilt on each call and follows the order of
// actors.
void GamePlayManager::SetOpponentCount(int opponentCount) {
    const int limit = OpponentCount != -1 ? OpponentCount : opponentCount;
    _activeActors.clear();
    int bots = 0;
    std::vector<TLX_ActorControllerBase*> aiActive;
    TLX_ActorControllerBase* player = nullptr;
    for (const auto& ref : actors) {
        TLX_ActorControllerBase* racer = ref.get();
        if (!racer) continue;
        if (racer->IsPlayer) {
            player = racer;
            _activeActors.emplace_back(racer);
            racer->gameObject()->SetActive(true);
        } else if (bots < limit) {
            ++bots;
            aiActive.push_back(racer);
            _activeActors.emplace_back(racer);
            racer->gameObject()->SetActive(true);
        } else {
            racer->gameObject()->SetActive(false);
        }
    }
    auto lane = [](TLX_ActorControllerBase* racer, float offset) {
        for (const auto& m : racer->characters)
            if (m) m->SetPositionOffset(offset);
    };
    // Lanes depend on the size of the field: a lone racer runs at 0, a player and one bot at 1 and
    // -1, and two bots on either side of the player. In that last case the player isn't moved, and
    // keeps 0 if a call for the player alone came before.
    const std::size_t count = _activeActors.size();
    if (count == 1) {
        lane(_activeActors.front().get(), 0);
    } else if (count == 2) {
        if (player) lane(player, 1);
        for (auto* bot : aiActive) lane(bot, -1);
    } else if (count == 3 && aiActive.size() == 2) {
        lane(aiActive[0], -1);
        lane(aiActive[1], 1);
    }
}

void GamePlayManager::StartSearching(bool withSamePlayers) {
    // Each stage has one opponent fewer: in a season of 3 stages, stage 1 asks for 2 and stage 2
    // for 1. This has to come first, as the loop below walks the _activeActors it fills.
    SetOpponentCount(StageCountInCurrentSeason() - CurrentStage());
    std::size_t nextTour = 0;
    for (const auto& ref : _activeActors) {
        TLX_ActorControllerBase* racer = ref.get();
        if (!racer) continue;
        racer->ResetActor();
        if (racer->IsPlayer) {
            racer->SetVisible(true);
            continue;
        }
        auto* bot = dynamic_cast<AI::QORobortControl*>(racer);
        // Carried-over opponents are used up in their finishing order, one per bot. Bots beyond
        // the end of that list get a new name and look instead.
        if (withSamePlayers && nextTour < _opponentsForNextTour.size()) {
            const PlayerData& d = _opponentsForNextTour[nextTour++];
            racer->playerData.name = d.name;
            racer->SetCharacterType(d.characterTypeId);
            if (bot) bot->WearSkin(d.skinTexture);
            else racer->SetCharacterTexture(d.skinTexture);
            racer->SetAnimation(d.finishAnimationId);
        } else {
            if (withSamePlayers) engine::Log::Warning("StartSearching: no carried-over opponent left for '" + racer->name() + "'; a new one is drawn");
            racer->playerData.name = FakeNicknames::GetRandomName();
            if (bot) {
                bot->GenerateRandomCharType();
                bot->GenerateRandomSkin();
                bot->GenerateRandomAnimation();
            }
        }
        racer->SetVisible(false);
    }
    // The bar's colours are read from playerData, so this waits until the opponents have been set
    // up.
    SetupLeaderBar();
    onSearchingStarted.Raise();
}

void GamePlayManager::SetupLeaderBar() {
    LeaderBarManager* bar = LeaderBarManager::Instance.get();
    if (!bar) return;
    // Slot i belongs to _activeActors[i] both here and in Update, so colour and progress stay with
    // the same racer. A slot without a racer stays white.
    engine::Color colors[3] = {engine::Color::white(), engine::Color::white(), engine::Color::white()};
    for (std::size_t i = 0; i < 3 && i < _activeActors.size(); ++i)
        if (_activeActors[i]) colors[i] = GameUI::ShirtColor(_activeActors[i]->playerData);
    bar->SetSlidersForStart(_activeActors.size() > 2, colors[0], colors[1], colors[2]);
}

std::string GamePlayManager::BonusLevelProblem() const {
    if (stageLibrary.bonusStages.empty()) return "no usable bonus stage templates (ids 50-59)";
    if (!stageLibrary.bonusFinalStage.prefab) return "no usable bonus final stage template (id 98)";
    const TLX_BonusLevelCharactersController* crowd = bonusLevelCharactersController.get();
    const PositionFinder* finder = PositionFinder::instance.get();
    if (!crowd || !finder) return "no bonus crowd in the scene";
    return finder->SetupProblem();
}

void GamePlayManager::PrepareActorsForBonusLevel() {
    _finishedActors.clear();
    _activeActors.clear();
    // Without this the guard in BonusLevelCompleted would still be set from the last bonus round
    // and swallow this one's payout.
    bonusCompletedCalled_ = false;
    for (const auto& ref : actors)
        if (TLX_ActorControllerBase* racer = ref.get()) racer->gameObject()->SetActive(false);
    TLX_BonusLevelCharactersController* crowd = bonusLevelCharactersController.get();
    if (!crowd) return;
    SetCrowdActive(true);
    engine::Ref<GamePlayManager> self(this);
    for (const auto& ref : crowd->allActors) {
        TLX_ActorControllerBase* racer = ref.get();
        if (!racer) continue;
        racer->IsLevelCompleted = false;
        engine::Ref<TLX_ActorControllerBase> r(racer);
        auto ready = [r] {
            TLX_ActorControllerBase* who = r.get();
            if (!who) return;
            if (qo_Anim_Manager* m = who->animController()) m->ResetAnim();
            who->IsActive = true;
        };
        // Waiting for the end of the frame lets the rest of the set-up run before a member becomes
        // active. Without the handler the member is made ready at once.
        if (TLX_BasicCoroutineHandler* h = TLX_BasicCoroutineHandler::Instance.get())
            h->WaitForEndOfFrame(ready);
        else
            ready();
        // Unlike in a normal level, a finish is just recorded, without duplicates; it doesn't lead
        // to LevelCompleted.
        racer->onActorCompletedLevel = [self, r] {
            auto* race = self.get();
            TLX_ActorControllerBase* who = r.get();
            if (race && who && std::find(race->_finishedActors.begin(), race->_finishedActors.end(), who) == race->_finishedActors.end())
                race->_finishedActors.emplace_back(who);
        };
    }
}

void GamePlayManager::BonusLevelCompleted(int completedActorCount) {
    if (bonusCompletedCalled_) return;
    // Set before the payout is queued, so a second call during the wait is dropped.
    bonusCompletedCalled_ = true;
    engine::Log::Log("Bonus level completed with " + std::to_string(completedActorCount) + " runners");
    // The dancers get the finish's confetti.
    if (completedActorCount > 0)
        if (const LevelManager* builder = LevelManager::Instance.get())
            if (auto* effect = builder->LevelEndParticle.get()) effect->PlayParticle();
    engine::Ref<GamePlayManager> self(this);
    auto pay = [self, completedActorCount] {
        GamePlayManager* race = self.get();
        if (!race) return;
        // The gold is added before the event, so listeners read the new total. At 10 gold each, 4
        // runners add 40; 0 runners add nothing, but the event is still raised.
        if (GameManager* gm = GameManager::Instance.get())
            gm->SetGoldCount(gm->GoldCount() + completedActorCount * TLX_FirebaseController::BonusLevelGoldPerActor);
        race->onBonusLevelCompleted.Raise(completedActorCount);
    };
    if (TLX_BasicCoroutineHandler* h = TLX_BasicCoroutineHandler::Instance.get())
        h->WaitForSeconds(kBonusCompletedDelay, pay);
    else
        pay();
}

void GamePlayManager::LoadBonusLevel() {
    // The season is booked before the event, so a listener that asks for it gets the new value.
    SeasonManager::SetLastPlayedBonusLevelSeason(SeasonManager::CurrentSeason());
    onLoadBonusLevelCalled.Raise();
}

void GamePlayManager::StartGame() {
    engine::Log::Log("processing 2");
    isGameStarted = true;
}

int GamePlayManager::RankOf(const TLX_ActorControllerBase* racer) const {
    for (std::size_t i = 0; i < _finishedActors.size(); ++i)
        if (_finishedActors[i].get() == racer) return static_cast<int>(i) + 1;
    return 0;
}

// Closes the ranking: racers still running are placed behind those who finished, by distance
// covered. Say bot A is home, the player is at 40 and bot B at 35: the order is A, player, B, the
// player's rank is 2 of 3, and A alone is carried over.
void GamePlayManager::LevelCompleted() {
    engine::Log::Log("processing 3");
    TLX_ActorControllerBase* player = Player();
    if (player) player->IsLevelCompleted = true;
    std::vector<engine::Ref<TLX_ActorControllerBase>> rest;
    for (const auto& ref : _activeActors)
        if (ref && std::find(_finishedActors.begin(), _finishedActors.end(), ref) == _finishedActors.end()) rest.push_back(ref);
    // Empty refs were left out of rest, so the comparison may dereference both sides. The stable
    // sort keeps racers at equal distances in _activeActors order.
    std::stable_sort(rest.begin(), rest.end(), [](const auto& a, const auto& b) {
        return a->CompletedPathLength() > b->CompletedPathLength();
    });
    _finishedActors.insert(_finishedActors.end(), rest.begin(), rest.end());
    const int playerRank = RankOf(player);
    const int count = GetActivePlayerCount();
    if (!TLX_FirebaseController::BonusLevelOn)
        if (GameManager* gm = GameManager::Instance.get())
            gm->AddGoldCount(GameManager::GetEarnedGoldCountForRank(playerRank, count));
    _opponentsForNextTour.clear();
    // A rank equal to the list's size means last place, and no opponents are carried over. A
    // player racing alone is last too, as 1 of 1, and gets the shorter delay.
    const bool last = playerRank == static_cast<int>(_finishedActors.size());
    // The bound i + 1 leaves out the last-placed racer, who drops out of the next stage.
    if (!last)
        for (std::size_t i = 0; i + 1 < _finishedActors.size(); ++i)
            if (_finishedActors[i] && !_finishedActors[i]->IsPlayer) _opponentsForNextTour.push_back(_finishedActors[i]->playerData);
    const float delay = last ? kCompletedDelayWhenLast : kCompletedDelay;
    engine::Ref<GamePlayManager> self(this);
    auto finish = [self, playerRank] {
        if (auto* race = self.get()) race->FinishLevel(playerRank);
    };
    if (TLX_BasicCoroutineHandler* h = TLX_BasicCoroutineHandler::Instance.get())
        h->WaitForSeconds(delay, finish);
    else
        finish();
}

void GamePlayManager::FinishLevel(int playerRank) {
    // Stops the leader-bar feed and the camera follow until the next InitializeLevel.
    _isLevelInitialized = false;
    // Rank 1 raises the AI strength and any other rank lowers it. With a power of 3 and 5 points
    // for a failure, -2 is stored as 0 and read back as 1. SaturatingAdd keeps the sum from
    // overflowing.
    if (playerRank == 1)
        SetAiPower(engine::PlayerPrefs::SaturatingAdd(AiPower(), LevelSucceededPoint()));
    else
        SetAiPower(engine::PlayerPrefs::SaturatingAdd(AiPower(), -LevelFailedPoint()));
    const LevelManager* builder = LevelManager::Instance.get();
    onLevelCompleted.Raise(builder ? builder->CurrentLevel : nullptr, playerRank);
}

void GamePlayManager::Update() {
    if (!isGameStarted || !_isLevelInitialized || IsBonusLevel) return;
    LeaderBarManager* bar = LeaderBarManager::Instance.get();
    if (!bar) return;
    float ratio[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3 && i < _activeActors.size(); ++i)
        if (_activeActors[i]) ratio[i] = _activeActors[i]->GetCompletedPathRatio();
    bar->UpdatePlayersProgres(ratio[0], ratio[1], ratio[2]);
}

void GamePlayManager::LateUpdate() {
    if (_isLevelInitialized) UpdateCameraData(IsBonusLevel);
}

void GamePlayManager::ShakeCamera(float intensity, float time) {
    engine::Camera* camera = gameCamera.get();
    if (!camera) return;
    auto* shake = camera->GetComponent<ToolScripts::Shake>();
    if (!shake) shake = camera->gameObject()->AddComponent<ToolScripts::Shake>();
    shake->ShakeTrigger(time, intensity, {});
}

void GamePlayManager::UpdateCameraData(bool isBonusLevel) {
    engine::Camera* camera = gameCamera.get();
    TLX_ActorControllerBase* player = Player();
    if (!camera || !player) return;
    engine::Transform* rig = camera->transform().parent();
    if (!rig) return;
    const TLX_BonusLevelCharactersController* crowd = bonusLevelCharactersController.get();
    qo_stage* stage = isBonusLevel && crowd ? crowd->CurrentStage() : player->CurrentStage();
    if (!stage) return;
    // The crowd's finale is on the final stage: the camera goes with it there.
    if (stage->finalStage && !player->IsLevelCompleted && !isBonusLevel) return;
    const engine::Transform& followed = isBonusLevel ? stage->transform() : player->transform();
    // The count goes down after the checks above have passed, so frames without a camera, rig,
    // player or stage don't use up the snap.
    const bool snap = snapCameraFrames > 0;
    if (snap) --snapCameraFrames;
    // A glide of 1/5 s or more lands at once: a snap moves the whole way.
    const float dt = snap ? 1.0f : engine::Time::deltaTime();
    const TLX_CameraData& data = stage->cameraData;
    using engine::Vector3;
    using engine::Quaternion;
    if (!stage->cameraFollowRotation || isBonusLevel) {
        // Turning the offset by the yaw alone keeps its height when the course tilts: at yaw 180
        // an offset of (0, 5, -8) becomes (0, 5, 8).
        const float yaw = stage->Rotation.eulerAngles().y;
        Vector3 target = followed.position() + Quaternion::AngleAxis(yaw, Vector3::up()) * data.positionOffset;
        if (!stage->cameraFollowYPosition) target.y = rig->position().y;
        // The clamp stops a slow frame from overshooting: 0.02 s moves the rig a tenth of the way,
        // while 0.3 s would give 1.5 and is cut to 1.
        rig->SetPosition(Vector3::Lerp(rig->position(), target, engine::Mathf::Clamp(5 * dt, 0.0f, 1.0f)));
        rig->SetRotation(Quaternion::Lerp(rig->rotation(), stage->Rotation * data.rotationOffset, 5 * dt));
    } else {
        // Here the racer's own heading steers the view, at rate 3 instead of 5, so the camera
        // turns more gently.
        const float yaw = followed.rotation().eulerAngles().y;
        Vector3 target = followed.position() + Quaternion::AngleAxis(yaw, Vector3::up()) * data.positionOffset;
        if (!stage->cameraFollowYPosition) target.y = rig->position().y;
        rig->SetLocalPosition(Vector3::Lerp(rig->localPosition(), target, engine::Mathf::Clamp(3 * dt, 0.0f, 1.0f)));
        rig->SetRotation(Quaternion::Lerp(rig->rotation(), followed.rotation() * data.rotationOffset, 3 * dt));
    }
    camera->fieldOfView = engine::Mathf::Lerp(camera->fieldOfView, data.fov, engine::Mathf::Clamp(3 * dt, 0.0f, 1.0f));
}

// With nothing stored yet the start value is used. A stored 0 is read as 1, so the lowest strength
// in play differs from the lowest one kept.
int GamePlayManager::AiPower() {
    const int max = TLX_FirebaseController::MaxAiPower;
    const int stored =
        engine::PlayerPrefs::GetInt(DataScripts::PrefKeys::AiPower, TLX_FirebaseController::AIStartValue);
    if (stored <= 0) return 1;
    return stored > max ? max : stored;
}

void GamePlayManager::SetAiPower(int value) {
    // The inner max keeps the upper bound from falling below 0, because std::clamp needs its low
    // bound to be no greater than its high one.
    engine::PlayerPrefs::SetInt(DataScripts::PrefKeys::AiPower,
                                std::clamp(value, 0, std::max(0, TLX_FirebaseController::MaxAiPower)));
}

bool GamePlayManager::AiStartValueTaken() {
    return engine::PlayerPrefs::GetInt(DataScripts::PrefKeys::AiStartValueTaken, 0) == 1;
}

void GamePlayManager::SetAiStartValueTaken(bool value) {
    engine::PlayerPrefs::SetInt(DataScripts::PrefKeys::AiStartValueTaken, value ? 1 : 0);
}

int GamePlayManager::LevelSucceededPoint() { return TLX_FirebaseController::LevelSucceededPoint; }
int GamePlayManager::LevelFailedPoint() { return TLX_FirebaseController::LevelFailedPoint; }
