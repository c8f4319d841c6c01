#pragma once
// Every racer: its place on the course (stage index and distance along that stage's path),
// what the stage asks of it while it moves, and its character models.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Engine.h"
#include "game/course/qo_stage.h"

namespace engine {
class Texture;
}
class TLX_CharacterBase;
class qo_Anim_Manager;
namespace ToolScripts::ColliderBridge {
class ColliderListener;
}
namespace engine {
struct Collision;
class Collider;
}  // namespace engine

struct PlayerData {
    std::string name;
    std::shared_ptr<engine::Texture> skinTexture;
    int characterTypeId = 0;
    int finishAnimationId = 0;
    engine::Color skinColor = engine::Color::white();
};

class TLX_ActorControllerBase : public engine::Component {
public:
    static constexpr int kFirstLoseDance = 15;
    static constexpr int kLoseDanceEnd = 20;  // exclusive

    PlayerData playerData;
    // The racer's models, children of the racer; one is shown.
    std::vector<engine::Ref<TLX_CharacterBase>> characters;
    float actorSpeed = 2.0f;
    bool IsPlayer = false;
    bool _visible = false;
    engine::Ref<TLX_CharacterBase> SelectedCharacter;
    bool IsLevelCompleted = false;
    float CurrentDistanceInStage = 0;
    // The stage's path at the racer's last move, for the stage to start its next move from.
    StagePathPoint lastPathPoint;
    int CurrentStageIndex = 0;
    bool IsActive = false;

    // Replaced (not added to) by the race controller for each level.
    std::function<void()> onActorCompletedLevel;
    engine::Event<qo_stage*> onStageCompleted;
    engine::Event<qo_stage*> onStageFailed;
    engine::Ref<ToolScripts::ColliderBridge::ColliderListener> ColliderListener;

    // A push longer than this is cut to it.
    static constexpr float kMaxHitForce = 15.0f;
    static constexpr float kOpacityDelay = 0.2f;
    static constexpr float kMiddleOffset = -0.08f;

    // The selected model's forward factor, 0..1: the stage multiplies the racer's speed by it.
    // A racer without a model moves at full pace.
    virtual float GetAnimForward() const;
    // Whether the model runs (move type run) and takes input, so it may lean into bends.
    virtual bool IsRunReady() const;
    // Leans the model towards a point ahead on the path.
    virtual void SetTurn(const engine::Vector3& look);
    // The stage's path reports that the racer reached its end: on to the next stage, or the
    // finish with a winner's or last arrival's dance.
    virtual void StageCompleted();
    // Distance 0 on that stage now; the racer is put at its start at the end of the frame.
    void SetCurrentStage(int index);
    // Every model hidden, the animation reset, then back at the start of the current stage.
    void ResetActor();
    // Sum of the stages behind plus the distance in the current one.
    float CompletedPathLength() const;
    // CompletedPathLength over the course's total length (0 without a course).
    float GetCompletedPathRatio() const;
    // Bots show see-through on walk-in-the-middle stretches; the base has nothing to fade.
    virtual void SetOpacity(float) {}
    // The jumps of the swing and trampoline scripts of the selected model.
    void JumpToSwing();
    void JumpTopTrampoline();

    // Hands the frame's movement to the selected model, which moves and turns the racer.
    void Move(const MovementData& data);
    void StopActor();
    // Hitting something: a ragdoll pushed by the force (none for a zero force), down until the
    // respawn one actorRespawnTime later (never on a bonus level). Ignored while down.
    virtual void Fail(const engine::Vector3& ragdollForce);
    // Back on its feet at the start of the current stage.
    virtual void Respawn();
    void AddRagdollForce(const engine::Vector3& force);
    // Shows the model with this id and hides the others; no match hides all, keeps the selection.
    void SetCharacterType(int id);
    // The shirt: the main texture of the material the selected model's renderer shares.
    void SetCharacterTexture(std::shared_ptr<engine::Texture> texture);
    void SetAnimation(int id) { playerData.finishAnimationId = id; }
    void SetVisible(bool value);
    void PlayFinishAnimation();
    void PlayLoseAnimation();

    // The selected model's controller, or null.
    qo_Anim_Manager* animController() const;
    // The current stage of the course, or null when there is no course.
    qo_stage* CurrentStage() const;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

protected:
    // A bot's opacity for the stage it is on.
    void ApplyStageOpacity();
    // After `seconds` of game time through the scheduler (own routine without one); skipped
    // when this racer is gone by then.
    void Later(float seconds, engine::Callback<void()> fn);
    void AtEndOfFrame(engine::Callback<void()> fn);

private:
    void OnObstacleHit(const engine::Collision& collision);
    void OnTrigger(engine::Collider& other);
    void PlaceAtStageStart();
    engine::Routine DelayedCall(float seconds, engine::Callback<void()> fn);
    int collisionToken_ = 0;
    int triggerToken_ = 0;
};
