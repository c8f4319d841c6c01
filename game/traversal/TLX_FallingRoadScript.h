#pragma once
// A road that crumbles under the first racer to enter its trigger: its parts (children from the
// fourth on) tremble while armed, then drop one after another. The stage decides whether the
// racer goes down with them; a level initialisation re-arms the road.
#include <vector>

#include "engine/core/Engine.h"
#include "game/progression/Level.h"

class TLX_ActorControllerBase;
namespace ToolScripts {
class AnimationScript;
class Shake;
}  // namespace ToolScripts

class TLX_FallingRoadScript : public engine::Component {
public:
    static constexpr int kFirstPart = 3;  // children 0..2 carry the trigger and the frame
    static constexpr float kShakeIntensity = 0.005f;
    static constexpr float kFirstDelay = 0.45f;
    static constexpr float kDelayStep = 0.2f;
    static constexpr float kDrop = 5.0f;

    // A part starts to drop; the racer is the one that set the road off.
    engine::Event<engine::GameObject*, TLX_ActorControllerBase*> onStageFallen;
    engine::Ref<ToolScripts::AnimationScript> _animationScript;
    engine::Ref<TLX_ActorControllerBase> _triggeredActor;
    bool _startedToFall = false;
    // This fall has already taken its racer down: later parts leave it be.
    bool _tookRacerDown = false;

    // Ignored while the road is falling: the first racer stays the remembered one.
    void StartFalling(TLX_ActorControllerBase* triggeredActor);
    void OnLevelInitialized(LevelRef level);
    // Parts back in place and trembling, the road armed again.
    void ResetRoad();
    int PartCount() const { return static_cast<int>(shakes_.size()); }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    std::vector<engine::Ref<ToolScripts::Shake>> shakes_;
    int levelToken_ = 0;
};
