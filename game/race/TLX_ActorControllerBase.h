#pragma once
// Every racer: its place on the course (stage index and distance along that stage's path),
// what the stage asks of it while it moves, and its character models.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/course/qo_stage.h"

namespace engine {
class Texture;
}
class TLX_CharacterBase;
class qo_Anim_Manager;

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
    int CurrentStageIndex = 0;
    bool IsActive = false;

    engine::Event<qo_stage*> onStageCompleted;
    engine::Event<qo_stage*> onStageFailed;

    // The selected model's forward factor, 0..1: the stage multiplies the racer's speed by it.
    // A racer without a model moves at full pace.
    virtual float GetAnimForward() const;
    // Whether the model runs (move type run) and takes input, so it may lean into bends.
    virtual bool IsRunReady() const;
    // Leans the model towards a point ahead on the path.
    virtual void SetTurn(const engine::Vector3& look);
    // The stage's path reports that the racer reached its end.
    virtual void StageCompleted() { onStageCompleted.Raise(nullptr); }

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

private:
    engine::Routine RespawnLater(float seconds);
};
