#pragma once
// Plays one puzzle level by tapping its pins in a given order through the real pointer, as a
// finger would: the next pin once the last one is gone and the world has come to rest. The
// autopilot, the level checker and the tests share it. Call Step() once per frame, before the
// frame runs or from a component's Update.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/puzzle/GameManager_lp.h"

namespace Puzzle {

class PuzzlePilot {
public:
    enum class State { Playing, Won, Lost, Stuck };
    // The longest a level may take from its start to its result.
    static constexpr float kTimeLimit = 60.0f;
    static constexpr float kLookSeconds = 0.8f;

    PuzzlePilot(PinPullManager& manager, std::vector<std::string> order);
    State Step();
    State state() const { return state_; }
    const std::string& problem() const { return problem_; }
    int tapsDone() const { return next_; }

    // Where a pin's handle is on the screen (pixels from the bottom left); false when it is off
    // the screen or there is no such pin.
    static bool HandleOnScreen(const PinPullManager& manager, const std::string& pinId, engine::Vector2& screen);
    // True when nothing of the level moves: bodies at rest, no arrow or ball in flight, no pin going.
    static bool Settled(const PinPullManager& manager);

private:
    engine::Ref<PinPullManager> manager_;
    std::vector<std::string> order_;
    int next_ = 0;
    State state_ = State::Playing;
    std::string problem_;
    float start_ = 0;
    float waitSince_ = -1;
    float tappedAt_ = 0;
    int stillFrames_ = 0;
    bool fingerDown_ = false;
    engine::Vector2 at_;
    engine::Ref<engine::GameObject> pulling_;
};

}  // namespace Puzzle
