#include "game/race/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/physics/Collider.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/race/AutopilotAds.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/race/qo_D_Point.h"
#include "game/store/RewardPAnelSpeed.h"
#include "game/store/TLX_StoreManager.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/traversal/qo_Anim_Swing.h"
#include "game/traversal/qo_T_anim.h"
#include "game/ui/TLX_UiManager.h"

namespace {
// The finger goes down during the countdown, as a player holds it, so the runner leaves with
// the bots and not a frame behind them.
constexpr float kTapInterval = 0.3f;
constexpr float kHudShotAfter = 6.0f;
constexpr float kSearchShotAfter = 0.9f;
// The intermission's picture once every letter and the title are in, just before it ends.
constexpr float kBonusLoadingShotAfter = 1.8f;
}  // namespace

void Autopilot::Start() {
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race || !TLX_UiManager::Instance) {
        engine::Log::Error("Autopilot: no race controller or screens in the scene; nothing to play");
        engine::AppSettings::RequestQuit(1);
        phase_ = Phase::Done;
        return;
    }
    engine::Ref<Autopilot> self(this);
    // After the season logic has processed the result, so its finish state is known.
    levelToken_ = SeasonManager::Instance().OnGameFinishProcessed.Add([self](LevelRef, int rank) {
        Autopilot* a = self.get();
        if (!a || a->phase_ != Phase::Racing) return;
        a->rank_ = rank;
        a->finishState_ = static_cast<int>(SeasonManager::Instance().GameFinishState);
        if (a->finishedAt_ < 0) a->finishedAt_ = engine::Time::time();
        a->SetPressed(false);
        a->Enter(Phase::Finish);
    });
    for (const auto& ref : race->actors) {
        TLX_ActorControllerBase* racer = ref.get();
        if (!racer) continue;
        const bool isPlayer = racer->IsPlayer;
        const int token = racer->onStageFailed.Add([self, isPlayer](qo_stage* stage) {
            Autopilot* a = self.get();
            if (!a || a->phase_ != Phase::Racing) return;
            if (!isPlayer) {
                ++a->botFalls_;
                return;
            }
            ++a->playerFalls_;
            // Back at this stage's start: its points are handled again.
            std::erase_if(a->passed_, [stage](const engine::Ref<AI::qo_D_Point>& p) { return !p || p->GetStage() == stage; });
        });
        failTokens_.emplace_back(engine::Ref<engine::Component>(racer), token);
    }
    HookBonus();
}

void Autopilot::OnDestroy() {
    // Stopped by a signal mid-run: the summary of the races done still ends the output.
    if (phase_ != Phase::Done && engine::AppSettings::interruptedBy != 0) Summary(engine::AppSettings::exitCode);
    SeasonManager::Instance().OnGameFinishProcessed -= levelToken_;
    if (GamePlayManager* race = GamePlayManager::Instance.get()) race->onBonusLevelCompleted -= bonusToken_;
    for (auto& [ref, token] : failTokens_)
        if (auto* racer = dynamic_cast<TLX_ActorControllerBase*>(ref.get())) racer->onStageFailed -= token;
}

void Autopilot::Enter(Phase phase) {
    phase_ = phase;
    // Real time: a finish screen or a card stops the game clock, and a wait must still end.
    phaseSince_ = engine::Time::unscaledTime();
}

