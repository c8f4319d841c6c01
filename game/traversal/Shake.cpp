#include "game/traversal/Shake.h"

#include <limits>

namespace ToolScripts {

void Shake::ShakeTrigger(float time, float intensity, std::function<void()> onCompleteCallback) {
    _time = time;
    _intensity = intensity;
    _onCompleteCallback = std::move(onCompleteCallback);
    if (recorded_) {
        if (_activeShakeCoroutine) StopCoroutine(_activeShakeCoroutine);
        running_ = false;
        transform().SetLocalPosition(_defaultPosition);
    } else {
        _defaultPosition = transform().localPosition();
    }
    Begin();
}

void Shake::ShakeTrigger(float intensity) { ShakeTrigger(std::numeric_limits<float>::infinity(), intensity, {}); }

void Shake::Begin() {
    // An inactive object runs no routine; OnEnable picks the shake up when it wakes.
    _activeShakeCoroutine = {};
    recorded_ = true;
    if (!gameObject()->activeInHierarchy()) return;
    running_ = true;
    const engine::Coroutine handle = StartCoroutine(ShakeRoutine());
    // A shake of no time ends inside the call and leaves nothing recorded.
    if (running_) _activeShakeCoroutine = handle;
}

void Shake::OnEnable() {
    if (_time > 0 && !running_ && recorded_) {
        transform().SetLocalPosition(_defaultPosition);
        Begin();
    }
}

void Shake::StopShaking() {
    _time = 0;
    _intensity = 0;
    StopAllCoroutines();
    running_ = false;
    transform().SetLocalPosition(_defaultPosition);
}

engine::Routine Shake::ShakeRoutine() {
    while (_time > 0) {
        // One movement lasts about a frame of real time, so the jitter is frame-rate bound.
        const float length = engine::Time::unscaledDeltaTime();
        const engine::Vector3 origin = transform().localPosition();
        const engine::Vector3 target = _defaultPosition + engine::Random::onUnitSphere() * _intensity;
        float elapsed = 0;
        do {
            co_await engine::NextFrame{};
            elapsed += engine::Time::deltaTime();
            const float k = length > 0 ? engine::Mathf::Clamp01(elapsed / length) : 1.0f;
            transform().SetLocalPosition(origin + (target - origin) * k);
        } while (elapsed < length);
        _time -= length;
    }
    running_ = false;
    recorded_ = false;
    _activeShakeCoroutine = {};
    transform().SetLocalPosition(_defaultPosition);
    // Last, so a callback that shakes again starts from a clean record.
    if (_onCompleteCallback) {
        auto done = std::move(_onCompleteCallback);
        _onCompleteCallback = {};
        done();
    }
}

}  // namespace ToolScripts
