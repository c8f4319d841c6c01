#pragma once
// Moves the bonus level's crowd through the course: a formation of slots around a marker that
// hops from gathering point to gathering point. The player's hold pushes the waiting crowd,
// a "MovePoint" lets members run on by themselves, a "BonusSuccess" sends each to a free slot,
// and the race controller hears how many made it to the end (or that all fell).
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/course/qo_stage.h"
#include "game/progression/Level.h"

class TLX_ActorControllerBase;
class qo_Anim_Manager;
class qocolliManager;

enum class ActorState : int { waiting = 0, moving = 1, success = 2, finished = 3, died = 4, dancing = 5 };

// One crowd member.
struct TLX_BonucActor {
    ActorState playerState = ActorState::waiting;
    engine::Ref<engine::GameObject> player;
    engine::Ref<qocolliManager> actorCollision;
    engine::Ref<TLX_ActorControllerBase> actor;
    engine::Vector3 targetPosition{};
    int targetSpawnIndex = -1;  // the gathering point whose slot it walks to
};

class PositionFinder : public engine::Component {
public:
    static constexpr float kArriveDistance = 0.15f;
    static constexpr float kPushSpeed = 2.0f;
    static constexpr int kDanceCount = 14;  // dances 0..13 on arrival at the last point

    engine::Ref<engine::GameObject> bonusActors;  // the container of the crowd's members
    std::vector<qopoint> points;
    std::vector<TLX_BonucActor> players;
    float forward = 0;
    float runAnimSmoothness = 0.04f;
    std::vector<engine::Vector3> spawnPoints;
    int currentSpawnIndex = 0;
    int cameraIndex = 0;
    bool isPressing = false;
    bool levelComplated = false;
    bool waitingFinish = false;

    static inline engine::Ref<PositionFinder> instance;

    // Scene set-up: one slot at each member's place around the finder, and one record each.
    void FillPoints();
    void FillPlayers();
    // What keeps the crowd from playing a bonus level ("" when nothing): no members, fewer
    // slots than members.
    std::string SetupProblem() const;

    void SetStartPositions();
    void GoNextSpawnPosition();
    void OnTouchMoved();
    void OnTouchEnded() { isPressing = false; }
    void SetMovingPlayer(const engine::GameObject* member);
    void SetSuccesPlayer(const engine::GameObject* member);
    void SetDiePlayer(const qo_Anim_Manager* controller);
    int GetCurrentStageIndex() const { return cameraIndex; }
    void SetFinderPosition(const engine::Vector3& position) { transform().SetPosition(position); }

    // Members in either state.
    int CountIn(ActorState a, ActorState b) const;
    int CountIn(ActorState a) const { return CountIn(a, a); }
    // The round has been reported to the race controller (complete or all fallen).
    bool roundReported() const { return reported_; }
    // The gathering points of a course in order: every stage's markers but the start grid's.
    static std::vector<engine::Vector3> GatheringPoints(const std::vector<engine::Ref<qo_stage>>& stages);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;

private:
    void OnLevelInitialized(const LevelRef& level);
    // The first empty slot, marked full; or, with none, a slot at the finder that belongs to no list.
    engine::Vector3 TakeEmptyPointWorld();
    void BonusLevelComplated();
    TLX_BonucActor* Find(const engine::GameObject* member);
    engine::Routine WaitForWalkers();
    engine::Routine CompleteAfterWalkers();
    bool anyWalking() const { return CountIn(ActorState::success) > 0; }
    bool atLastPoint() const { return currentSpawnIndex + 1 >= static_cast<int>(spawnPoints.size()); }
    int levelToken_ = 0;
    bool reported_ = false;
    bool active_ = false;  // a bonus level is set up
};
