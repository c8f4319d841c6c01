#pragma once
// The animation controller of one character model: which move it is in, the state machine's
// parameters and layers, moving and turning the racer along the frame's movement, the switch
// between move scripts, and the ragdoll when the racer fails.
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "game/course/qo_stage.h"
#include "game/traversal/MoveType.h"

namespace engine {
class Animator;
class CapsuleCollider;
class Ragdoll;
class Rigidbody;
}  // namespace engine
class TLX_ActorControllerBase;
class qo_Anim_M;

class qo_Anim_Manager : public engine::Component {
public:
    static constexpr float kRagdollPushFactor = 0.55f;
    static constexpr float kBonusBodyHideSeconds = 4.0f;
    static constexpr float kTurnGain = 4.75f;
    static constexpr float kTurnSmoothing = 2.0f;

    MoveType currentMoveType = MoveType::run;
    engine::Ref<engine::Animator> anim;
    std::vector<engine::Ref<qo_Anim_M>> anims;
    engine::Ref<engine::Ragdoll> ragdollUtility;
    engine::Ref<engine::Rigidbody> pelvis;
    engine::Vector3 pelvisLocalPosition{};
    bool isRagdollActive = false;
    engine::Ref<qo_Anim_M> currentAnim;
    engine::Ref<engine::Rigidbody> rigid;
    engine::Ref<engine::Rigidbody> innerRigid;
    engine::Ref<engine::CapsuleCollider> innerCapsule;
    engine::Ref<TLX_ActorControllerBase> actor;
    engine::Vector3 _lastMovementDirection{};
    bool isStoping = false;

    // One frame of movement from the stage path for `racer` (its object is moved and turned).
    void Move(const MovementData& data, TLX_ActorControllerBase* racer);
    void SetMoveType(MoveType type, const engine::Vector3& direction);
    void SetTurn(const engine::Vector3& look);
    // Cosine of the angle between the two vectors seen from above.
    static float DotVertical(const engine::Vector3& a, const engine::Vector3& b);
    void AddRagdollForce(const engine::Vector3& force);
    void SetInnerState(bool value);
    void DisableRagdoll();
    void ResetRigid();
    void ReSpawnPlayer(MoveType moveType);
    void ResetAnim();
    void StartDance(int danceId);
    void UpdateForward(float value);
    float GetForward() const;
    float GetAnimForward() const;
    void UpdateLayer(int layer);
    void ResetBoolVariables();

    // The script serving the move type, or null.
    qo_Anim_M* FindAnim(MoveType type) const;
    // A switch is under way (the current script is not ready yet).
    bool switching() const { return switch_.id != 0; }

    void Awake() override;
    void Update() override;

private:
    // Whether a switch to the type can happen; logs once per type when it cannot.
    bool CanSwitchTo(MoveType type);
    // Stops every move script's rides, replays and waits.
    void HaltMoves();
    void StartChange(MoveType type);
    engine::Routine ChangeAnim(MoveType newMoveType, int serial);
    engine::Routine HideFallenBody();

    engine::Coroutine switch_;
    int switchSerial_ = 0;  // a switch only clears its own handle
    std::uint32_t missingLogged_ = 0;  // move types already reported as having no script
};
