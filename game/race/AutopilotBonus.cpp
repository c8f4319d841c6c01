// The autopilot on a bonus level: it pushes the waiting crowd in bursts, as a person would,
// lifting the finger as soon as runners pass the line that sends them on by themselves, so one
// hazard does not meet the whole crowd at once; it waits for the crowd to regroup before the next
// push, and leaves the bonus-finished screen the plain way.
#include <cstdio>
#include <string>

#include <algorithm>

#include "game/progression/GameManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/Autopilot.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PositionFinder.h"
#include "game/race/TLX_BonusLevelCharactersController.h"
#include "game/ui/TLX_UiManager.h"

namespace {
// How long the finger stays up after runners were sent on: the gap between two groups.
constexpr float kBonusGap = 1.1f;
constexpr float kBonusShotAfter = 5.0f;
}  // namespace

void Autopilot::HookBonus() {
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race) return;
    engine::Ref<Autopilot> self(this);
    bonusToken_ = race->onBonusLevelCompleted.Add([self](int survivors) {
        Autopilot* a = self.get();
        if (!a || a->phase_ != Phase::Racing || !a->bonus_) return;
        a->bonusSurvivors_ = survivors;
        a->finishedAt_ = engine::Time::time();
        a->SetPressed(false);
        a->Enter(Phase::Finish);
    });
}

void Autopilot::BeginBonus() {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    bonus_ = race && race->IsBonusLevel;
    bonusSurvivors_ = -1;
    bonusMovingSeen_ = 0;
    bonusGapUntil_ = 0;
    const PositionFinder* finder = PositionFinder::instance.get();
    bonusMembers_ = bonus_ && finder ? static_cast<int>(finder->players.size()) : 0;
    if (bonus_) racers_ = bonusMembers_;
}

void Autopilot::DriveBonus() {
    PositionFinder* finder = PositionFinder::instance.get();
    const float now = engine::Time::time();
    if (now - raceStart_ >= kBonusShotAfter) Shot("bonus-race");
    if (!finder || finder->roundReported()) {
        SetPressed(false);
        return;  // the race controller's booking ends the round
    }
    if (now - raceStart_ > kRaceTimeLimit) {
        Abandon("bonus level " + std::to_string(levelId_) + " did not end within " +
                std::to_string(static_cast<int>(kRaceTimeLimit)) + " s; it is abandoned (" +
                std::to_string(finder->CountIn(ActorState::waiting)) + " runners still waiting)");
        return;
    }
    if (idle) return;
    const int moving = finder->CountIn(ActorState::moving);
    if (moving > bonusMovingSeen_) bonusGapUntil_ = now + kBonusGap;  // runners away: the finger comes up
    bonusMovingSeen_ = moving;
    const bool regrouping = finder->CountIn(ActorState::success) > 0;
    const bool anyoneToPush = finder->CountIn(ActorState::waiting) > 0;
    SetPressed(anyoneToPush && !regrouping && now >= bonusGapUntil_);
}

void Autopilot::OnBonusFinishScreen() {
    const TLX_UiManager* screens = TLX_UiManager::Instance.get();
    const float inPhase = InPhase();
    if (!screens || screens->_currentPanelType != UiPanelType::BonusCompleted) {
        if (inPhase > kScreenTimeLimit) Fail("the bonus-finished screen did not come up");
        return;
    }
    if (Tappable(scene(), "BonusContinueButton")) {
        if (!shotsDirectory.empty() && std::find(shotsTaken_.begin(), shotsTaken_.end(), "bonus-finished") == shotsTaken_.end()) {
            // After the buttons' pop-in.
            if (inPhase > 0.6f) Shot("bonus-finished");
            return;
        }
        if (TapObject("BonusContinueButton")) {
            choice_ = "BonusContinueButton";
            Enter(Phase::Leaving);
        }
        return;
    }
    if (inPhase > kScreenTimeLimit) Fail("the bonus-finished screen offered no BonusContinueButton");
}

std::string Autopilot::BonusFields() const {
    if (!bonus_) return "";
    const int survivors = bonusSurvivors_ < 0 ? 0 : bonusSurvivors_;
    char buf[160];
    std::snprintf(buf, sizeof buf, ",\"bonus\":true,\"members\":%d,\"survivors\":%d,\"coins_paid\":%d", bonusMembers_, survivors,
                  survivors * TLX_FirebaseController::BonusLevelGoldPerActor);
    return buf;
}