engine::RectTransform* Autopilot::Tappable(engine::Scene& scene, const std::string& name) {
    engine::GameObject* go = scene.Find(name);
    if (!go || !go->activeInHierarchy()) return nullptr;
    auto* rt = go->GetComponent<engine::RectTransform>();
    if (!rt) return nullptr;
    engine::Canvas::LayoutNow(*rt);
    if (!rt->groupInteractable() || !rt->groupBlocksRaycasts() || rt->groupAlpha() <= 0.0f) return nullptr;
    if (auto* selectable = go->GetComponent<engine::Selectable>(); selectable && !selectable->interactable) return nullptr;
    // Only what a finger would really reach: the topmost hit must be the object or inside it.
    const engine::Rect r = rt->screenRect();
    engine::EventSystem* events = engine::EventSystem::For(scene);
    engine::Graphic* hit = events ? events->Raycast({r.x + r.width * 0.5f, r.y + r.height * 0.5f}) : nullptr;
    for (engine::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (t == &rt->transform()) return rt;
    return nullptr;
}

bool Autopilot::TapObject(const std::string& name) {
    // Real time: a paused game (lose view, ad card) still takes taps.
    const float now = engine::Time::unscaledTime();
    if (lastTap_ >= 0 && now - lastTap_ < kTapInterval) return false;
    engine::RectTransform* rt = Tappable(scene(), name);
    if (!rt) return false;
    if (pressed_) {
        // The running finger lifts first: a lift and a press in one frame would not be a tap.
        SetPressed(false);
        return false;
    }
    const engine::Rect r = rt->screenRect();
    tapAt_ = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    engine::Input::SimulatePointer(true, tapAt_.x, tapAt_.y);
    tapping_ = true;
    lastTap_ = now;
    return true;
}

void Autopilot::Shot(const std::string& name) {
    if (shotsDirectory.empty() || std::find(shotsTaken_.begin(), shotsTaken_.end(), name) != shotsTaken_.end()) return;
    shotsTaken_.push_back(name);
    engine::AppSettings::screenshotRequest = shotsDirectory + "/" + name + ".png";
}

void Autopilot::Fail(const std::string& why) {
    engine::Log::Error("Autopilot: " + why);
    SetPressed(false);
    phase_ = Phase::Done;
    engine::AppSettings::RequestQuit(1);
}

void Autopilot::Update() {
    if (tapping_) {
        engine::Input::SimulatePointer(false, tapAt_.x, tapAt_.y);
        tapping_ = false;
        return;
    }
    GameManager* gm = GameManager::Instance.get();
    const TLX_UiManager* screens = TLX_UiManager::Instance.get();
    if (!gm || !screens) return;
    if (AutopilotAds::Busy(scene())) {  // an ad, the daily reward, the rating card, the offline notice
        SetPressed(false);
        if (const std::string shot = AutopilotAds::ScreenName(scene()); !shot.empty()) Shot(shot);
        if (const std::string tap = AutopilotAds::NextTap(scene()); !tap.empty()) TapObject(tap);
        return;
    }
    const UiPanelType panel = screens->_currentPanelType;
    const float now = engine::Time::time();
    const float inPhase = InPhase();
    switch (phase_) {
        case Phase::Booting:
            if (!gm->gameInitialized()) return;
            if (initializedAt_ < 0) initializedAt_ = now;
            if (now - initializedAt_ >= kStartDelay) Enter(Phase::Menu);
            return;
        case Phase::Menu:
            if (panel == UiPanelType::MainPanel) {
                // A claimed reward opens the store over the menu: closed as a player would.
                if (const auto* store = GameUI::TLX_StoreManager::Instance.get(); store && store->IsShown()) {
                    TapObject("CloseStoreButton");
                    if (inPhase > kScreenTimeLimit) Fail("the store opened by the reward panel could not be closed");
                    return;
                }
                Shot("main-menu");
                if (TapObject("TapToStart")) {
                    seasonBefore_ = SeasonManager::CurrentSeason();
                    stageBefore_ = SeasonManager::CurrentStage();
                    coinsBefore_ = gm->GoldCount();
                    Enter(Phase::Searching);
                    return;
                }
            }
            if (inPhase > kScreenTimeLimit) Fail("the main menu's tap area could not be tapped");
            return;
        case Phase::Searching:
            if (inPhase >= kSearchShotAfter && panel == UiPanelType::SearchPanel) Shot("search");
            if (inPhase >= kBonusLoadingShotAfter && panel == UiPanelType::BonusLoading) Shot("bonus-loading");
            if (panel == UiPanelType::GamePlay) {
                BeginRace();
                return;
            }
            if (inPhase > kScreenTimeLimit) Fail("the search did not lead to the race screen");
            return;
        case Phase::Racing:
            Drive();
            return;
        case Phase::Finish:
            OnFinishScreen();
            return;
        case Phase::Leaving:
            if (panel == UiPanelType::LevelCompleted && inPhase > kFinishExitAfter * 2) {
                // The video did not come, or the tap was lost as the screen moved: choose again.
                if (choice_ != "DoubleCoinsButton" && choice_ != "ContinueNowButton") choice_.clear();
                Enter(Phase::Finish);
                return;
            }
            if (panel == UiPanelType::LevelCompleted || panel == UiPanelType::BonusCompleted) {
                if (inPhase > kScreenTimeLimit) Fail("the finish screen's choice (" + choice_ + ") did not leave it");
                return;
            }
            coinsSpent_ = Shop();
            Report();
            if (raceNumber_ >= races) {
                Summary();
                return;
            }
            if (panel == UiPanelType::SearchPanel) {
                seasonBefore_ = SeasonManager::CurrentSeason();
                stageBefore_ = SeasonManager::CurrentStage();
                coinsBefore_ = gm->GoldCount();
                Enter(Phase::Searching);
            } else {
                Enter(Phase::Menu);
            }
            return;
        case Phase::Done:
            return;
    }
}

void Autopilot::BeginRace() {
    GamePlayManager* race = GamePlayManager::Instance.get();
    ++raceNumber_;
    const LevelManager* builder = LevelManager::Instance.get();
    levelId_ = builder && builder->CurrentLevel ? builder->CurrentLevel->levelId : 0;
    racers_ = race->GetActivePlayerCount();
    aiBefore_ = GamePlayManager::AiPower();
    playerFalls_ = botFalls_ = 0;
    rank_ = 0;
    passed_.clear();
    cachedStage_.reset();
    finishedAt_ = -1;
    raceStart_ = -1;
    choice_.clear();
    abandoned_.clear();
    BeginBonus();
    // Held through the countdown, as a player holds the screen to be off at once.
    if (!idle) SetPressed(true);
    Enter(Phase::Racing);
}

void Autopilot::Drive() {
    PlayerController* player = PlayerController::Instance.get();
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!player || !race) return;
    const float now = engine::Time::time();
    if (!race->isGameStarted) {
        if (InPhase() > kScreenTimeLimit) Fail("the countdown did not start the race");
        return;
    }
    if (raceStart_ < 0) raceStart_ = now;
    if (bonus_) {
        DriveBonus();
        return;
    }
    if (now - raceStart_ >= kHudShotAfter) Shot("hud");
    if (player->IsLevelCompleted) {
        if (finishedAt_ < 0) finishedAt_ = now;
        SetPressed(false);
        return;  // the ranking's delay runs; the season logic's result ends the race
    }
    if (player->IsRevivePanelTrue) {
        // Continue through the video when one is there; else decline, as a player would.
        if (!TapObject(AutopilotAds::RewardedReady() ? "ReviveContinueButton" : "ReviveCloseButton") && InPhase() > kRaceTimeLimit)
            Fail("the revive offer could not be declined");
        return;
    }
    if (!player->IsRevivePanelTrue && player->losePanel && player->losePanel->activeInHierarchy() &&
        Tappable(scene(), "TryAgainButton")) {
        // The declined or expired offer left the lose view over a paused race: the race is
        // lost, and the way on is to try again.
        if (TapObject("TryAgainButton")) {
            rank_ = racers_;
            finishState_ = static_cast<int>(GameFinishState::Failed);
            finishedAt_ = now;
            choice_ = "TryAgainButton";
            Enter(Phase::Leaving);
        }
        return;
    }
    if (now - raceStart_ > kRaceTimeLimit) {
        // Content that cannot be finished: reported, and the run ends as a failure.
        rank_ = racers_;
        finishState_ = static_cast<int>(GameFinishState::Failed);
        Abandon("race " + std::to_string(raceNumber_) + " on level " + std::to_string(levelId_) + " did not finish within " +
                std::to_string(static_cast<int>(kRaceTimeLimit)) + " s; it is abandoned (the runner stood on stage " +
                std::to_string(player->CurrentStageIndex) + " at " + std::to_string(player->CurrentDistanceInStage) +
                (player->IsActive ? "" : ", down") + ")");
        return;
    }
    if (idle) return;
    if (DriveTraversal()) return;
    SetPressed(WantsToRun());
}

