// The scenery animator: loops, ping-pong holds, increments, offsets and step callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "game/race/GamePlayManager.h"
#include "game/traversal/AnimationScript.h"

using namespace engine;
using ToolScripts::AnimationData;
using ToolScripts::AnimationScript;
using ToolScripts::AnimationType;
using ToolScripts::LoopType;

namespace {

struct AnimationScriptTest : ::testing::Test {
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        target = scene.CreateGameObject("target");
        scene.BeginBuild();
        script = scene.CreateGameObject("script")->AddComponent<AnimationScript>();
    }
    // Adds one entry moving the target along x from 0 to 1 and starts the script.
    AnimationData& Entry(LoopType loop) {
        script->loopType = loop;
        AnimationData d;
        d.transform = target;
        d.startValue = {0, 0, 0};
        d.destValue = {1, 0, 0};
        script->animations.push_back(d);
        return script->animations.back();
    }
    void Begin() {
        scene.EndBuild();
        scene.Frame(0);  // runs Start
    }
    float X() const { return target->transform().localPosition().x; }
    void Steps(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i) script->Tick(dt);
    }
    Scene scene;
    GameObject* target = nullptr;
    AnimationScript* script = nullptr;
};

TEST_F(AnimationScriptTest, WaitsForStartWhenNotAutoStarted) {
    Entry(LoopType::Loop);
    script->autoStart = false;
    Begin();
    Steps(4);
    EXPECT_FLOAT_EQ(X(), 0);
    script->StartAnimation();
    Steps(3);  // the first update only starts the run
    EXPECT_FLOAT_EQ(X(), 0.5f);
}

TEST_F(AnimationScriptTest, TimeOffsetStartsHalfWay) {
    Entry(LoopType::Loop).timeOffset = 0.5f;
    Begin();
    Steps(1, 0.1f);
    EXPECT_NEAR(X(), 0.5f, 1e-5);
    Steps(1, 0.1f);
    EXPECT_NEAR(X(), 0.6f, 1e-5);
}

TEST_F(AnimationScriptTest, PingPongHoldsBothDelaysBetweenRuns) {
    AnimationData& e = Entry(LoopType::PingPong);
    e.delayOnFinish = 1;
    e.delayOnStart = 2;
    Begin();
    // (steps of 0.25, x after them): start hold 2, run forward, hold 1 then 2, run back, hold 2.
    // Each hold ends with one update that only hands over to the next phase.
    const std::vector<std::pair<int, float>> plan = {
        {8, 0.0f}, {1, 0.0f}, {1, 0.25f}, {3, 1.0f},  // start hold, then forward to 1
        {5, 1.0f}, {8, 1.0f}, {1, 1.0f},              // finish hold, start hold: stays at 1
        {1, 0.75f}, {3, 0.0f},                        // back to 0
        {8, 0.0f}, {1, 0.0f}, {2, 0.5f},              // start hold, then forward again
    };
    for (auto [n, x] : plan) {
        Steps(n);
        EXPECT_NEAR(X(), x, 1e-5) << "after " << n;
    }
}

TEST_F(AnimationScriptTest, IncrementalLoopKeepsTurningWithBoundedValues) {
    AnimationData& e = Entry(LoopType::Loop);
    e.animationType = AnimationType::Rotate;
    e.destValue = {0, 90, 0};
    e.incremental = true;
    Begin();
    std::vector<float> starts = {script->animations[0].startValue.y};
    float highest = 0;
    for (int i = 0; i < 24; ++i) {  // four runs of six updates
        Steps(1);
        const float start = script->animations[0].startValue.y;
        if (start != starts.back()) starts.push_back(start);
        highest = std::max(highest, script->animations[0].destValue.y);
    }
    EXPECT_EQ(starts, (std::vector<float>{0, 90, 180, 270, 0}));
    EXPECT_LE(highest, 360.0f);
}

TEST_F(AnimationScriptTest, BackwardTimeReadsNegative) {
    Entry(LoopType::PingPong);
    Begin();
    Steps(5);            // start, then forward to 1
    Steps(2);            // empty finish and start holds hand over
    script->Tick(0.7f);  // backward to 0.3
    EXPECT_NEAR(script->GetCurrentAnimTime(0), -0.3f, 1e-5);
}

TEST_F(AnimationScriptTest, GlobalSpeedMultiplierZeroFreezes) {
    Entry(LoopType::Loop);
    Begin();
    Steps(2);
    GamePlayManager::GlobalSpeedMultiplier = 0;
    Steps(10);
    EXPECT_FLOAT_EQ(X(), 0.25f);
    GamePlayManager::GlobalSpeedMultiplier = 1;
}

