#pragma once
// Cannons beside the road: each barrel's animation fires its ball at 0.45 of its run; the balls
// fly on physics under a strong extra pull down, bounce forward off the road by themselves, and
// leave a crack where one lands in the middle band of the road.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
class Rigidbody;
class SpriteRenderer;
}  // namespace engine

namespace ToolScripts {

class AnimationScript;

class TLX_CannonScript : public engine::Component {
public:
    static constexpr float kFireTime = 0.45f;
    static constexpr float kLaunchSpeed = 3.0f;
    static constexpr float kDownForce = 9800.0f;
    static constexpr float kCrackBand = 0.3f;  // |local x| below this leaves a crack

    engine::Ref<AnimationScript> cannonAnimation;  // one entry per ball
    std::vector<engine::Ref<engine::GameObject>> balls;
    std::vector<engine::Vector3> _ballsDefaultPositions;
    std::vector<engine::Ref<engine::Rigidbody>> _ballsRigidbodies;
    std::vector<bool> _ballFired;
    std::vector<engine::Ref<engine::SpriteRenderer>> crackSprites;
    std::vector<float> _crackSpritesAnimSteps;
    std::vector<float> _ballsPreviousYPosition;
    float _ballRadius = 0;

    // Barrel `index` passed its firing time: its ball leaves the muzzle again.
    void Fire(int index);

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
};

// On each ball: off anything without a body (the road, a rail) it hops on along its own forward.
class TLX_CannonReflect : public engine::Component {
public:
    engine::Ref<engine::Rigidbody> rigid;

    void Awake() override;
    void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace ToolScripts
