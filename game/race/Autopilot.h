#pragma once
// Plays races headless: starts each race as the screens would, drives the player's runner
// through the same pointer a finger uses, waits at decision points for the safe window like a
// strong bot, and prints one JSON line per race and a summary on standard output.
#include <string>
#include <vector>

#include "engine/core/Engine.h"

class qo_stage;
namespace AI {
class qo_D_Point;
}

class Autopilot : public engine::Component {
public:
    static constexpr float kStartDelay = 0.5f;  // past the loading screen's fade
    static constexpr float kRaceTimeLimit = 300.0f;
    // Where the runner waits for a shut window, from the decision volume's middle: where a bot
    // stops on average, the place the stage's windows are timed for.
    static constexpr float kStopOffset = 0.0f;

    int races = 1;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    enum class Phase { Booting, Racing, Ranked, Done };
    struct PointAhead {
        engine::Ref<AI::qo_D_Point> point;
        float from = 0, to = 0;  // distances along the stage
        float lateral = 0;        // the volume's centre, sideways from the path
        float halfWidth = 1e9f;   // the volume's half width sideways
    };
    void BeginRace();
    void Drive();
    bool WantsToRun();
    void SetPressed(bool down);
    void EndRace(int rank, const std::string& finishState);
    void Report(int rank, const std::string& finishState);
    void Summary();
    const std::vector<PointAhead>& PointsOf(qo_stage* stage);

    Phase phase_ = Phase::Booting;
    float initializedAt_ = -1;
    int raceNumber_ = 0;
    int wins_ = 0;
    long rankSum_ = 0;
    bool pressed_ = false;
    float raceStart_ = 0;
    float finishedAt_ = -1;
    int racers_ = 0;
    int levelId_ = 0;
    int aiBefore_ = 0;
    int playerFalls_ = 0;
    int botFalls_ = 0;
    int pendingRank_ = 0;
    std::string pendingState_;
    int levelToken_ = 0;
    std::vector<std::pair<engine::Ref<engine::Component>, int>> failTokens_;
    engine::Ref<qo_stage> cachedStage_;
    std::vector<PointAhead> cachedPoints_;
    std::vector<engine::Ref<AI::qo_D_Point>> passed_;
};
