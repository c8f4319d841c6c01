#pragma once
// Walls that rise at random moments: each idles a random while, runs its animation once and
// snaps back, again and again.
#include <vector>

#include "engine/core/Engine.h"

namespace ToolScripts {
class AnimationScript;
}

class TLX_RandomWallScript : public engine::Component {
public:
    // The idle before each run, in seconds of game time (a uniform draw between the two).
    static inline float MinWaitSeconds = 2.0f;
    static inline float MaxWaitSeconds = 5.0f;

    std::vector<engine::Ref<ToolScripts::AnimationScript>> wallAnimationScripts;

    // Starts the wall after a random idle, through the scheduler.
    static void SetupAnimationTime(ToolScripts::AnimationScript* wallAnimationScript);

    void Start() override;
};
