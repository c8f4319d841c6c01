#pragma once
// The base of every move script: one per move type on a character model. A script fades its
// state-machine layer in, tells the controller when the move takes input, and carries the
// forward amount the racer's speed is multiplied by.
#include "engine/anim/AnimTypes.h"
#include "engine/core/Engine.h"
#include "game/traversal/MoveType.h"

namespace engine {
class Animator;
class Rigidbody;
}  // namespace engine
class TLX_ActorControllerBase;
class qo_Anim_Manager;
class qo_stage;

// Animator parameter ids shared by the move scripts and the controller.
namespace AnimParams {
inline constexpr int Forward = engine::HashName("Forward");
inline constexpr int Turn = engine::HashName("Turn");
inline constexpr int DanceId = engine::HashName("DanceId");
inline constexpr int Finish = engine::HashName("Finish");
}  // namespace AnimParams

class qo_Anim_M : public engine::Component {
public:
    static constexpr float kLayerFadeSeconds = 0.5f;

    engine::Ref<engine::Animator> anim;
    int totalIndexCount = 13;
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<TLX_ActorControllerBase> control;
    engine::Ref<qo_Anim_Manager> animControl;
    MoveType moveType = MoveType::run;
    float startDuration = 0;
    float endDuration = 0;
    float forward = 0;
    int layerIndex = 0;
    bool isReady = false;

    virtual void Move();
    virtual void Stop();
    virtual void StartAnim() = 0;
    virtual void EndAnim(bool resetForward) = 0;

    // Stops the script's routines (rides, replays, waits) when the controller respawns or
    // resets the racer, so nothing of an abandoned move lands on the new run.
    virtual void Halt();

    // Finds the model's state machine, body, racer and controller; safe to call again.
    void Bind();
    void Awake() override;

protected:
    // Fades this script's layer in against the layer that was at full weight.
    engine::Routine ChangeAnim();
    // The cross-fade plus, after startDuration, isReady (and OnReady).
    void StartLayerAndWait();
    // Cancels a pending start wait so an ended move never turns ready again.
    void CancelStartWait();
    virtual void OnReady() {}
    void SetForwardParam(float value);
    void SetBoolParam(int id, bool value);
    void SetTriggerParam(int id);
    // The racer root: the model's parent, or the model itself when it has none.
    engine::Transform& RacerRoot();
    // Dynamic from rest: a kinematic body carried by code (along the path, on a bar) reports that
    // motion as velocity, which a launch must not inherit.
    static void Launch(engine::Rigidbody& body);
    // The racer's current stage, or null.
    qo_stage* RacerStage() const;
    // Projects the racer onto its stage path (updating its distance); false without a stage.
    bool Reproject(engine::Vector3& onPath);
    // As Reproject, for moves that carry the racer themselves over a stretch the path does not
    // advance on (speed factor 0): a racer projected short of that stretch's end would stand
    // there for good, so it is put just past the end instead.
    bool ReprojectPastStretch(engine::Vector3& onPath);
    // Whether the state on this script's layer carries the "Motion" tag.
    bool LayerInMotionState() const;

private:
    engine::Routine StartWait(float seconds);
    engine::Coroutine startWait_;
    bool bound_ = false;
};
