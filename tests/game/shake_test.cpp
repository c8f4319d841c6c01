// The shake: timed, endless, re-triggered and stopped shakes around a resting position.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "game/traversal/Shake.h"

using namespace engine;
using ToolScripts::Shake;

namespace {

struct ShakeTest : ::testing::Test {
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        // The fixed seed makes the random offsets repeat from run to run, so a bound such as the
        // 0.05 minimum below does not pass or fail by luck.
        Random::InitState(3);
        object = scene.CreateGameObject("shaken");
        object->transform().SetLocalPosition(rest);
        shake = object->AddComponent<Shake>();
        scene.Frame(kDt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kDt);
    }
    float Offset() const { return (object->transform().localPosition() - rest).magnitude(); }
    static constexpr float kDt = 1.0f / 60.0f;
    const Vector3 rest{1, 2, 3};
    Scene scene;
    GameObject* object = nullptr;
    Shake* shake = nullptr;
};

TEST_F(ShakeTest, TimedShakeMovesWithinItsRadiusThenRestsAndCallsBack) {
    int done = 0;
    shake->ShakeTrigger(0.5f, 0.2f, [&] { ++done; });
    float largest = 0;
    for (int i = 0; i < 20; ++i) {
        Frames(1);
        largest = std::max(largest, Offset());
        EXPECT_LE(Offset(), 0.2f + 1e-4f);
    }
    EXPECT_GT(largest, 0.05f);
    // 20 frames are about 0.33 s of the 0.5 s, so the shake must still be running here; the 15
    // after it bring the total to about 0.58 s.
    EXPECT_TRUE(shake->IsActive());
    Frames(15);  // 0.5 s is about 30 movements of a frame each
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(shake->IsActive());
    EXPECT_EQ(object->transform().localPosition(), rest);
}

TEST_F(ShakeTest, ShakeOfNoTimeEndsAtOnce) {
    int done = 0;
    // The callback runs inside this call, before any frame; the later frames check that it does
    // not run a second time.
    shake->ShakeTrigger(0, 0.5f, [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(shake->IsActive());
    Frames(3);
    EXPECT_EQ(object->transform().localPosition(), rest);
    EXPECT_EQ(done, 1);
}

TEST_F(ShakeTest, RetriggeringKeepsTheFirstRestPosition) {
    // Each round interrupts a 1 s shake after 0.05 s. If a new trigger took the displaced position
    // as its rest, the offsets could add up beyond the 0.3 radius.
    for (int round = 0; round < 10; ++round) {
        shake->ShakeTrigger(1.0f, 0.3f, {});
        Frames(3);  // caught away from rest
    }
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        EXPECT_LE(Offset(), 0.3f + 1e-4f);
    }
    // With the 3 and 30 frames before, this makes 73 since the last trigger, about 1.2 s, which
    // outlasts its 1 s.
    Frames(40);
    EXPECT_EQ(object->transform().localPosition(), rest);
}

TEST_F(ShakeTest, EndlessShakeRunsUntilStoppedAndStaysAtRestAfter) {
    shake->ShakeTrigger(0.1f);
    // Ten seconds of frames show that the single argument is not a duration.
    Frames(600);
    EXPECT_TRUE(shake->IsActive());
    EXPECT_GT(Offset(), 0);
    shake->StopShaking();
    EXPECT_FALSE(shake->IsActive());
    EXPECT_EQ(object->transform().localPosition(), rest);
    Frames(5);
    EXPECT_EQ(object->transform().localPosition(), rest);
    // A later shake still returns to the first rest position.
    shake->ShakeTrigger(0.2f, 0.1f, {});
    Frames(30);
    EXPECT_EQ(object->transform().localPosition(), rest);
}

TEST_F(ShakeTest, StandsStillWhileGameTimeIsStopped) {
    shake->ShakeTrigger(0.3f, 0.2f, {});
    // Two frames leave the object in mid-shake, so the freeze is tested during movement.
    Frames(2);
    const Vector3 frozen = object->transform().localPosition();
    Time::SetTimeScale(0);
    Frames(30);
    EXPECT_EQ(object->transform().localPosition(), frozen);
    Time::SetTimeScale(1);
}

}  // namespace
