/*
 * Returns the static game clock to its declared defaults, undoing changes to time scale and step
 * length too.
 */
#include "engine/core/Time.h"

namespace engine {

void Time::Reset() {
    deltaTime_ = 0;
    unscaledDeltaTime_ = 0;
    time_ = 0;
    unscaledTime_ = 0;
    fixedTime_ = 0;
    fixedDeltaTime_ = 0.02f;
    timeScale_ = 1;
    maximumDeltaTime_ = 1.0f / 3.0f;
    frameCount_ = 0;
    fixedStepCount_ = 0;
    inFixedStep_ = false;
}

}  // namespace engine
