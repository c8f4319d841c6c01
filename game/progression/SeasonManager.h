#pragma once
// The season logic: counts stages and seasons in the saved data, processes each race's
// result, waits for the finish-screen choice and hands it on, and decides bonus levels.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "game/progression/GameManager.h"
#include "game/progression/Level.h"

class GamePlayManager;

class SeasonManager {
public:
    engine::Event<int> OnSeasonCompleted;  // with the new current season
    engine::Event<int> OnStageCompleted;   // with the new stage count
    engine::Event<int> OnSeasonFailed;
    engine::Event<LevelRef, int> OnGameFinishProcessed;
    ::GameFinishState GameFinishState = ::GameFinishState::Failed;
    std::optional<std::vector<int>> bonusLevels;
    int bonusLevelFrequency = 0;
    bool RestartBonusLevel = false;

    // Created on first use; every boot starts with a fresh one.
    static SeasonManager& Instance();

    static int CurrentSeason();
    static void SetCurrentSeason(int value);
    static int CurrentStage();
    static void SetCurrentStage(int value);
    static int LastPlayedBonusLevelSeason();
    static void SetLastPlayedBonusLevelSeason(int value);
    static int StageCountInCurrentSeason();

    SeasonManager() = default;
    SeasonManager(const SeasonManager&) = delete;
    SeasonManager& operator=(const SeasonManager&) = delete;
    ~SeasonManager();

    void Initialize();
    bool ShouldGoBonusLevel();
    void FinishSeason();
    void FailSeason();
    void CompleteStage();

    void OnGameLoaded();
    void OnGameFinished(LevelRef level, int rank);
    void OnBonusLevelFinished(int completedActorCount);
    void WaitForUserAction(std::function<void(qo_U_Action)> callback);

private:
    void ReadBonusSchedule();
    void Unsubscribe();

    engine::Ref<GamePlayManager> race_;
    std::optional<std::pair<int, int>> frequencyWarnedFor_;
    int levelCompletedToken_ = 0;
    int bonusCompletedToken_ = 0;
    int gameInitializedToken_ = 0;
};
