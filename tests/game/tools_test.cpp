/*
 * Tests the small game tools: the callback scheduler, the object pool, the vector helpers and the
 * text parsing. The scheduler tests share a fixture that resets class-wide state, then step the
 * scene by hand with chosen frame times and compare what the callbacks recorded. The pool test
 * builds its own scene, because pooled objects live in one. The vector and parsing tests need no
 * scene and check plain inputs against results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/tools/ConversionExtentions.h"
#include "game/tools/PoolManager.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/tools/TextParse.h"

using namespace engine;

namespace {

struct SchedulerTest : ::testing::Test {
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        // With a fixed step of 0.1 s, a frame of 0.1 s runs one physics step, which the order test
        // below counts on.
        Time::SetFixedDeltaTime(0.1f);
        scheduler = scene.CreateGameObject("scheduler")->AddComponent<TLX_BasicCoroutineHandler>();
    }
    // Members are destroyed in reverse order, and callbacks held by the scene refer to this log,
    // so it must stay declared before the scene.
    std::vector<std::string> log;  // outlives the scene
    Scene scene;
    TLX_BasicCoroutineHandler* scheduler = nullptr;
    void Frame(float dt) { scene.Frame(dt); }
};

TEST_F(SchedulerTest, UpdateForSecondsEndsWithExactlySecThenCompletes) {
    scheduler->UpdateForSeconds(
        0.3f, [&](float t) { log.push_back("f" + std::to_string(t).substr(0, 3)); }, [&] { log.push_back("g"); });
    EXPECT_TRUE(log.empty());  // nothing in the frame it starts
    Frame(0.2f);
    EXPECT_EQ(log, (std::vector<std::string>{"f0.2"}));
    // The elapsed time would be 0.4 s here; it is cut to the full 0.3 s, and completion follows in
    // the same frame.
    Frame(0.2f);
    EXPECT_EQ(log, (std::vector<std::string>{"f0.2", "f0.3", "g"}));
    Frame(0.2f);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(SchedulerTest, TimeScaleZeroHoldsSecondsAndProgressUntilRestored) {
    // Starting at -1 lets the later check for 0 prove that the progress callback ran while time
    // stood still.
    float progress = -1;
    bool waited = false, done = false;
    scheduler->WaitForSeconds(0.5f, [&] { waited = true; });
    scheduler->UpdateForSeconds(0.5f, [&](float t) { progress = t; }, [&] { done = true; });
    Time::SetTimeScale(0);
    for (int i = 0; i < 10; ++i) Frame(0.1f);
    EXPECT_FALSE(waited);
    EXPECT_FLOAT_EQ(progress, 0.0f);
    Time::SetTimeScale(1);
    // Six frames make 0.6 s, one more than needed, so float rounding in the sum cannot leave
    // either wait unfinished.
    for (int i = 0; i < 6; ++i) Frame(0.1f);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(progress, 0.5f);
}

TEST_F(SchedulerTest, WaitUntilWaitsWhileTheConditionHolds) {
    int completions = 0;
    // The predicate means "keep waiting": the wait ends once it returns false. Even when it is
    // false from the start, completion comes in the next frame and not inside the call.
    scheduler->WaitUntil([] { return false; }, [&] { ++completions; });
    EXPECT_EQ(completions, 0);  // still one frame of waiting
    Frame(0.1f);
    EXPECT_EQ(completions, 1);

    bool waiting = true;
    int checks = 0;
    scheduler->WaitUntil(
        [&] {
            ++checks;
            return waiting;
        },
        [&] { ++completions; });
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(completions, 1);
    waiting = false;
    Frame(0.1f);
    EXPECT_EQ(completions, 2);
    // One check in each of the three frames (true, true, false); the call to WaitUntil itself
    // makes none.
    EXPECT_EQ(checks, 3);
}

TEST_F(SchedulerTest, PlainWaitsResumeAtTheirPoints) {
    scene.hooks.render += [&] { log.push_back("render"); };
    scene.hooks.physicsStep += [&](float) { log.push_back("physics"); };
    scheduler->WaitForEndOfFrame([&] { log.push_back("end"); });
    scheduler->WaitForFixedUpdate([&] { log.push_back("fixed"); });
    scheduler->WaitForSeconds(0.1f, {});  // an empty callback is fine
    Frame(0.1f);
    // Pins the order within one frame: the fixed-update wait resumes after the physics step, and
    // the end-of-frame wait after rendering.
    EXPECT_EQ(log, (std::vector<std::string>{"physics", "fixed", "render", "end"}));
    EXPECT_EQ(scene.routines().RunningCount(), 0u);
}

TEST_F(SchedulerTest, ASecondSchedulerRemovesItself) {
    GameObject* second = scene.CreateGameObject("second");
    second->AddComponent<TLX_BasicCoroutineHandler>();
    // The reference turns false once its object is destroyed, so it can be tested after the frame
    // where the raw pointer could not.
    Ref<GameObject> ref(second);
    EXPECT_EQ(TLX_BasicCoroutineHandler::Instance.get(), scheduler);
    Frame(0.1f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(TLX_BasicCoroutineHandler::Instance.get(), scheduler);
}

TEST_F(SchedulerTest, DestroyingTheSchedulerEndsEveryWait) {
    bool called = false;
    scheduler->WaitForSeconds(0.2f, [&] { called = true; });
    scene.Destroy(scheduler->gameObject());
    // 0.5 s of frames would have fired the 0.2 s wait had it survived its scheduler.
    for (int i = 0; i < 5; ++i) Frame(0.1f);
    EXPECT_FALSE(called);
    EXPECT_FALSE(TLX_BasicCoroutineHandler::Instance);
}

TEST(PoolTest, ReusesByTemplateIdentity) {
    Time::Reset();
    Scene scene;
    auto make = [](const char* name) {
        // The builder gives each instance a child, so the pool handles a small hierarchy and not a
        // bare root.
        return std::make_shared<Prefab>(Prefab{name, [](GameObject& root) {
            root.scene().CreateGameObject("part", &root.transform());
        }});
    };
    // Two templates with one name keep separate pooled objects.
    auto a = make("Boom");
    auto b = make("Boom");
    ToolScripts::PoolManager pool(scene);
    // The position in this list is the index that GetObjectFromPool takes: 0 for a, 1 for b.
    pool.SetUnits({a, b});
    GameObject* first = pool.GetObjectFromPool(0);
    GameObject* second = pool.GetObjectFromPool(0);
    ASSERT_NE(first, second);
    EXPECT_EQ(first->name, "Boom");
    EXPECT_EQ(first->GetComponent<ToolScripts::PoolObjectFlag>()->Spawner, a);
    pool.AddObjectToPool(first);
    EXPECT_FALSE(first->activeSelf());
    // The returned object belongs to the first template; a pool keyed by name would hand it out
    // here.
    EXPECT_NE(pool.GetObjectFromPool(1), first);
    GameObject* again = pool.GetObjectFromPool(0);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->activeSelf());
    // A pooled object destroyed elsewhere is never handed out.
    pool.AddObjectToPool(second);
    scene.Destroy(second);
    scene.Frame(0.1f);
    // The only object returned to this pool has been destroyed and the other is in use, so a new
    // one has to be made.
    GameObject* fresh = pool.GetObjectFromPool(0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->activeInHierarchy());
    // Keeps messages about the bad index (only 0 and 1 exist) out of the test output. The switch
    // is class-wide, so it is turned on again below.
    Log::SetStderr(false);
    EXPECT_EQ(pool.GetObjectFromPool(7), nullptr);
    Log::SetStderr(true);
}

TEST(ConversionExtentionsTest, ProjectAndRotate) {
    using ToolScripts::ConversionExtentions;
    EXPECT_EQ(ConversionExtentions::ProjectedVector({1, 2, 0}, {0, 2, 0}), Vector3(0, 2, 0));
    // Dot product 6 over squared length 4 gives 1.5, times (2, 0, 0) is (3, 0, 0): the length of
    // the axis does not matter. A zero axis gives the zero vector.
    EXPECT_EQ(ConversionExtentions::ProjectedVector({3, 4, 5}, {2, 0, 0}), Vector3(3, 0, 0));
    EXPECT_EQ(ConversionExtentions::ProjectedVector({3, 4, 5}, {0, 0, 0}), Vector3(0, 0, 0));
    EXPECT_EQ(ConversionExtentions::Rotate({0, 0, 1}, 90, {0, 1, 0}), Vector3(1, 0, 0));
    EXPECT_EQ(ConversionExtentions::Rotate({0, 0, 1}, -90, {0, 1, 0}), Vector3(-1, 0, 0));
}

TEST(TextParseTest, IntsAndSplits) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Covers signs, surrounding spaces, trailing characters and both ends of the int range with
    // the first value past the top. The lowest int is written as a subtraction because 2147483648
    // does not fit an int literal.
    const Case cases[] = {{"12", true, 12},           {"-1", true, -1},         {" 7 ", true, 7},
                          {"+3", true, 3},            {"", false, 0},           {"-", false, 0},
                          {"1.5", false, 0},          {"12a", false, 0},        {"2147483647", true, 2147483647},
                          {"-2147483648", true, -2147483647 - 1}, {"2147483648", false, 0}, {"99999999999999999999", false, 0}};
    for (const auto& c : cases) {
        int v = 0;
        EXPECT_EQ(ToolScripts::TryParseInt(c.text, v), c.ok) << c.text;
        // On failure only the return value is checked; what is left in v is not part of this test.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // Empty pieces are kept: "1", "" and "2" here, and a single empty piece for empty text.
    EXPECT_EQ(ToolScripts::Split("1,,2", ',').size(), 3u);
    EXPECT_EQ(ToolScripts::Split("", ',').size(), 1u);
}

}  // namespace