TEST_F(AnimationScriptTest, StepCallbacksFireOncePerPassAndNeverAtZero) {
    Entry(LoopType::Loop);
    std::vector<float> fired;
    script->OnAnimationStep(0.0f, [&](int) { fired.push_back(0); });
    script->OnAnimationStep(0.5f, [&](int) { fired.push_back(0.5f); });
    script->OnAnimationStep(0.5f, [&](int i) { fired.push_back(10 + static_cast<float>(i)); });
    script->OnAnimationStep(1.0f, [&](int) { fired.push_back(1); });  // Loop never returns 1
    Begin();
    Steps(15, 0.25f);  // a run is six updates: start, four steps, hand-over
    EXPECT_EQ(fired, (std::vector<float>{0.5f, 10, 0.5f, 10, 0.5f, 10}));
}

TEST_F(AnimationScriptTest, OnceFinishesAgainEveryUpdateAndKeyOneFiresThen) {
    AnimationData& e = Entry(LoopType::Once);
    int finished = 0, keyOne = 0;
    e.onAnimationFinished = [&] { ++finished; };
    script->OnAnimationStep(1.0f, [&](int) { ++keyOne; });
    Begin();
    Steps(7);
    EXPECT_FLOAT_EQ(X(), 1);
    EXPECT_EQ(finished, 3);  // reached at update 5, again at 6 and 7
    EXPECT_EQ(keyOne, 3);
}

TEST_F(AnimationScriptTest, ValueChangesReachSubscribersAndResetReturnsToStart) {
    Entry(LoopType::Loop);
    Vector3 moved{};
    script->OnItemAnimUpdated(0, [&](const Vector3& d) { moved += d; });
    Begin();
    Steps(4);
    EXPECT_NEAR(moved.x, 0.75f, 1e-5);
    script->ResetAnimation();
    EXPECT_FLOAT_EQ(X(), 0);
    Steps(2);
    EXPECT_FLOAT_EQ(X(), 0);  // a reset script waits for StartAnimation
}

TEST_F(AnimationScriptTest, SwingPositionFollowsTheXAngle) {
    AnimationData& e = Entry(LoopType::PingPong);
    e.animationType = AnimationType::Rotate;
    e.startValue = {-60, 0, 0};
    e.destValue = {60, 0, 0};
    Begin();
    Steps(1);  // writes the start angle
    EXPECT_NEAR(script->GetSwingPosition(), 0.0f, 1e-4);
    Steps(2);  // half way: 0 degrees
    EXPECT_NEAR(script->GetSwingPosition(), 0.5f, 1e-4);
}

}  // namespace

namespace {

// The cycle a script reports is the period its animation time really repeats with, holds
// included (give or take the ticks its state changes take); a run that plays once has none, a
// script that never moves reports 0.
TEST_F(AnimationScriptTest, CycleSecondsIsThePeriodTheTimeRepeatsWith) {
    struct Case {
        LoopType loop;
        float speed, delayOnStart, delayOnFinish;
    };
    const Case cases[] = {{LoopType::Loop, 0.5f, 0.2f, 0.3f}, {LoopType::PingPong, 0.6f, 0.2f, 0.1f}, {LoopType::PingPong, 1.0f, 0.0f, 0.0f}};
    Begin();  // the fixture's own script stays empty
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.loop));
        GameObject* moved = scene.CreateGameObject("moved");
        scene.BeginBuild();
        auto* script = scene.CreateGameObject("cycle")->AddComponent<AnimationScript>();
        script->loopType = c.loop;
        script->speedFactor = c.speed;
        AnimationData e;
        e.transform = moved;
        e.destValue = {1, 0, 0};
        e.delayOnStart = c.delayOnStart;
        e.delayOnFinish = c.delayOnFinish;
        script->animations.push_back(e);
        scene.EndBuild();
        scene.Frame(0);
        const float cycle = script->CycleSeconds();
        constexpr float dt = 0.005f;
        std::vector<float> t;
        for (int i = 0; i < static_cast<int>(3.5f * cycle / dt); ++i) {
            script->Tick(dt);
            t.push_back(script->GetCurrentAnimTime(0));
        }
        // The smallest lag after which the sequence repeats itself.
        int period = 0;
        for (int lag = 20; lag < static_cast<int>(t.size() / 2) && !period; ++lag) {
            bool same = true;
            for (std::size_t i = static_cast<std::size_t>(lag); i < t.size() && same; ++i)
                same = std::fabs(t[i] - t[i - static_cast<std::size_t>(lag)]) < 0.02f;
            if (same) period = lag;
        }
        ASSERT_GT(period, 0);
        // Each change between a hold and a run takes a tick of its own: a few ticks more.
        EXPECT_GE(static_cast<float>(period) * dt, cycle - dt);
        EXPECT_LE(static_cast<float>(period) * dt, cycle + 8 * dt);
    }
    script->animations.push_back({});
    script->loopType = LoopType::Once;
    EXPECT_TRUE(std::isinf(script->CycleSeconds()));
    script->loopType = LoopType::Loop;
    script->speedFactor = 0;
    EXPECT_EQ(script->CycleSeconds(), 0);
}

}  // namespace
