#pragma once
// Plays the game headless as a person would: taps the real buttons of the screens through the
// pointer (tap to start, the finish screen's choice), holds the pointer to run, waits at
// decision points for the safe window like a strong bot, and prints one JSON line per race and
// a summary on standard output.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

class qo_stage;
namespace AI {
class qo_D_Point;
}
namespace engine {
class RectTransform;
}

class Autopilot : public engine::Component {
public:
    static constexpr float kStartDelay = 0.5f;  // past the loading screen's fade
    static constexpr float kRaceTimeLimit = 300.0f;
    // How long a screen may keep the autopilot waiting for what it needs before it gives up.
    static constexpr float kScreenTimeLimit = 30.0f;
    // On the finish screen, the wanted button comes 2 s after the bar; without it (a free skin
    // is waiting) the autopilot leaves through the exit button after this long.
    static constexpr float kFinishExitAfter = 6.0f;
    // Where the runner waits for a shut window, from the decision volume's middle: where a bot
    // stops on average, the place the stage's windows are timed for.
    static constexpr float kStopOffset = 0.0f;

    // Where the per-race and summary lines go; unset: standard output (the balance lab reads them).
    static inline std::function<void(const std::string&)> reportSink;

    int races = 1;
    bool idle = false;         // never run: every race is lost
    std::string shotsDirectory;  // screens as PNGs, when frames are drawn

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // The active, usable UI object of that name whose middle a tap would reach, or null.
    static engine::RectTransform* Tappable(engine::Scene& scene, const std::string& name);

private:
    enum class Phase { Booting, Menu, Searching, Racing, Finish, Leaving, Done };
    struct PointAhead {
        engine::Ref<AI::qo_D_Point> point;
        float from = 0, to = 0;  // distances along the stage
        float lateral = 0;        // the volume's centre, sideways from the path
        float halfWidth = 1e9f;   // the volume's half width sideways
        float at = 0;             // the point's own distance
    };
    void Enter(Phase phase);
    bool TapObject(const std::string& name);
    void BeginRace();
    void Drive();
    void OnFinishScreen();
    // After a finish screen: buys the cheapest item the coins reach and puts it in use
    // (AutopilotStore.cpp). Returns the coins spent.
    int Shop();
    // Items the player owns in the store, the free and default ones included.
    static int ItemsOwned();
    bool WantsToRun();
    // On a swing or trampoline waiting for a press: taps at the next decision point's window
    // (lifting the finger first). False when the runner is not waiting on one.
    bool DriveTraversal();
    void SetPressed(bool down);
    void Report();
    // A race or round that cannot be finished: reported as abandoned, and the run ends failed.
    void Abandon(const std::string& why);
    void Summary(int exitCode = 0);
    static void Emit(const char* line);
    void Fail(const std::string& why);
    void Shot(const std::string& name);
    const std::vector<PointAhead>& PointsOf(qo_stage* stage);
    // The bonus level's part (AutopilotBonus.cpp): the crowd pushed in bursts, its finish screen,
    // the line's fields.
    void HookBonus();
    void BeginBonus();
    void DriveBonus();
    void OnBonusFinishScreen();
    std::string BonusFields() const;

    Phase phase_ = Phase::Booting;
    float phaseSince_ = 0;  // unscaled
    float InPhase() const { return engine::Time::unscaledTime() - phaseSince_; }
    float initializedAt_ = -1;
    int raceNumber_ = 0;
    int racesReported_ = 0;  // races whose line was printed
    int wins_ = 0;
    int coinsSpent_ = 0;
    long rankSum_ = 0;
    bool pressed_ = false;
    bool tapping_ = false;  // a tap's finger is down: it lifts next frame
    engine::Vector2 tapAt_;
    float lastTap_ = -1;
    float raceStart_ = 0;
    float finishedAt_ = -1;
    int racers_ = 0;
    int levelId_ = 0;
    int aiBefore_ = 0;
    int playerFalls_ = 0;
    int botFalls_ = 0;
    int rank_ = 0;
    int finishState_ = 0;
    int seasonBefore_ = 0, stageBefore_ = 0, coinsBefore_ = 0;
    std::string choice_;
    std::string abandoned_;
    std::vector<std::string> shotsTaken_;
    int levelToken_ = 0;
    std::vector<std::pair<engine::Ref<engine::Component>, int>> failTokens_;
    engine::Ref<qo_stage> cachedStage_;
    std::vector<PointAhead> cachedPoints_;
    std::vector<engine::Ref<AI::qo_D_Point>> passed_;
    bool bonus_ = false;
    int bonusRaces_ = 0;
    int bonusMembers_ = 0;
    int bonusSurvivors_ = -1;
    int bonusMovingSeen_ = 0;
    float bonusGapUntil_ = 0;
    int bonusToken_ = 0;
};
