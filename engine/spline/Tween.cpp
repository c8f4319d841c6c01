/*
 * Eases transforms and plain numbers towards a target over time. The factory functions build a
 * tween and hand it to the TweenRunner of its scene, which owns it and steps it from Update; the
 * pointer handed back goes stale once the runner erases the tween. Each step adds time, waits out
 * the delay, captures the start value, then applies eased values until the duration is up and the
 * completion callback runs. Ended tweens are marked with done_ and erased after the update loop.
 */
#include "engine/spline/Tween.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// Float frame times summed over a duration land a hair short of it; do not spend a frame on that.
constexpr double kTimeSlack = 1e-5;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Negative, infinite and NaN times become 0, and a tween of zero duration finishes on its first
// step past the delay.
float CleanSeconds(float seconds, const char* what) {
    if (std::isfinite(seconds) && seconds >= 0.0f) return seconds;
    Log::Warning(std::string("Tween: ") + what + " " + std::to_string(seconds) + " is not a length of time, using 0");
    return 0.0f;
}

float Bounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

struct RunnerEntry {
    Scene* scene;
    Ref<TweenRunner> runner;
};
std::vector<RunnerEntry>& Runners() {
    // A function-local static is built on first use, so the order in which globals are initialised
    // does not matter.
    static std::vector<RunnerEntry> runners;
    return runners;
}
const bool kReset = StaticResets::Register([] { Runners().clear(); });

}  // namespace

// Input is held to 0..1, but the result may leave that range: OutBack at t = 0.6 gives about 1.1,
// which is why Apply interpolates unclamped.
float ApplyEase(Ease ease, float t) {
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
        // The second half is the first turned around, and they meet at 0.5: t = 0.75 gives 1 - 2 *
        // 0.0625 = 0.875.
        case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float r = 1.0f - t;
            return 1.0f - r * r * r;
        }
        case Ease::InOutCubic: {
            const float r = 1.0f - t;
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * r * r * r;
        }
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
            const float r = t - 1.0f;
            return 1.0f + c3 * r * r * r + c1 * r * r;
        }
        case Ease::OutBounce: return Bounce(t);
        case Ease::InOutSine: return 0.5f * (1.0f - std::cos(Mathf::PI * t));
    }
    return t;
}

// ---- runner -----------------------------------------------------------------

TweenRunner& TweenRunner::For(Scene& scene) {
    auto& runners = Runners();
    // Dead entries go first. A new scene may get the address of a destroyed one, and a match on
    // address alone could then pick a runner that is gone or about to go.
    std::erase_if(runners, [](const RunnerEntry& e) { return !e.runner || e.runner->gameObject()->destroyQueued(); });
    for (const RunnerEntry& e : runners)
        if (e.scene == &scene) return *e.runner;
    TweenRunner* runner = scene.CreateGameObject("TweenRunner")->AddComponent<TweenRunner>();
    runners.push_back({&scene, Ref<TweenRunner>(runner)});
    return *runner;
}

// The list holds pointers, so the returned address survives growth of the vector. The frame stamp
// makes Step skip the current frame, which lets the factories fill in the target value after this
// call.
Tween* TweenRunner::Add(std::unique_ptr<Tween> tween) {
    tween->createdFrame_ = Time::frameCount();
    tweens_.push_back(std::move(tween));
    return tweens_.back().get();
}

void TweenRunner::Update() {
    const float scaled = Time::deltaTime();
    const float unscaled = Time::unscaledDeltaTime();
    // Index loop over a snapshot: callbacks may start tweens, which wait for the next frame.
    const std::size_t count = tweens_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Indexed afresh each turn, because a callback that adds a tween may move the vector's
        // storage.
        Tween* t = tweens_[i].get();
        if (!t->done_) t->Step(scaled, unscaled);
    }
    std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->done_; });
}

// Finished tweens can stay in the list until Update erases them, so they are left out of the
// count.
std::size_t TweenRunner::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const std::unique_ptr<Tween>& t) { return !t->done_; }));
}

// ---- tween ------------------------------------------------------------------

Tween* Tween::Make(Transform& target, Kind kind, float duration, Ease ease, std::function<void()> onComplete) {
    std::unique_ptr<Tween> t(new Tween());
    t->kind_ = kind;
    // Holds the object, so LiveTarget can ask whether it still exists and is active.
    t->target_ = Ref<GameObject>(target.gameObject());
    t->hasTarget_ = true;
    t->duration_ = CleanSeconds(duration, "duration");
    t->ease_ = ease;
    t->onComplete_ = std::move(onComplete);
    return TweenRunner::For(target.gameObject()->scene()).Add(std::move(t));
}

