/*
 * Pushes a test body along the world's forward axis in fixed physics steps and records where it is
 * and what lies under it, giving a list of points that can be played back. SliderSimulation steps
 * the world itself, asks GetPointState for the state before each step and hands the finished list
 * to rampData. UpdateMovePoints goes the other way and loads the list from rampData. ResetPlayer
 * relies on the startPosition that SliderSimulation stores, so a run has to come first.
 */
#include "game/course/PhysicsSimulation.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

using engine::Vector3;

namespace {
const char* StateName(PointState s) {
    switch (s) {
        case PointState::onGround: return "onGround";
        case PointState::onRamp: return "onRamp";
        case PointState::onAir: return "onAir";
        case PointState::finished: return "finished";
    }
    return "?";
}
}  // namespace

PhysicsSimulation* PhysicsSimulation::Instance(engine::Scene& scene) {
    return scene.FindObjectOfType<PhysicsSimulation>(true);
}

// The probe starts 0.1 above the body and is 0.62 long, so it ends 0.52 below the body's position.
// Ground met by that ray still counts as onAir until the 0.2 ray, ending 0.1 below the body, hits
// as well; then the flight is finished. A surface tagged neither Ramp nor Ground gives onGround.
PointState PhysicsSimulation::GetPointState() const {
    const engine::Rigidbody* body = testPlayer.get();
    if (!body) return PointState::onAir;
    const Vector3 origin = body->position() + Vector3(0, 0.1f, 0);
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(origin, Vector3::down(), hit, 0.62f, playerLayer)) return PointState::onAir;
    const engine::GameObject* surface = hit.collider ? hit.collider->gameObject() : nullptr;
    if (surface && surface->CompareTag("Ramp")) return PointState::onRamp;
    if (surface && surface->CompareTag("Ground")) {
        engine::RaycastHit near;
        return engine::Physics::Raycast(origin, Vector3::down(), near, 0.2f, playerLayer) ? PointState::finished
                                                                                          : PointState::onAir;
    }
    return PointState::onGround;
}

void PhysicsSimulation::SliderSimulation() {
    engine::Rigidbody* body = testPlayer.get();
    if (!body) {
        engine::Log::Error("PhysicsSimulation " + gameObject()->name + ": no test body to launch");
        return;
    }
    startPosition = body->transform().position();
    const bool wasAuto = engine::Physics::autoSimulation();
    // The loop below steps the world by hand, so automatic stepping stays off until the old
    // setting is put back after it.
    engine::Physics::SetAutoSimulation(false);
    movePoints.clear();
    auto stop = [body] {
        body->SetVelocity(Vector3::zero());
        body->SetAngularVelocity(Vector3::zero());
    };
    stop();
    body->transform().SetRotation(engine::Quaternion::identity());
    engine::Physics::SyncTransforms();
    body->SetVelocity(Vector3::forward() * moveSpeed);

    const float step = engine::Time::fixedDeltaTime() > 0 ? engine::Time::fixedDeltaTime() : 0.02f;
    bool reachedRamp = false;
    float simulated = 0;
    // With a step of 0.02 the cap of 120 samples ends a run after 2.4 simulated seconds. The
    // finished sample is stored and stepped once more before the break.
    for (int i = 0; i < kMaxSamples; ++i) {
        const PointState state = GetPointState();
        movePoints.push_back(std::make_shared<PointData>(transform().InverseTransformPoint(body->position()), state));
        if (state == PointState::onRamp) reachedRamp = true;
        engine::Physics::Simulate(step);
        // An airborne body that has not met the ramp yet is pulled twice as hard, 19.62 instead of
        // 9.81. The force is added after the step, so it acts in the next one.
        const float pull = (state == PointState::onAir && !reachedRamp) ? 2.0f * gravity : gravity;
        body->AddForce(Vector3::down() * pull, engine::ForceMode::Force);
        simulated += step;
        if (state == PointState::finished) break;
    }
    engine::Log::Log("Slider Simulation Time : " + std::to_string(simulated));
    engine::Physics::SetAutoSimulation(wasAuto);
    stop();
    if (!rampData) rampData = std::make_shared<RampData>();
    rampData->UpdateMovePoints(movePoints);
    int counts[4] = {0, 0, 0, 0};
    // The state's value is the index, so a new PointState needs a larger array.
    for (const auto& p : movePoints) ++counts[static_cast<int>(p->state)];
    engine::Log::Log(std::to_string(counts[0]));
    engine::Log::Log(std::to_string(counts[2]));
    engine::Log::Log(std::to_string(counts[1]));
}

void PhysicsSimulation::UpdateMovePoints() {
    movePoints = rampData ? rampData->movePoints : std::vector<PointDataRef>{};
}

void PhysicsSimulation::ResetPlayer() {
    // rampData holds a list of its own, so a recorded run survives this clear.
    movePoints.clear();
    if (engine::Rigidbody* body = testPlayer.get()) {
        body->transform().SetPosition(startPosition);
        engine::Physics::SyncTransforms();
    }
}

void PhysicsSimulation::TestState() { engine::Log::Log(StateName(GetPointState())); }
