#pragma once
// The swing: a jump onto a swinging bar, the ride on it and a jump off onto the far platform.
// The racer's body is launched by forces, caught by contact with the bar, carried by following
// it every frame and launched again; missing the bar or the platform is a fall and a fail.
#include <vector>

#include "game/traversal/qo_Anim_M.h"

namespace engine {
class Collider;
struct Collision;
}  // namespace engine
namespace ToolScripts {
class AnimationScript;
namespace ColliderBridge {
class ColliderListener;
}
}  // namespace ToolScripts

namespace Anims {

enum class SwingState : int { Waiting = 0, Jumping = 1, OnSwing = 2, Falling = 3, Grounded = 4 };

class qo_Anim_Swing : public qo_Anim_M {
public:
    static constexpr float kJumpForce = 36.0f;
    static constexpr float kJumpOffForce = 30.0f;
    static constexpr float kExtraGravity = 1.65f;
    static constexpr float kLandingTolerance = 0.5f;  // below take-off height a landing still counts
    static constexpr float kFallDepth = 0.75f;        // below take-off height after a jump off: a fall
    static constexpr float kLoopDelay = 1.2f;
    static constexpr float kDieWait = 0.65f;
    static constexpr float kRunOutSeconds = 0.3f;
    static constexpr float kRunOutStep = 0.02f;

    SwingState swingState = SwingState::Waiting;
    // Only y (below the grip) and z (behind it) are used.
    engine::Vector3 actorPositionOffset{0, 1.1f, 0};
    engine::Ref<engine::GameObject> _activeSwing;
    engine::Ref<ToolScripts::AnimationScript> _animationScript;
    float _safePosition = 0;
    engine::Ref<ToolScripts::ColliderBridge::ColliderListener> _colliderListener;
    std::vector<engine::Ref<engine::Rigidbody>> handColliders;
    // The model's collider on the racer's body: on for the move's life, so the launched body
    // meets the bar and the platform (and the swing's decision points find the racer).
    engine::Ref<engine::Collider> bodyCollider;

    bool ApplyRootMotion() const { return applyRootMotion_; }
    void SetApplyRootMotion(bool on) { applyRootMotion_ = on; }

    void StartAnim() override;
    void EndAnim(bool resetForward) override;
    void Jump();
    void OnCollision(const engine::Collision& collision);

    void Awake() override;
    void Update() override;
    void OnAnimatorMove() override;
    void OnDestroy() override;

private:
    void SetColliders(bool state);
    void ResetRigid();
    void CatchSwing();
    void JumpFromSwing();
    engine::Routine Test();
    engine::Routine JumpToSwingRoutine();
    engine::Routine JumpToGround();
    engine::Routine SwingLoop();
    engine::Routine Die();

    bool applyRootMotion_ = false;
    int collisionToken_ = 0;
    int life_ = 0;  // one move's life, StartAnim to EndAnim: routines of an older one stand down
};

}  // namespace Anims