bool Autopilot::DriveTraversal() {
    PlayerController* player = PlayerController::Instance.get();
    const qo_Anim_Manager* anim = player ? player->animController() : nullptr;
    const qo_Anim_M* current = anim ? anim->currentAnim.get() : nullptr;
    if (!current || !current->isReady || !player->IsActive) return false;
    bool waiting = false;
    if (const auto* swing = dynamic_cast<const Anims::qo_Anim_Swing*>(current))
        waiting = swing->swingState == Anims::SwingState::Waiting || swing->swingState == Anims::SwingState::OnSwing;
    else if (const auto* trampoline = dynamic_cast<const qo_T_anim*>(current))
        waiting = trampoline->playerState == PlayerState::waiting;
    if (!waiting) return false;
    // The next point not yet used at or after the take-off: the jump's, then the jump off's.
    const PointAhead* next = nullptr;
    for (const PointAhead& a : PointsOf(player->CurrentStage())) {
        if (!a.point || a.at < player->CurrentDistanceInStage - 1.0f) continue;
        if (std::find(passed_.begin(), passed_.end(), a.point) != passed_.end()) continue;
        if (!next || a.at < next->at) next = &a;
    }
    if (pressed_) {
        SetPressed(false);  // a tap needs the finger up first
        return true;
    }
    if (next && !next->point->IsCurrentTimeProper(player->GetAnimForward(), false, true)) return true;
    if (next) passed_.push_back(next->point);
    SetPressed(true);
    return true;
}

