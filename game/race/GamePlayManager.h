#pragma once
// The race controller: the race-wide state every racer, screen and traversal reads, the
// class-wide AI strength and tuning values, and the race itself: level preparation, opponents,
// start, ranking, the leader-bar feed and the race camera.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/course/StageLibrary.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/progression/Level.h"

class TLX_ActorControllerBase;
class TLX_BonusLevelCharactersController;
namespace engine {
class Camera;
}

class GamePlayManager : public engine::Component {
public:
    // Authoring constants of stage paths.
    static constexpr float TangentLength = 2.0f;
    static constexpr float TurnWayLength = 2.0f;
    static constexpr float StraightWayLength = 3.0f;
    static constexpr float CircleRadius = 1.5f;
    static constexpr float RampAngle = 25.0f;

    std::vector<engine::Ref<TLX_ActorControllerBase>> actors;  // the player's first
    std::vector<engine::Ref<TLX_ActorControllerBase>> _activeActors;
    std::vector<engine::Ref<TLX_ActorControllerBase>> _finishedActors;
    float actorRespawnTime = 1.0f;
    bool IsBonusLevel = false;
    engine::Event<int> onScoreChanged;
    engine::Event<> onSearchingStarted;
    engine::Event<> onLoadBonusLevelCalled;
    engine::Event<int> onGameStarted;
    engine::Event<int> onBonusLevelCompleted;
    engine::Event<LevelRef> onLevelInitialized;
    engine::Event<LevelRef, int> onLevelCompleted;
    engine::Event<> onGamePlayInitialized;
    int _score = 0;
    float scorePerUnit = 5.0f;
    bool isGameStarted = false;
    bool _isLevelInitialized = false;
    // Frames left in which the camera jumps to its place instead of gliding there: a new
    // level must not open on the last course's finish.
    int snapCameraFrames = 0;
    // The stage templates: start, finish, obstacles, fun and bonus stages.
    StageLibrary stageLibrary;

    engine::Ref<engine::Camera> gameCamera;  // under a rig that the camera follow moves
    engine::Ref<TLX_BonusLevelCharactersController> bonusLevelCharactersController;
    static constexpr float kBonusCompletedDelay = 1.5f;
    std::vector<PlayerData> _opponentsForNextTour;
    float lengthOfLevel = 15.0f;
    bool isFirstGame = false;
    int currentLevelForSettingsPanel = 0;
    bool isUseCustomLevel = false;

    static constexpr float kCompletedDelay = 3.0f;
    static constexpr float kCompletedDelayWhenLast = 0.5f;

    static inline engine::Ref<GamePlayManager> Instance;

    static inline float GlobalSpeedMultiplier = 1.0f;
    static inline int StartStageFrom = -1;
    static inline int OpponentCount = -1;

    int GetActivePlayerCount() const { return static_cast<int>(_activeActors.size()); }
    std::vector<engine::Ref<TLX_ActorControllerBase>> GetActiveActors() const { return _activeActors; }
    std::vector<engine::Ref<TLX_ActorControllerBase>> GetFinishedPlayers() const { return _finishedActors; }
    int Score() const { return _score; }
    void SetScore(int value) {
        _score = value;
        onScoreChanged.Raise(value);
    }

    // Stored clamped to 0..MaxAiPower, read clamped to 1..MaxAiPower.
    static int AiPower();
    static void SetAiPower(int value);
    static bool AiStartValueTaken();
    static void SetAiStartValueTaken(bool value);
    static int LevelSucceededPoint();
    static int LevelFailedPoint();

    void Initialize();
    void InitializeLevel(int stageIndex, LevelRef levelData);
    void PrepareActorsForNormalLevel(int stageIndex);
    void SetOpponentCount(int opponentCount);
    void StartSearching(bool withSamePlayers);
    void StartGame();
    // Books the season as the last bonus level's and asks the screens for the bonus loading.
    void LoadBonusLevel();
    void LevelCompleted();
    // The crowd's racers: the normal racers off, each member cleared and made ready at the end of the frame.
    void PrepareActorsForBonusLevel();
    // 1.5 s later: the survivors' coins and onBonusLevelCompleted. Once per bonus round.
    void BonusLevelCompleted(int completedActorCount);
    // What keeps a due bonus level from being built ("" when nothing); the templates and the crowd.
    std::string BonusLevelProblem() const;
    // The camera rig follows the player (the stage in a bonus level).
    void UpdateCameraData(bool isBonusLevel);
    void SetCrowdActive(bool active);
    // Shakes the race camera for `time` seconds (a hammer strike near the player).
    void ShakeCamera(float intensity, float time);
    // The season and stage reached and the season's stage count, as the season logic keeps them.
    static int CurrentSeason();
    static int CurrentStage();
    int StageCountInCurrentSeason() const;
    // Index of the racer in _finishedActors from 1, or 0 when it is not there.
    int RankOf(const TLX_ActorControllerBase* racer) const;
    TLX_ActorControllerBase* Player() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

private:
    void OnActorCompleted(TLX_ActorControllerBase* racer);
    void SetupLeaderBar();
    void FinishLevel(int playerRank);
    int initToken_ = 0;
    bool bonusCompletedCalled_ = false;
    std::string bonusProblemLogged_;
};
