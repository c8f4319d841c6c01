#pragma once
// Owns the run of the game: start-up settings, the level list, the player's progress,
// the coin balance and nickname, the finish-screen choice, and the tick relays.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/progression/Level.h"
#include "game/progression/LevelData.h"

enum class qo_U_Action : int { Nothing = 0, TryAgain = 1, Exit = 2, NextLevel = 3, CompleteSeason = 4, PlayBonusAgain = 5 };

enum class GameFinishState : int { Failed = 0, LevelCompleted = 1, SeasonCompleted = 2 };

using qo_Event = engine::Event<>;

class GameManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> city2;
    engine::Ref<engine::GameObject> cameraForDidsable;
    engine::Ref<engine::GameObject> ui;
    std::shared_ptr<DataScripts::LevelData> levelData;
    std::string _nickname;
    std::vector<LevelRef> allLevels;
    std::vector<int> _completedLevelIds;
    int _goldCount = 0;
    bool devMode = false;
    bool isSetDynamicSettings = false;
    bool ShowWater = true;
    // The main lights of normal and bonus levels; their shadows go with low quality.
    engine::Ref<engine::GameObject> lightSource;
    engine::Ref<engine::GameObject> lightSourceForBonus;
    qo_Event onUpdate;
    qo_Event onLateUpdate;
    qo_Event onFixedUpdate;
    float _defaultFixedDeltaTime = 0.02f;
    engine::Ref<engine::GameObject> h1, h2, h3;
    std::vector<int> LevelWinPoints;
    qo_U_Action UserActionOnFinish = qo_U_Action::Nothing;

    static inline engine::Ref<GameManager> Instance;
    static inline engine::Event<> OnGameInitialized;
    static inline engine::Event<int> GoldCountChanged;
    static inline int health = 0;
    static inline int lpCount = 0;
    static inline int lapCounts = 0;

    std::string Nickname() const;
    void SetNickname(const std::string& value);
    int GoldCount() const { return _goldCount; }
    // Clamped to 0..SavedRanges::kMaxGold. Every payment and spending goes through AddGoldCount,
    // which saturates instead of wrapping: a balance near the top stays at the top.
    void SetGoldCount(int value);
    void AddGoldCount(int delta);
    static int IsFPSCalculated();
    static void SetIsFPSCalculated(int value);

    int GetWinCount(int level);
    void LoadingFinished();
    static int GetEarnedGoldCountForRank(int rank, int totalPlayerCount);
    void AddLevelToCompletedLevels(int levelId);
    LevelRef GetCurrentLevelData();
    LevelRef GetLevelWithID(int id) const;
    void SetUserActionOnFinish(qo_U_Action userAction);
    static bool DEVELOPMENT_MODE() { return false; }
    void SetDynamicSettings(int value);
    void backtoGame();
    void LoadLpLevel();

    bool gameInitialized() const { return initialized_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

private:
    void InitGame();
    void AddFireBaseLevels(const std::vector<LevelRef>& remoteLevels, const std::vector<int>& order);
    void ParseLevelWinPoints();
    void RefreshHearts();
    void ApplyLowQuality();
    engine::Routine LpLevelRoutine();

    bool initialized_ = false;
};