void Autopilot::OnFinishScreen() {
    if (bonus_) {
        OnBonusFinishScreen();
        return;
    }
    const TLX_UiManager* screens = TLX_UiManager::Instance.get();
    if (!screens || screens->_currentPanelType != UiPanelType::LevelCompleted) {
        if (InPhase() > kScreenTimeLimit) Fail("the finish screen did not come up");
        return;
    }
    // The full bar's reward panel stands over the screen: its shirt is claimed once the claim is live.
    if (const auto* reward = GameUI::RewardPAnelSpeed::Instance.get(); reward && reward->IsOpen()) {
        if (TapObject("RewardClaimButton")) {
            choice_ = "RewardClaimButton";
            Enter(Phase::Leaving);
        } else if (InPhase() > kScreenTimeLimit) {
            Fail("the reward panel's claim could not be tapped");
        }
        return;
    }
    const char* wanted = "TryAgainButton";
    if (finishState_ == static_cast<int>(GameFinishState::LevelCompleted)) wanted = "NextLevelButton";
    if (finishState_ == static_cast<int>(GameFinishState::SeasonCompleted)) wanted = "CompleteSeasonButton";
    const bool won = finishState_ != static_cast<int>(GameFinishState::Failed);
    const float inPhase = InPhase();
    // Every other won race takes the doubled coins, and a free skin due is claimed, by video.
    if (won && AutopilotAds::RewardedReady() && choice_.empty()) {
        const char* video = raceNumber_ % 2 == 0 ? "DoubleCoinsButton" : "ContinueNowButton";
        if (Tappable(scene(), video) && TapObject(video)) {
            choice_ = video;
            // Both videos' rewards may move the screen on (a taken skin goes through the store).
            Enter(Phase::Leaving);
            return;
        }
    }
    if (Tappable(scene(), wanted)) {
        // The picture first: the tap changes the screen.
        if (!shotsDirectory.empty() && std::find(shotsTaken_.begin(), shotsTaken_.end(), won ? "finish-won" : "finish-lost") == shotsTaken_.end()) {
            Shot(won ? "finish-won" : "finish-lost");
            return;
        }
        if (TapObject(wanted)) {
            choice_ = wanted;
            Enter(Phase::Leaving);
        }
        return;
    }
    // A free skin waiting hides the way on; taking it needs the store, so the autopilot leaves.
    if (inPhase > kFinishExitAfter && TapObject("ExitButton")) {
        choice_ = "ExitButton";
        Enter(Phase::Leaving);
        return;
    }
    if (inPhase > kScreenTimeLimit) Fail(std::string("the finish screen offered neither ") + wanted + " nor ExitButton");
}

const std::vector<Autopilot::PointAhead>& Autopilot::PointsOf(qo_stage* stage) {
    if (cachedStage_.get() == stage) return cachedPoints_;
    cachedStage_ = stage;
    cachedPoints_.clear();
    if (!stage || !stage->splineComputer) return cachedPoints_;
    for (AI::qo_D_Point* p : stage->gameObject()->GetComponentsInChildren<AI::qo_D_Point>()) {
        const engine::SplineSample s = stage->splineComputer->Project(p->transform().position());
        const float d = static_cast<float>(stage->splineComputer->CalculateLength(0, s.percent));
        // Points can cover one lane only: remember where the volume sits across the road.
        const float lateral = engine::Vector3::Dot(p->transform().position() - s.position, s.right);
        const auto* box = p->GetComponent<engine::BoxCollider>();
        const float halfWidth = box ? box->size().x * 0.5f * p->transform().lossyScale().x : 1e9f;
        cachedPoints_.push_back({engine::Ref<AI::qo_D_Point>(p), d + kStopOffset, d + p->Length / 2, lateral, halfWidth, d});
    }
    return cachedPoints_;
}

