/*
 * Animates the position, rotation or scale of a list of objects along one shared curve. Start
 * prepares the entries and subscribes Tick to the game manager's frame or fixed-step event; Tick
 * then advances each entry by scaled seconds and raises the step callbacks its time has passed. An
 * entry goes through Started, Running and Finished, with an optional hold in the first and last,
 * while its time runs from 0 to 1, or back to 0 in a ping-pong. Poses go through WriteAt, which
 * also reports the change to listeners.
 */
#include "game/traversal/AnimationScript.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/Rigidbody.h"
#include "game/progression/GameManager.h"
#include "game/race/GamePlayManager.h"

namespace ToolScripts {

using engine::Quaternion;
using engine::Vector3;

namespace {
constexpr float kSmallestFloat = std::numeric_limits<float>::denorm_min();

float Signed180(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }

Vector3 Mod360(const Vector3& v) {
    return {std::fmod(v.x, 360.0f), std::fmod(v.y, 360.0f), std::fmod(v.z, 360.0f)};
}

// A zero divisor returns the dividend as it is, which keeps a division by zero from putting
// infinity or NaN into the transform.
float SafeDiv(float a, float b) { return b != 0 ? a / b : a; }
}  // namespace

// ---- AnimationData ----------------------------------------------------------

void AnimationData::Init(AnimationScript* baseScript, bool animatePhysics) {
    _baseScript = baseScript;
    _animDistance = destValue - startValue;
    if (animatePhysics && transform) {
        engine::Rigidbody* body = transform->GetComponent<engine::Rigidbody>();
        if (!body) body = transform->AddComponent<engine::Rigidbody>();
        body->SetUseGravity(false);
        body->SetIsKinematic(true);
        _rigidbody = body;
    }
    // Both ends move by the pose found now: with 0 to 5 and a current 10, the run goes from 10 to
    // 15. A second Init would add the pose again.
    if (useDestValueAsDelta) {
        const Vector3 now = Read();
        startValue += now;
        destValue += now;
    }
    _animTime = timeOffset;
    destAnimTime = 1;
}

Vector3 AnimationData::Position() const {
    if (!transform) return {};
    const engine::Transform& t = transform->transform();
    return localSpace ? t.localPosition() : t.position();
}

Vector3 AnimationData::Rotation() const {
    if (!transform) return {};
    const engine::Transform& t = transform->transform();
    return localSpace ? t.localEulerAngles() : t.eulerAngles();
}

Vector3 AnimationData::Scale() const {
    if (!transform) return {};
    const engine::Transform& t = transform->transform();
    return localSpace ? t.localScale() : t.lossyScale();
}

Vector3 AnimationData::Read() const {
    switch (animationType) {
        case AnimationType::Move: return Position();
        case AnimationType::Rotate: return Rotation();
        case AnimationType::Scale: return Scale();
    }
    return {};
}

void AnimationData::Write(const Vector3& value) {
    if (!transform) return;
    engine::Transform& t = transform->transform();
    engine::Rigidbody* body = _rigidbody.get();
    switch (animationType) {
        case AnimationType::Move:
            if (!body) {
                if (localSpace)
                    t.SetLocalPosition(value);
                else
                    t.SetPosition(value);
            } else {
                Vector3 world = value;
                if (localSpace) {
                    // Turns the local offset into a world one: ws / ls is the parent's scale, and
                    // the rotation times the inverse local rotation is the parent's rotation. With
                    // ls 1, ws 2 and a local step of 3, the world step is 6 along the parent's
                    // axis.
                    const Vector3 ws = t.lossyScale();
                    const Vector3 ls = t.localScale();
                    const Vector3 d = value - t.localPosition();
                    const Vector3 scaled(SafeDiv(d.x * ws.x, ls.x), SafeDiv(d.y * ws.y, ls.y), SafeDiv(d.z * ws.z, ls.z));
                    world = t.position() + (t.rotation() * Quaternion::Inverse(t.localRotation())) * scaled;
                }
                body->MovePosition(world);
            }
            break;
        case AnimationType::Rotate:
            if (!body) {
                if (localSpace)
                    t.SetLocalEulerAngles(value);
                else
                    t.SetEulerAngles(value);
            } else {
                body->MoveRotation(Quaternion::Euler(t.eulerAngles() + (value - Rotation())));
            }
            break;
        case AnimationType::Scale:
            if (localSpace) {
                t.SetLocalScale(value);
            } else {
                const Vector3 ls = t.localScale();
                const Vector3 ws = t.lossyScale();
                // ws / ls is the scale that comes from the parents, and dividing by it gives the
                // local scale needed: value 6 with ls 2 and ws 4 gives 3.
                t.SetLocalScale({SafeDiv(value.x * ls.x, ws.x), SafeDiv(value.y * ls.y, ws.y), SafeDiv(value.z * ls.z, ws.z)});
            }
            if (body) body->WakeUp();
            break;
    }
}

void AnimationData::WriteAt(float progress) {
    const Vector3 value = startValue + (destValue - startValue) * progress;
    const Vector3 previous = currentValue;
    currentValue = value;
    Write(value);
    if (onCurrentValueChanged) onCurrentValueChanged(currentValue - previous);
}

void AnimationData::Finish() {
    if (onAnimationFinished) onAnimationFinished();
    switch (_baseScript ? _baseScript->loopType : LoopType::Loop) {
        case LoopType::Once: break;
        case LoopType::PingPong: {
            const bool forward = destAnimTime == 1;
            destAnimTime = forward ? 0 : 1;
            // After the forward run come the finish hold, the start hold and then the run back;
            // after the backward run the finish hold is skipped.
            _animState = forward ? AnimState::Finished : AnimState::Started;
            break;
        }
        case LoopType::Loop:
            _animTime = 0;
            _animState = AnimState::Finished;
            if (incremental) {
                // The old destination becomes the new start, wrapped so that angles do not grow
                // without end: 300 to 390 is followed by 30 to 120.
                startValue = Mod360(destValue);
                destValue = startValue + _animDistance;
            }
            break;
    }
}

// Init must have run, as the curve is read through _baseScript. Returns the entry's time for the
// step callbacks; the 0 returned during a hold raises none of them.
float AnimationData::UpdateAnimTime(float timeDelta) {
    const engine::AnimationCurve& curve = _baseScript->animationCurve;
    switch (_animState) {
        case AnimState::Started:
            if (_currentDelayTime < delayOnStart) {
                _currentDelayTime += timeDelta;
                // Hold where the entry is: before a backward ping-pong run that is its end, not
                // its start, which would flash the start pose for the whole hold.
                WriteAt(curve.Evaluate(_animTime));
                return 0;
            }
            if (onAnimationStarted) onAnimationStarted();
            // Both holds count in this one field, so it is cleared as each ends.
            _currentDelayTime = 0;
            _animState = AnimState::Running;
            WriteAt(curve.Evaluate(_animTime));
            return _animTime;
        case AnimState::Running:
            _animTime += destAnimTime == 1 ? timeDelta : -timeDelta;
            _animTime = engine::Mathf::Clamp01(_animTime);
            // Only an exact match is below the smallest float, so this is an equality test; it can
            // succeed because Clamp01 lands on 0 or 1 exactly.
            if (std::fabs(_animTime - static_cast<float>(destAnimTime)) < kSmallestFloat) Finish();
            WriteAt(curve.Evaluate(_animTime));
            return _animTime;
        case AnimState::Finished:
            if (delayOnFinish > _currentDelayTime) {
                _currentDelayTime += timeDelta;
                // An incremental entry has already moved its values on: its last destination is
                // the new start, so hold there rather than a whole run ahead.
                const bool heldAtStart = incremental && _baseScript->loopType == LoopType::Loop;
                WriteAt(curve.Evaluate(heldAtStart ? 0.0f : 1.0f));
                return 0;
            }
            _currentDelayTime = 0;
            _animState = AnimState::Started;
            WriteAt(curve.Evaluate(_animTime));
            return _animTime;
    }
    return _animTime;
}

void AnimationData::ResetAnimation() {
    _animTime = 0;
    _currentDelayTime = 0;
    _animState = AnimState::Started;
    if (_baseScript) WriteAt(_baseScript->animationCurve.Evaluate(0));
}

// ---- AnimationScript ----------------------------------------------------------

void AnimationScript::Start() {
    _animationStarted = false;
    for (std::size_t i = 0; i < animations.size(); ++i) {
        AnimationData& entry = animations[i];
        entry.Init(this, animatePhysics);
        const int index = static_cast<int>(i);
        entry.onCurrentValueChanged = [this, index](const Vector3& delta) {
            // Looked up on each change, so a listener added after Start is still heard.
            auto it = _animationDeltaCallback.find(index);
            if (it != _animationDeltaCallback.end()) it->second.Raise(delta);
        };
    }
    if (autoStart) _animationStarted = true;
    if (GameManager* gm = GameManager::Instance.get()) {
        // Remembered because animatePhysics may change later, and the token has to be removed from
        // the event that issued it.
        subscribedToFixed_ = animatePhysics;
        auto tick = [this] { Tick(animatePhysics ? engine::Time::fixedDeltaTime() : engine::Time::deltaTime()); };
        updateToken_ = animatePhysics ? gm->onFixedUpdate.Add(tick) : gm->onUpdate.Add(tick);
    }
}

void AnimationScript::OnDestroy() {
    if (!updateToken_) return;
    if (GameManager* gm = GameManager::Instance.get()) {
        if (subscribedToFixed_)
            gm->onFixedUpdate.Remove(updateToken_);
        else
            gm->onUpdate.Remove(updateToken_);
    }
    updateToken_ = 0;
}

void AnimationScript::Tick(float seconds) {
    if (!_animationStarted) return;
    // Times and delays count in units of one run, so with the global multiplier at 1 a step of
    // 0.02 seconds at speed 0.5 adds 0.01, and a run takes 2 seconds.
    const float step = seconds * speedFactor * GamePlayManager::GlobalSpeedMultiplier;
    for (std::size_t i = 0; i < animations.size(); ++i) {
        const float t = animations[i].UpdateAnimTime(step);
        CheckForAnimCallback(t, step, static_cast<int>(i));
    }
}

void AnimationScript::ResetAnimation() {
    _animationStarted = false;
    for (auto& entry : animations) entry.ResetAnimation();
}

float AnimationScript::GetCurrentAnimTime(int animDataIndex) const {
    if (animDataIndex < 0 || static_cast<std::size_t>(animDataIndex) >= animations.size()) return 0;
    const AnimationData& entry = animations[static_cast<std::size_t>(animDataIndex)];
    // The sign carries the direction: 0.75 on the way back is returned as -0.75.
    return entry.destAnimTime == 0 ? -entry._animTime : entry._animTime;
}

float AnimationScript::CycleSeconds() const {
    const float rate = speedFactor * GamePlayManager::GlobalSpeedMultiplier;
    if (!(rate > 0) || animations.empty()) return 0;
    if (loopType == LoopType::Once) return std::numeric_limits<float>::infinity();
    float units = 0;
    for (const AnimationData& e : animations) {
        // A ping-pong holds before each run and after the forward one only.
        const float u = loopType == LoopType::PingPong ? 2 + 2 * e.delayOnStart + e.delayOnFinish : 1 + e.delayOnStart + e.delayOnFinish;
        units = std::max(units, u);
    }
    // The longest entry sets the cycle. A ping-pong with a start hold of 0.5 and a finish hold of
    // 0.25 takes 2 + 1 + 0.25 = 3.25 units, or 6.5 seconds at rate 0.5.
    return units / rate;
}

float AnimationScript::GetSwingPosition() const {
    if (animations.empty() || !animations[0].transform) return 1;
    const AnimationData& entry = animations[0];
    const float span = entry.startValue.x - entry.destValue.x;
    if (span == 0) return 1;
    const float a = Signed180(entry.transform->transform().localEulerAngles().x);
    // Gives 0 at the start angle and 1 at the destination: from 45 to -45 the span is 90, and an
    // angle of 315 reads as -45 and gives 1.
    return (entry.startValue.x - a) / span;
}

void AnimationScript::OnAnimationStep(float time, std::function<void(int)> callback) {
    _animationCallback[time].Add(std::move(callback));
}

void AnimationScript::OnItemAnimUpdated(int itemIndex, std::function<void(const Vector3&)> callback) {
    _animationDeltaCallback[itemIndex].Add(std::move(callback));
}

void AnimationScript::CheckForAnimCallback(float currentTime, float timeDelta, int animIndex) {
    if (_animationCallback.empty()) return;
    // Rebuilds the previous time from the step, so a callback is raised when its time lies above p
    // and up to currentTime: at 0.52 with a step of 0.05, p is 0.47 and the callback at 0.5 is
    // raised.
    const float p = engine::Mathf::Clamp(currentTime - timeDelta, 0.0f, 1.0f);
    for (auto& [k, callback] : _animationCallback) {
        // Relies on the keys coming in ascending order: nothing after this one can be due.
        if (k > currentTime) break;
        if (p < k) callback.Raise(animIndex);
    }
}

}  // namespace ToolScripts
