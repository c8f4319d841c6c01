#pragma once
// A decision point: a trigger volume in front of a timed obstacle that lists the windows of
// the obstacle's animation time in which going on is safe.
#include <vector>

#include "engine/core/Engine.h"

class qo_stage;

namespace AI {

class qo_D_Point : public engine::Component {
public:
    std::vector<engine::Vector2> properTimeIntervalToMove;  // (start, end) windows
    bool actorCanWaitHere = false;
    bool actorCanMakeComboHere = false;
    engine::Ref<qo_stage> _stage;
    float Length = 0;
    // The obstacle this point times when it is not the stage's first animation: an object
    // with its own AnimationScript (one of several random walls) or a CircularSaw.
    engine::Ref<engine::GameObject> timedObstacle;

    void Awake() override;

    // Current method: a strength gate, then a window test tightened for weak bots, or a
    // planned mistake just outside the window.
    bool IsCurrentTimeProper(float characterForwardSpeed, bool makeMistake, bool instantly) const;
    // Former method: a per-frame chance that grows toward the middle of the window.
    bool IsCurrentTimeProper(float characterForwardSpeed, bool instantly, float mistakeRate) const;
    int GetClosestTimeIntervalIndex(float t) const;
    // The planned-mistake band without the strength gate: obstacle time t lies just outside
    // the window nearest to it, as far as a bot of this AI power misses by.
    bool IsMistakeMoment(float t, float characterForwardSpeed, int aiPower) const;
    qo_stage* GetStage() const { return _stage.get(); }

    // The obstacle time the tests read: the timed obstacle's, else the stage's animation time,
    // or -2 without one.
    float CurrentObstacleTime() const;
    // How long a bot waits here for its planned mistake: two cycles of the obstacle (a stage
    // without an animated obstacle counts the shortest cycle a timed obstacle may have).
    static constexpr float kShortestCycleSeconds = 1.5f;
    float MistakeWaitLimit() const;

private:
    bool Window(float t, float s, float& half, float& off) const;
    static bool InMistakeBand(float half, float off, float power);
    mutable bool warnedNoWindow_ = false;
};

}  // namespace AI
