#pragma once
#include <functional>
#include <string>
// Game time. The scene's frame loop advances it; everything else reads it.

namespace engine {

class Time {
public:
    // Scaled and clamped frame time; inside a fixed step it reads the fixed step length.
    static float deltaTime() { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    static float time() { return static_cast<float>(inFixedStep_ ? fixedTime_ : time_); }
    static double timeAsDouble() { return inFixedStep_ ? fixedTime_ : time_; }
    // The frame's game time, also inside a fixed step.
    static double frameTimeAsDouble() { return time_; }
    static float unscaledTime() { return static_cast<float>(unscaledTime_); }
    // Real time as the frame loop sees it: headless runs add the fixed frame time, never the wall clock.
    static double realtimeSinceStartup() { return unscaledTime_; }
    static float fixedTime() { return static_cast<float>(fixedTime_); }
    static float fixedDeltaTime() { return fixedDeltaTime_; }
    static void SetFixedDeltaTime(float v) { fixedDeltaTime_ = v < 0 ? 0 : v; }
    static float timeScale() { return timeScale_; }
    static void SetTimeScale(float v) { timeScale_ = v < 0 ? 0 : v; }
    static float maximumDeltaTime() { return maximumDeltaTime_; }
    static void SetMaximumDeltaTime(float v) { maximumDeltaTime_ = v; }
    static long frameCount() { return frameCount_; }
    static long fixedStepCount() { return fixedStepCount_; }
    static bool inFixedTimeStep() { return inFixedStep_; }

    static void Reset();

private:
    friend class Scene;
    static inline float deltaTime_ = 0;
    static inline float unscaledDeltaTime_ = 0;
    static inline double time_ = 0;
    static inline double unscaledTime_ = 0;
    static inline double fixedTime_ = 0;
    static inline float fixedDeltaTime_ = 0.02f;
    static inline float timeScale_ = 1;
    static inline float maximumDeltaTime_ = 1.0f / 3.0f;
    static inline long frameCount_ = 0;
    static inline long fixedStepCount_ = 0;
    static inline bool inFixedStep_ = false;
};

// Application-wide settings the game asks for; the app applies them.
struct AppSettings {
    static inline int targetFrameRate = -1;
    static inline bool neverSleep = false;
    // The game asks the app to end after this frame.
    static inline bool quitRequested = false;
    static inline int exitCode = 0;
    // The signal (SIGINT, SIGTERM) that ended the frame loop, 0 while none has.
    static inline int interruptedBy = 0;
    // Opens an address in the system's browser or store app; unset where there is none.
    static inline std::function<bool(const std::string&)> openUrl;
    // A PNG of the frame being drawn now is written here (where frames are drawn at all).
    static inline std::string screenshotRequest;
    // Where this run keeps its saved data and log (set at boot).
    static inline std::string dataDir;
    static void RequestQuit(int code) {
        quitRequested = true;
        exitCode = code;
    }
    static void Reset() {
        targetFrameRate = -1;
        neverSleep = false;
        quitRequested = false;
        exitCode = 0;
        interruptedBy = 0;
        openUrl = nullptr;
        screenshotRequest.clear();
        dataDir.clear();
    }
};

}  // namespace engine
