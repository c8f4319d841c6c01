#pragma once
// Jitters an object around its resting local position, for a while or until stopped: the race
// camera when a hammer strikes near the player, road parts trembling before they drop.
#include <functional>

#include "engine/core/Engine.h"

namespace ToolScripts {

class Shake : public engine::Component {
public:
    engine::Coroutine _activeShakeCoroutine;
    float _time = 0;                          // seconds left; infinity for an endless shake
    float _intensity = 0;
    engine::Vector3 _defaultPosition{};
    std::function<void()> _onCompleteCallback;

    // Starts or restarts a shake of `time` seconds; `onCompleteCallback` runs when it ends.
    void ShakeTrigger(float time, float intensity, std::function<void()> onCompleteCallback);
    // An endless shake, until StopShaking.
    void ShakeTrigger(float intensity);
    void UpdateIntensity(float intensity) { _intensity = intensity; }
    void StopShaking();
    bool IsActive() const { return _time > 0; }

    void OnEnable() override;

private:
    engine::Routine ShakeRoutine();
    void Begin();
    bool running_ = false;
    bool recorded_ = false;  // a rest position is held (also after StopShaking)
};

}  // namespace ToolScripts
