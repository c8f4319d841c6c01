#pragma once
// Fire-and-forget tweens of a transform or a value, run by one TweenRunner per scene in the
// Update phase on scaled game time (or real time with SetUpdate(true)).
//
//   engine::Tween::Move(coin.transform(), target, 0.4f, engine::Ease::OutBack, [this] { Collect(); });
//
// A tween starts counting in the frame after the one it was made in, captures its start value
// when its delay is over, and sets the exact end value and then calls onComplete once, in the
// frame its duration is reached. A tween whose target is destroyed or goes inactive stops without
// completing. The returned pointer is valid until the tween ends; keep a Ref<Tween> to hold on
// to it past that.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

class GameObject;
class Scene;
class Transform;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack, OutBounce, InOutSine };

// Eased progress for t in 0..1 (clamped); 0 maps to 0 and 1 to 1, OutBack overshoots between.
float ApplyEase(Ease ease, float t);

class Tween : public Object {
public:
    static Tween* Move(Transform& target, Vector3 position, float duration, Ease ease = Ease::OutQuad,
                       std::function<void()> onComplete = {});
    static Tween* MoveLocal(Transform& target, Vector3 localPosition, float duration, Ease ease = Ease::OutQuad,
                            std::function<void()> onComplete = {});
    // Local scale.
    static Tween* Scale(Transform& target, Vector3 scale, float duration, Ease ease = Ease::OutQuad,
                        std::function<void()> onComplete = {});
    static Tween* Rotate(Transform& target, Quaternion rotation, float duration, Ease ease = Ease::OutQuad,
                         std::function<void()> onComplete = {});
    static Tween* RotateLocal(Transform& target, Quaternion localRotation, float duration,
                              Ease ease = Ease::OutQuad, std::function<void()> onComplete = {});
    // Runs on the current scene; null (with an error) when there is none.
    static Tween* Value(float from, float to, float duration, std::function<void(float)> onUpdate,
                        Ease ease = Ease::OutQuad, std::function<void()> onComplete = {});
    static Tween* Value(Scene& scene, float from, float to, float duration, std::function<void(float)> onUpdate,
                        Ease ease = Ease::OutQuad, std::function<void()> onComplete = {});

    // Ends every running tween of that object; returns how many.
    static int KillAll(GameObject& target, bool complete = false);

    Tween* SetDelay(float seconds);
    Tween* SetUpdate(bool ignoreTimeScale);
    Tween* SetEase(Ease ease);
    Tween* OnComplete(std::function<void()> onComplete);
    // A value tween stops with this object like a transform tween with its target.
    Tween* SetLink(GameObject& object);

    // Stops now; with complete the end value is set and onComplete called first.
    void Kill(bool complete = false);

    bool active() const { return !done_; }
    float duration() const { return duration_; }
    float delay() const { return delay_; }
    Ease ease() const { return ease_; }
    bool ignoreTimeScale() const { return ignoreTimeScale_; }

private:
    friend class TweenRunner;
    enum class Kind { Position, LocalPosition, Scale, Rotation, LocalRotation, Value };

    Tween() = default;
    static Tween* Make(Transform& target, Kind kind, float duration, Ease ease, std::function<void()> onComplete);
    void Step(float scaledDelta, float unscaledDelta);
    void Capture();
    void Apply(float eased, bool final);
    void Finish();
    // Null once the target is gone or inactive; only for tweens that have one.
    GameObject* LiveTarget() const;

    Kind kind_ = Kind::Value;
    Ref<GameObject> target_;
    bool hasTarget_ = false;
    Vector3 fromV_{}, toV_{};
    Quaternion fromQ_{}, toQ_{};
    float fromF_ = 0, toF_ = 0;
    std::function<void(float)> onUpdate_;
    std::function<void()> onComplete_;
    float duration_ = 0;
    float delay_ = 0;
    double elapsed_ = 0;  // since the delay began
    long createdFrame_ = 0;
    Ease ease_ = Ease::OutQuad;
    bool ignoreTimeScale_ = false;
    bool captured_ = false;
    bool done_ = false;
};

// Runs a scene's tweens; made on demand, one per scene, on an object of its own.
class TweenRunner : public Component {
public:
    static TweenRunner& For(Scene& scene);

    void Update() override;
    std::size_t activeCount() const;

private:
    friend class Tween;
    Tween* Add(std::unique_ptr<Tween> tween);
    std::vector<std::unique_ptr<Tween>> tweens_;
};

}  // namespace engine
