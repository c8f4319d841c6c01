// Recording ramp flights: samples, states, the 120-sample stop and the double-gravity drop.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/course/PhysicsSimulation.h"
#include "game/course/StageComponents.h"
#include "game/course/TemplateLoader.h"
#include "game/course/qo_stage.h"
#include "BuildPaths.h"

using namespace engine;

namespace {

// Every test starts from reset statics and its own current scene. The stage component types must
// be registered before Load, because loading a template depends on them.
struct RampRecording : ::testing::Test {
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        Scene::SetCurrent(&scene);
        Course::RegisterStageComponents();
        Log::SetStderr(false);
    }
    void TearDown() override { Log::SetStderr(true); }
    // Yields null when the spawned object has no qo_stage, or when that stage's simulation data is
    // not a PhysicsSimulation, so each test asserts on the result before using it.
    PhysicsSimulation* Load(const char* file) {
        auto prefab = Course::TemplateLoader::LoadFile(std::string(DD_TEST_FIXTURES) + "/ramp/" + file);
        EXPECT_TRUE(prefab);
        GameObject* go = scene.Instantiate(prefab);
        scene.Frame(0);  // enables the bodies
        Physics::SyncTransforms();
        auto* stage = go->GetComponent<qo_stage>();
        return stage ? dynamic_cast<PhysicsSimulation*>(stage->GetSimulationData()) : nullptr;
    }
    Scene scene;
};

TEST_F(RampRecording, ALandingFlightEndsOnItsFinishedSample) {
    PhysicsSimulation* sim = Load("ramp.json");
    ASSERT_NE(sim, nullptr);
    ASSERT_TRUE(sim->testPlayer);
    sim->SliderSimulation();
    const auto& points = sim->GetRampData()->movePoints;
    ASSERT_GT(points.size(), 10u);
    // Staying below the cap shows that the landing ended the recording, not the sample limit.
    ASSERT_LT(points.size(), static_cast<std::size_t>(PhysicsSimulation::kMaxSamples));
    EXPECT_EQ(points.front()->state, PointState::onGround);
    EXPECT_EQ(points.back()->state, PointState::finished);
    int finished = 0, onRamp = 0, onAir = 0;
    for (const auto& p : points) {
        finished += p->state == PointState::finished;
        onRamp += p->state == PointState::onRamp;
        onAir += p->state == PointState::onAir;
    }
    // One finished sample, already known to be the last, means that nothing is recorded after the
    // landing.
    EXPECT_EQ(finished, 1);
    EXPECT_GT(onRamp, 0);
    EXPECT_GT(onAir, 0);
    // Forward along +Z and down to the landing.
    EXPECT_GT(points.back()->point.z, 3.5f);  // past the end of the slope
    EXPECT_NEAR(points.back()->point.y, -3.25f, 0.1f);  // on the landing
    // The body is stopped again and the world steps by itself once more.
    EXPECT_EQ(sim->testPlayer->velocity(), Vector3::zero());
    EXPECT_TRUE(Physics::autoSimulation());
    sim->ResetPlayer();
    EXPECT_EQ(sim->testPlayer->transform().position(), sim->startPosition);
    EXPECT_TRUE(sim->movePoints.empty());
    // The reset has just emptied sim->movePoints. This call must refill it to the length of the
    // ramp data's list, which points still refers to.
    sim->UpdateMovePoints();
    EXPECT_EQ(sim->movePoints.size(), points.size());
}

TEST_F(RampRecording, AFlightThatNeverLandsStopsAfter120Samples) {
    PhysicsSimulation* sim = Load("no-landing.json");
    ASSERT_NE(sim, nullptr);
    sim->SliderSimulation();
    const auto& points = sim->GetRampData()->movePoints;
    ASSERT_EQ(points.size(), 120u);
    EXPECT_NE(points.back()->state, PointState::finished);
}

TEST_F(RampRecording, NoRampMeansADoubleGravityDrop) {
    PhysicsSimulation* sim = Load("nothing-below.json");
    ASSERT_NE(sim, nullptr);
    sim->SliderSimulation();
    const auto& points = sim->GetRampData()->movePoints;
    ASSERT_EQ(points.size(), 120u);
    for (const auto& p : points) ASSERT_EQ(p->state, PointState::onAir);
    // 120 samples have 119 steps between the first and the last. With a step of 0.02 s, t would be
    // 2.38 s and the expected drop about 55.6.
    const float t = Time::fixedDeltaTime() * 119;
    const float drop = points.front()->point.y - points.back()->point.y;
    const float doubled = 9.81f * t * t;  // half of (2 g) t^2
    // The 8 percent margin absorbs the error of stepping in discrete time, yet stays far from the
    // result of single gravity, which would be half the drop.
    EXPECT_NEAR(drop, doubled, 0.08f * doubled);
}

}  // namespace