Tween* Tween::Move(Transform& target, Vector3 position, float duration, Ease ease, std::function<void()> onComplete) {
    // A bad target is replaced by the current position and the tween still runs, so its duration
    // passes and onComplete can fire as usual. The scale and rotation factories treat their own
    // property the same way.
    if (!Finite(position)) {
        Log::Warning("Tween::Move to a non-finite position; holding '" + target.gameObject()->name + "' in place");
        position = target.position();
    }
    Tween* t = Make(target, Kind::Position, duration, ease, std::move(onComplete));
    t->toV_ = position;
    return t;
}

Tween* Tween::MoveLocal(Transform& target, Vector3 localPosition, float duration, Ease ease,
                        std::function<void()> onComplete) {
    if (!Finite(localPosition)) {
        Log::Warning("Tween::MoveLocal to a non-finite position; holding '" + target.gameObject()->name + "' in place");
        localPosition = target.localPosition();
    }
    Tween* t = Make(target, Kind::LocalPosition, duration, ease, std::move(onComplete));
    t->toV_ = localPosition;
    return t;
}

Tween* Tween::Scale(Transform& target, Vector3 scale, float duration, Ease ease, std::function<void()> onComplete) {
    if (!Finite(scale)) {
        Log::Warning("Tween::Scale to a non-finite scale; holding '" + target.gameObject()->name + "' as it is");
        scale = target.localScale();
    }
    Tween* t = Make(target, Kind::Scale, duration, ease, std::move(onComplete));
    t->toV_ = scale;
    return t;
}

Tween* Tween::Rotate(Transform& target, Quaternion rotation, float duration, Ease ease,
                     std::function<void()> onComplete) {
    if (!Finite(rotation)) {
        Log::Warning("Tween::Rotate to a non-finite rotation; holding '" + target.gameObject()->name + "' as it is");
        rotation = target.rotation();
    }
    Tween* t = Make(target, Kind::Rotation, duration, ease, std::move(onComplete));
    // Spherical interpolation expects unit quaternions, and the caller's may be off in length.
    t->toQ_ = rotation.normalized();
    return t;
}

Tween* Tween::RotateLocal(Transform& target, Quaternion localRotation, float duration, Ease ease,
                          std::function<void()> onComplete) {
    if (!Finite(localRotation)) {
        Log::Warning("Tween::RotateLocal to a non-finite rotation; holding '" + target.gameObject()->name +
                     "' as it is");
        localRotation = target.localRotation();
    }
    Tween* t = Make(target, Kind::LocalRotation, duration, ease, std::move(onComplete));
    t->toQ_ = localRotation.normalized();
    return t;
}

Tween* Tween::Value(float from, float to, float duration, std::function<void(float)> onUpdate, Ease ease,
                    std::function<void()> onComplete) {
    Scene* scene = Scene::Current();
    if (!scene) {
        Log::Error("Tween::Value with no current scene; nothing will run it");
        // Callers that chain setters on the result need a current scene, since this is null
        // without one.
        return nullptr;
    }
    return Value(*scene, from, to, duration, std::move(onUpdate), ease, std::move(onComplete));
}

Tween* Tween::Value(Scene& scene, float from, float to, float duration, std::function<void(float)> onUpdate,
                    Ease ease, std::function<void()> onComplete) {
    if (!std::isfinite(from) || !std::isfinite(to)) {
        Log::Warning("Tween::Value with a non-finite end; using the other end");
        // from is repaired first, so to can rely on it: NaN and 5 become 5 and 5, and two bad ends
        // become 0 and 0.
        if (!std::isfinite(from)) from = std::isfinite(to) ? to : 0.0f;
        if (!std::isfinite(to)) to = from;
    }
    std::unique_ptr<Tween> t(new Tween());
    t->kind_ = Kind::Value;
    t->fromF_ = from;
    t->toF_ = to;
    t->duration_ = CleanSeconds(duration, "duration");
    t->ease_ = ease;
    t->onUpdate_ = std::move(onUpdate);
    t->onComplete_ = std::move(onComplete);
    return TweenRunner::For(scene).Add(std::move(t));
}

int Tween::KillAll(GameObject& target, bool complete) {
    int killed = 0;
    for (const RunnerEntry& e : Runners()) {
        if (e.scene != &target.scene() || !e.runner) continue;
        // The count is fixed before the loop, so tweens started by completion callbacks are not
        // killed by this call.
        const std::size_t count = e.runner->tweens_.size();
        for (std::size_t i = 0; i < count; ++i) {
            Tween* t = e.runner->tweens_[i].get();
            if (t->done_ || !t->hasTarget_ || t->target_.get() != &target) continue;
            t->Kill(complete);
            ++killed;
        }
    }
    return killed;
}

