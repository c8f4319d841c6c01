#pragma once
// Records a ramp flight once, at authoring time: a test body pushed over the ramp in a
// manually stepped world, sampled every physics step. The race replays the samples.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
class Rigidbody;
}

enum class PointState : int { onGround = 0, onRamp = 1, onAir = 2, finished = 3 };

struct PointData {
    engine::Vector3 point;  // in the simulation object's local space
    PointState state = PointState::onGround;
    PointData(const engine::Vector3& p, PointState s) : point(p), state(s) {}
};
using PointDataRef = std::shared_ptr<PointData>;

struct RampData {
    std::vector<PointDataRef> movePoints;
    void UpdateMovePoints(const std::vector<PointDataRef>& points) { movePoints = points; }
};

class PhysicsSimulation : public engine::Component {
public:
    static constexpr int kMaxSamples = 120;

    std::shared_ptr<RampData> rampData;
    engine::Ref<engine::Rigidbody> testPlayer;
    engine::Vector3 startPosition{};
    std::vector<PointDataRef> movePoints;
    int playerLayer = ~0;  // layers the ground probes hit
    float gravity = 9.81f;
    float moveSpeed = 0.5f;

    // The first simulation object of the scene, found on first use.
    static PhysicsSimulation* Instance(engine::Scene& scene);

    void SliderSimulation();
    RampData* GetRampData() const { return rampData.get(); }
    void UpdateMovePoints();
    void ResetPlayer();
    void TestState();
    PointState GetPointState() const;
};
