#pragma once
// A circular saw patrolling back and forth along x between two positions while its blade turns.
// The positions are x in the saw's parent space, so a saw keeps to its stage however the course
// turns the stage; on an unparented saw they are world x.
#include "engine/core/Engine.h"
#include "engine/spline/Tween.h"

class CircularSaw : public engine::Component {
public:
    engine::Ref<engine::GameObject> renderer;  // the blade
    float rotationSpeed = 360.0f;              // degrees per second
    engine::Vector2 minMaxX{};
    float patrolDuration = 1.0f;               // seconds per leg
    engine::Vector3 targetPosition{};          // where the current leg ends (parent space)

    // The patrol's phase for decision points: 0..1 on the leg towards minMaxX.y, -1..0 on
    // the way back (as an animation heading backward reads); 0 for a saw that stays put.
    float GetPatrolTime() const;
    bool patrolling() const { return leg_.get() != nullptr; }

    void Start() override;
    void OnEnable() override;
    void Update() override;

private:
    void Patrol();
    engine::Ref<engine::Tween> leg_;
    bool started_ = false;
};