// elapsed_ includes the delay, so changing it on a running tween also shifts its progress.
Tween* Tween::SetDelay(float seconds) {
    delay_ = CleanSeconds(seconds, "delay");
    return this;
}

Tween* Tween::SetUpdate(bool ignoreTimeScale) {
    ignoreTimeScale_ = ignoreTimeScale;
    return this;
}

Tween* Tween::SetEase(Ease ease) {
    ease_ = ease;
    return this;
}

Tween* Tween::OnComplete(std::function<void()> onComplete) {
    onComplete_ = std::move(onComplete);
    return this;
}

// Ties a Value tween to an object: Step then ends it when the object is gone or inactive, and
// KillAll can find it.
Tween* Tween::SetLink(GameObject& object) {
    target_ = Ref<GameObject>(&object);
    hasTarget_ = true;
    return this;
}

// Inactive counts as gone, so deactivating an object ends its tweens at their next step, without
// onComplete, instead of pausing them.
GameObject* Tween::LiveTarget() const {
    GameObject* go = target_.get();
    return go && !go->destroyQueued() && go->activeInHierarchy() ? go : nullptr;
}

// Runs once, on the first step past the delay, so a transform starts from where it is then and not
// from where it was when the tween was made.
void Tween::Capture() {
    captured_ = true;
    if (kind_ == Kind::Value) return;
    Transform& tr = target_->transform();
    switch (kind_) {
        case Kind::Position: fromV_ = tr.position(); break;
        case Kind::LocalPosition: fromV_ = tr.localPosition(); break;
        case Kind::Scale: fromV_ = tr.localScale(); break;
        case Kind::Rotation: fromQ_ = tr.rotation(); break;
        case Kind::LocalRotation: fromQ_ = tr.localRotation(); break;
        case Kind::Value: break;
    }
}

// The final call writes the target itself, free of easing and rounding error. It does not read the
// start value, so Kill can complete a tween that is still in its delay.
void Tween::Apply(float e, bool final) {
    if (kind_ == Kind::Value) {
        if (onUpdate_) onUpdate_(final ? toF_ : fromF_ + (toF_ - fromF_) * e);
        return;
    }
    Transform& tr = target_->transform();
    const Vector3 v = final ? toV_ : Vector3::LerpUnclamped(fromV_, toV_, e);
    const Quaternion q = final ? toQ_ : Quaternion::SlerpUnclamped(fromQ_, toQ_, e);
    switch (kind_) {
        case Kind::Position: tr.SetPosition(v); break;
        case Kind::LocalPosition: tr.SetLocalPosition(v); break;
        case Kind::Scale: tr.SetLocalScale(v); break;
        case Kind::Rotation: tr.SetRotation(q); break;
        case Kind::LocalRotation: tr.SetLocalRotation(q); break;
        case Kind::Value: break;
    }
}

void Tween::Finish() {
    // Done before the callback, so a Kill from inside it cannot complete a second time.
    done_ = true;
    if (onComplete_) {
        // Moved to a local so that the function being run stays alive even if it sets a new
        // onComplete on this tween.
        std::function<void()> callback = std::move(onComplete_);
        onComplete_ = nullptr;
        callback();
    }
}

void Tween::Step(float scaledDelta, float unscaledDelta) {
    if (createdFrame_ == Time::frameCount()) return;  // made during this frame
    if (hasTarget_ && !LiveTarget()) {
        done_ = true;
        return;
    }
    elapsed_ += ignoreTimeScale_ ? unscaledDelta : scaledDelta;
    if (elapsed_ + kTimeSlack < delay_) return;
    if (!captured_) Capture();
    // Time past the delay counts towards the run: a delay of 0.5 reached at 0.52 starts 0.02 in.
    // The slack can also make this slightly negative, which ApplyEase clamps to 0.
    const double run = elapsed_ - delay_;
    // A zero duration is caught here, before the division below.
    if (run + kTimeSlack >= duration_) {
        Apply(1.0f, true);
        Finish();
        return;
    }
    Apply(ApplyEase(ease_, static_cast<float>(run / duration_)), false);
}

void Tween::Kill(bool complete) {
    if (done_) return;
    // With no live target there is nothing to write to, so even a completing kill ends quietly,
    // without onComplete.
    if (!complete || (hasTarget_ && !LiveTarget())) {
        done_ = true;
        return;
    }
    Apply(1.0f, true);
    Finish();
}

}  // namespace engine
