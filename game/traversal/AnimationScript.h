#pragma once
// Moves scenery without authored clips: each entry moves, turns or scales one object between
// two values along the script's easing curve, with holds before and after each run.
#include <functional>
#include <map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/spline/AnimationCurve.h"

namespace engine {
class Rigidbody;
}

namespace ToolScripts {

enum class LoopType : int { Loop = 0, PingPong = 1, Once = 2 };
enum class AnimationType : int { Move = 0, Rotate = 1, Scale = 2 };
enum class AnimState : int { Started = 0, Running = 1, Finished = 2 };

class AnimationScript;

struct AnimationData {
    AnimationScript* _baseScript = nullptr;
    engine::Ref<engine::GameObject> transform;  // the animated object
    AnimState _animState = AnimState::Started;
    AnimationType animationType = AnimationType::Move;
    engine::Vector3 startValue{};
    engine::Vector3 destValue{};
    engine::Vector3 currentValue{};
    engine::Vector3 _animDistance{};
    std::function<void()> onAnimationStarted;
    std::function<void()> onAnimationFinished;
    float _animTime = 0;
    int destAnimTime = 1;
    float timeOffset = 0;
    bool incremental = false;
    bool useDestValueAsDelta = false;
    bool localSpace = true;
    float delayOnStart = 0;
    float delayOnFinish = 0;
    float _currentDelayTime = 0;
    std::function<void(const engine::Vector3&)> onCurrentValueChanged;
    engine::Ref<engine::Rigidbody> _rigidbody;

    void Init(AnimationScript* baseScript, bool animatePhysics);
    // Advances by timeDelta time units; returns the time step callbacks are tested against.
    float UpdateAnimTime(float timeDelta);
    void ResetAnimation();
    float GetCurrentAnimTime() const { return _animTime; }

    engine::Vector3 Position() const;
    engine::Vector3 Rotation() const;
    engine::Vector3 Scale() const;

private:
    void Finish();
    void WriteAt(float progress);
    void Write(const engine::Vector3& value);
    engine::Vector3 Read() const;
};

class AnimationScript : public engine::Component {
public:
    std::vector<AnimationData> animations;
    engine::AnimationCurve animationCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    LoopType loopType = LoopType::Loop;
    float speedFactor = 1;
    bool animatePhysics = false;
    bool autoStart = true;
    bool _animationStarted = false;
    std::map<float, engine::Event<int>> _animationCallback;
    std::map<int, engine::Event<const engine::Vector3&>> _animationDeltaCallback;

    void StartAnimation() { _animationStarted = true; }
    void StopAnimation() { _animationStarted = false; }
    void ResetAnimation();
    float GetCurrentAnimTime(int animDataIndex) const;
    // Game seconds of one whole cycle (the longest entry's, holds included); 0 when it never
    // moves, and infinite for a run that plays once.
    float CycleSeconds() const;
    float GetSwingPosition() const;
    void OnAnimationStep(float time, std::function<void(int)> callback);
    void OnItemAnimUpdated(int itemIndex, std::function<void(const engine::Vector3&)> callback);
    void CheckForAnimCallback(float currentTime, float timeDelta, int animIndex);

    // One update of every entry by a step of game time; the ticks of the game manager call it.
    void Tick(float seconds);

    void Start() override;
    void OnDestroy() override;

private:
    int updateToken_ = 0;
    bool subscribedToFixed_ = false;
};

}  // namespace ToolScripts