bool Autopilot::WantsToRun() {
    PlayerController* player = PlayerController::Instance.get();
    qo_stage* stage = player->CurrentStage();
    const float d = player->CurrentDistanceInStage;
    // Where the runner is across the road: its model carries the lane offset.
    float runnerLateral = 0;
    if (stage && stage->splineComputer) {
        const engine::SplineSample here = stage->GetSplineResultForDistance(d);
        engine::Vector3 at = player->transform().position();
        if (TLX_CharacterBase* model = player->SelectedCharacter.get())
            if (model->InnerObject) at = model->InnerObject->transform().position();
        runnerLateral = engine::Vector3::Dot(at - here.position, here.right);
    }
    constexpr float kRunnerRadius = 0.3f;
    for (const PointAhead& a : PointsOf(stage)) {
        AI::qo_D_Point* p = a.point.get();
        if (!p || d < a.from || d >= a.to) continue;
        // A point of another lane is not in the runner's way, as a finger's eye would see.
        if (std::fabs(runnerLateral - a.lateral) > a.halfWidth + kRunnerRadius) continue;
        if (std::find(passed_.begin(), passed_.end(), a.point) != passed_.end()) continue;
        if (!p->IsCurrentTimeProper(player->GetAnimForward(), false, true)) return false;
        passed_.push_back(a.point);  // committed: run through
    }
    return true;
}

void Autopilot::SetPressed(bool down) {
    if (down == pressed_) return;
    pressed_ = down;
    engine::Input::SimulatePointer(down, engine::Screen::width() / 2.0f, engine::Screen::height() / 2.0f);
}

void Autopilot::Abandon(const std::string& why) {
    engine::Log::Warning("Autopilot: " + why);
    SetPressed(false);
    finishedAt_ = engine::Time::time();
    abandoned_ = "timeout";
    Report();
    Summary(1);
}

void Autopilot::Report() {
    ++racesReported_;
    if (bonus_)
        ++bonusRaces_;  // a round of the crowd has no ranking
    else if (rank_ == 1 && abandoned_.empty())
        ++wins_;
    if (!bonus_) rankSum_ += rank_;
    const GameManager* gm = GameManager::Instance.get();
    const float seconds = finishedAt_ >= 0 && raceStart_ >= 0 ? finishedAt_ - raceStart_ : 0.0f;
    char line[4096];
    std::snprintf(line, sizeof line, "{\"race\":%d,\"level\":%d,\"racers\":%d,\"rank\":%d,\"seconds\":%.1f,\"player_falls\":%d,\"bot_falls\":%d,"
                "\"ai_power_before\":%d,\"ai_power_after\":%d,\"season\":%d,\"stage\":%d,\"finish_state\":%d,"
                "\"coins_before\":%d,\"coins_after\":%d,\"coins_spent\":%d,\"items_owned\":%d,\"choice\":\"%s\"%s%s%s}\n",
                raceNumber_, levelId_, racers_, rank_, static_cast<double>(seconds), playerFalls_, botFalls_, aiBefore_,
                GamePlayManager::AiPower(), seasonBefore_, stageBefore_, finishState_, coinsBefore_, gm ? gm->GoldCount() : 0,
                coinsSpent_, ItemsOwned(), choice_.c_str(), BonusFields().c_str(),
                abandoned_.empty() ? "" : (",\"abandoned\":\"" + abandoned_ + "\"").c_str(), AutopilotAds::TakeReport().c_str());
    Emit(line);
    coinsSpent_ = 0;
}

void Autopilot::Summary(int exitCode) {
    phase_ = Phase::Done;
    const int ranked = racesReported_ - bonusRaces_;
    const double mean = ranked > 0 ? static_cast<double>(rankSum_) / ranked : 0.0;
    const int signal = engine::AppSettings::interruptedBy;
    char line[256];
    std::snprintf(line, sizeof line, "{\"races\":%d,\"wins\":%d,\"mean_rank\":%.2f,\"sim_frames\":%ld,\"sim_seconds\":%.1f%s}\n",
                  racesReported_, wins_, mean, engine::Time::frameCount(), engine::Time::timeAsDouble(),
                  signal ? (",\"interrupted_by_signal\":" + std::to_string(signal)).c_str() : "");
    Emit(line);
    engine::AppSettings::RequestQuit(exitCode);
}

void Autopilot::Emit(const char* line) {
    if (reportSink) {
        reportSink(line);
        return;
    }
    std::fputs(line, stdout);
    std::fflush(stdout);
}
