#pragma once
// The trampoline: a jump from the stage's edge that must land on a trampoline, which throws the
// racer high and far onto the next platform, where it is put back on the path. Surfaces are
// found with short rays straight down; a jump that finds no trampoline is a fall and a fail.
#include "engine/physics/Physics.h"
#include "game/traversal/qo_Anim_M.h"

namespace engine {
class Collider;
}

enum class PlayerState : int { waiting = 0, jumping = 1, onTrampoline = 2, falling = 3, finished = 4 };

class qo_T_anim : public qo_Anim_M {
public:
    static constexpr float kJumpForce = 30.0f;
    static constexpr float kExtraGravity = 1.65f;
    static constexpr float kBounceForward = 1.5f;
    static constexpr float kBounceUp = 10.0f;
    static constexpr float kBounceScale = 30.0f;
    static constexpr float kBounceGravity = 10.0f;
    static constexpr float kRayLength = 0.05f;
    static constexpr float kDieWait = 0.65f;
    // A bounce that comes down this far below the take-off height found no platform: a fall.
    static constexpr float kBounceFallDepth = 1.5f;

    PlayerState playerState = PlayerState::waiting;
    int trampolineLayer = engine::Physics::DefaultRaycastLayers;
    float safePosition = 0;
    // The model's collider on the racer's body: on for the move's life, so the launched body
    // lands on the trampoline and the platform instead of passing through them.
    engine::Ref<engine::Collider> bodyCollider;

    bool ApplyRootMotion() const { return applyRootMotion_; }
    void SetApplyRootMotion(bool on) { applyRootMotion_ = on; }

    void StartAnim() override;
    void EndAnim(bool resetFoward) override;
    void Jump();
    void TestDie();

    void OnAnimatorMove() override;

private:
    void ResetRigid();
    void Finish();
    // The tag of what the short ray below the model hits, or null.
    const std::string* SurfaceBelow() const;
    engine::Routine JumpToTrampoline();
    engine::Routine Bounce();
    engine::Routine FinishWait();
    engine::Routine Die();

    bool applyRootMotion_ = false;
    int life_ = 0;  // one move's life, StartAnim to EndAnim: routines of an older one stand down
};
