#include "game/race/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/race/qo_D_Point.h"

namespace {
// What a race started with, for its result line.
struct RaceStart {
    int season = 0;
    int stage = 0;
    int coins = 0;
};
std::unordered_map<const Autopilot*, RaceStart> raceStarts;
const bool kReset = engine::StaticResets::Register([] { raceStarts.clear(); });
// The finger goes down this long before the start, as a player holds it through the countdown,
// so the runner leaves with the bots and not a frame behind them.
constexpr float kHoldBeforeStart = 0.1f;
}  // namespace

void Autopilot::Start() {
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race) {
        engine::Log::Error("Autopilot: no race controller in the scene; nothing to play");
        engine::AppSettings::RequestQuit(1);
        phase_ = Phase::Done;
        return;
    }
    engine::Ref<Autopilot> self(this);
    // After the season logic has processed the result, so its finish state is known.
    levelToken_ = SeasonManager::Instance().OnGameFinishProcessed.Add([self](LevelRef, int rank) {
        Autopilot* a = self.get();
        if (a && a->phase_ == Phase::Racing) a->EndRace(rank, "");
        if (a && a->phase_ == Phase::Ranked) a->Report(a->pendingRank_, a->pendingState_);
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
}

void Autopilot::OnDestroy() {
    SeasonManager::Instance().OnGameFinishProcessed -= levelToken_;
    raceStarts.erase(this);
    for (auto& [ref, token] : failTokens_)
        if (auto* racer = dynamic_cast<TLX_ActorControllerBase*>(ref.get())) racer->onStageFailed -= token;
}

void Autopilot::Update() {
    GameManager* gm = GameManager::Instance.get();
    switch (phase_) {
        case Phase::Booting:
            if (!gm || !gm->gameInitialized()) return;
            if (initializedAt_ < 0) initializedAt_ = engine::Time::time();
            if (engine::Time::time() - initializedAt_ >= kStartDelay) BeginRace();
            return;
        case Phase::Racing:
            Drive();
            return;
        case Phase::Ranked:
        case Phase::Done:
            return;
    }
}

void Autopilot::BeginRace() {
    GamePlayManager* race = GamePlayManager::Instance.get();
    GameManager* gm = GameManager::Instance.get();
    SetPressed(false);
    if (PlayerController* player = PlayerController::Instance.get()) {
        // What the finish screen's buttons do before the next race.
        player->cntyou = 0;
        player->IsRevivePanelTrue = false;
        player->SetLevelComShown(false);
    }
    // The finish screen's choice; a completed season goes to the main menu, whose tap searches.
    if (raceNumber_ == 0) {
        race->StartSearching(false);
    } else {
        // An abandoned race never reached the season logic: it is raced again.
        const GameFinishState last = pendingState_.empty() ? SeasonManager::Instance().GameFinishState : GameFinishState::Failed;
        switch (last) {
            case GameFinishState::Failed: gm->SetUserActionOnFinish(qo_U_Action::TryAgain); break;
            case GameFinishState::LevelCompleted: gm->SetUserActionOnFinish(qo_U_Action::NextLevel); break;
            case GameFinishState::SeasonCompleted:
                gm->SetUserActionOnFinish(qo_U_Action::CompleteSeason);
                race->StartSearching(false);
                break;
        }
    }
    ++raceNumber_;
    raceStarts[this] = {SeasonManager::CurrentSeason(), SeasonManager::CurrentStage(), gm->GoldCount()};
    const LevelManager* builder = LevelManager::Instance.get();
    levelId_ = builder && builder->CurrentLevel ? builder->CurrentLevel->levelId : 0;
    racers_ = race->GetActivePlayerCount();
    aiBefore_ = GamePlayManager::AiPower();
    playerFalls_ = botFalls_ = 0;
    passed_.clear();
    cachedStage_.reset();
    finishedAt_ = -1;
    SetPressed(true);
    raceStart_ = engine::Time::time();
    phase_ = Phase::Racing;
}

void Autopilot::Drive() {
    PlayerController* player = PlayerController::Instance.get();
    if (!player) return;
    const float now = engine::Time::time();
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (race && !race->isGameStarted) {
        if (now - raceStart_ < kHoldBeforeStart) return;
        race->StartGame();
        raceStart_ = now;
    }
    if (player->IsLevelCompleted) {
        if (finishedAt_ < 0) finishedAt_ = now;
        SetPressed(false);
        return;  // the ranking's delay runs; onLevelCompleted ends the race
    }
    if (player->IsRevivePanelTrue) {
        // The offer's ad is not there; the autopilot declines and takes the lose screen.
        player->closeBtnRevivePanel();
        finishedAt_ = now;
        EndRace(racers_, "lost");
        Report(racers_, "lost");
        return;
    }
    if (now - raceStart_ > kRaceTimeLimit) {
        engine::Log::Warning("Autopilot: race " + std::to_string(raceNumber_) + " on level " + std::to_string(levelId_) +
                             " did not finish within " + std::to_string(static_cast<int>(kRaceTimeLimit)) + " s; it is abandoned (the runner stood on stage " + std::to_string(player->CurrentStageIndex) + " at " +
                             std::to_string(player->CurrentDistanceInStage) + (player->IsActive ? "" : ", down") + ")");
        finishedAt_ = now;
        EndRace(racers_, "timeout");
        Report(racers_, "timeout");
        return;
    }
    SetPressed(WantsToRun());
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
        cachedPoints_.push_back({engine::Ref<AI::qo_D_Point>(p), d + kStopOffset, d + p->Length / 2, lateral, halfWidth});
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

void Autopilot::EndRace(int rank, const std::string& finishState) {
    pendingRank_ = rank;
    pendingState_ = finishState;
    if (finishedAt_ < 0) finishedAt_ = engine::Time::time();
    phase_ = Phase::Ranked;
}

void Autopilot::Report(int rank, const std::string& finishState) {
    SetPressed(false);
    if (rank == 1 && finishState.empty()) ++wins_;
    rankSum_ += rank;
    const GameFinishState result = finishState.empty() ? SeasonManager::Instance().GameFinishState : GameFinishState::Failed;
    const RaceStart& started = raceStarts[this];
    const GameManager* gm = GameManager::Instance.get();
    std::string abandoned = finishState.empty() ? "" : ",\"abandoned\":\"" + finishState + "\"";
    std::printf("{\"race\":%d,\"level\":%d,\"racers\":%d,\"rank\":%d,\"seconds\":%.1f,\"player_falls\":%d,\"bot_falls\":%d,"
                "\"ai_power_before\":%d,\"ai_power_after\":%d,\"season\":%d,\"stage\":%d,\"finish_state\":%d,"
                "\"coins_before\":%d,\"coins_after\":%d%s}\n",
                raceNumber_, levelId_, racers_, rank, static_cast<double>(finishedAt_ - raceStart_), playerFalls_, botFalls_,
                aiBefore_, GamePlayManager::AiPower(), started.season, started.stage, static_cast<int>(result), started.coins,
                gm ? gm->GoldCount() : 0, abandoned.c_str());
    std::fflush(stdout);
    if (raceNumber_ >= races) {
        Summary();
        return;
    }
    BeginRace();
}

void Autopilot::Summary() {
    phase_ = Phase::Done;
    const double mean = raceNumber_ > 0 ? static_cast<double>(rankSum_) / raceNumber_ : 0.0;
    std::printf("{\"races\":%d,\"wins\":%d,\"mean_rank\":%.2f,\"sim_frames\":%ld,\"sim_seconds\":%.1f}\n", raceNumber_, wins_, mean,
                engine::Time::frameCount(), engine::Time::timeAsDouble());
    std::fflush(stdout);
    engine::AppSettings::RequestQuit(0);
}
