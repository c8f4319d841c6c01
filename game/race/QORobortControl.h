#pragma once
// A bot: runs every frame at full input and stops only at decision points in front of timed
// obstacles, where it waits for a safe window as precisely as the AI power allows.
#include <memory>
#include <vector>

#include "game/race/TLX_ActorControllerBase.h"

namespace engine {
class Material;
class MeshRenderer;
class Texture;
}  // namespace engine

class qo_Anim_M;

namespace AI {

class qo_D_Point;

class QORobortControl : public TLX_ActorControllerBase {
public:
    bool _waitingObstacle = false;
    engine::Ref<qo_D_Point> _currentDecisionPoint;
    static inline std::vector<std::shared_ptr<engine::Texture>> TexturesInUse;
    std::vector<std::shared_ptr<engine::Texture>> colors;
    std::vector<std::shared_ptr<engine::Texture>> skins;
    std::shared_ptr<engine::Texture> _currentSkin;
    std::vector<engine::Ref<qo_D_Point>> _completedDecisionPoints;
    bool _aiWillMakeMistake = false;
    static inline float MinAiMistakeRate = 0.1f;
    static inline float DefaultAiMistakeRate = 0.1f;
    // Seconds a bot stands ready on a swing or trampoline with no decision point before it
    // presses anyway.
    static constexpr float kUnguidedPressSeconds = 6.0f;
    float _aiMistakeRate = 0;
    float _formerAiMistakeRate = 0;
    std::shared_ptr<engine::Material> defaultMaterial;
    std::shared_ptr<engine::Material> transparentMaterial;

    void SetOpacity(float value) override;
    void GenerateRandomSkin();
    void GenerateRandomCharType();
    void GenerateRandomAnimation();
    // Puts a given shirt on (a carried-over opponent), keeping TexturesInUse exact.
    void WearSkin(std::shared_ptr<engine::Texture> texture);
    static int GetRandomize();
    static bool IsTextureAvailableToUse(const std::shared_ptr<engine::Texture>& texture);
    void Respawn() override;
    void Fail(const engine::Vector3& ragdollForce) override;
    void CalculateMistakeRates();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnDecisionTrigger(engine::Collider& other);
    void ReachedStop(engine::Ref<qo_D_Point> point);
    void LeavePoint(qo_D_Point* point);
    MoveType MoveTypeHere() const;
    // The model's script for the move is the current one and waits for a press.
    bool TraversalReady(MoveType m) const;
    // A swing or trampoline script stands ready for a press (before the jump, or riding).
    bool WaitsForPress() const;
    void PressForMove(MoveType m);
    float _unguidedWait = 0;
    // What the current move script is, found once per script rather than cast every frame.
    enum class PressKind { other, swing, trampoline };
    mutable engine::Ref<const qo_Anim_M> _pressScript;
    mutable PressKind _pressKind = PressKind::other;
    // The renderers of each model that wear the racer's shirt material.
    std::vector<engine::MeshRenderer*> ShirtRenderers() const;
    engine::Routine WaitCurrent(engine::Ref<qo_D_Point> point);
    engine::Routine WaitFormer(engine::Ref<qo_D_Point> point);
    int triggerToken_ = 0;
    int levelToken_ = 0;
    int stageToken_ = 0;
};

}  // namespace AI
