/*
 * Pins down when coroutines started on a component resume within a scene frame, and what ends
 * them. Most tests start a routine on the fixture's host, step the scene by hand in frames of 0.1
 * seconds, and compare a log of strings or a counter with the expected order. The log works
 * because the host's own Update, the scene hooks and the routines can all write to the same list.
 * Lambdas used as routines are kept in named locals, since a suspended routine still reads its
 * captures through the lambda object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

struct Host : Component {
    std::vector<std::string> log;
    int updates = 0;
    // Leaves a mark in the log each frame, so a test can see whether a routine resumed before or
    // after the component's Update.
    void Update() override {
        ++updates;
        log.push_back("Update");
    }
};

struct RoutineTest : ::testing::Test {
    void SetUp() override {
        // Time is global, so it is reset before anything else. The fixed step set below equals the
        // default frame length, which gives one physics step per frame.
        Time::Reset();
        host = scene.CreateGameObject("host")->AddComponent<Host>();
        Time::SetFixedDeltaTime(0.1f);
    }
    Scene scene;
    Host* host = nullptr;
    void Frame(float dt = 0.1f) { scene.Frame(dt); }
};

Routine Seconds(Host* h, float s) {
    h->log.push_back("begin");
    co_await WaitSeconds(s);
    // The frame number goes into the text, so the expected string fixes the exact frame of the
    // resume and not only its place in the order.
    h->log.push_back("after" + std::to_string(Time::frameCount()));
}

TEST_F(RoutineTest, StartRunsAtOnceAndSecondsResumeAfterUpdate) {
    host->StartCoroutine(Seconds(host, 0.3f));
    EXPECT_EQ(host->log, (std::vector<std::string>{"begin"}));
    host->log.clear();
    Frame();
    Frame();
    Frame();  // 0.3 s reached in frame 3, after its Update
    EXPECT_EQ(host->log, (std::vector<std::string>{"Update", "Update", "Update", "after3"}));
}

TEST_F(RoutineTest, ScaledTimeStopsSecondsButNotRealtime) {
    bool scaledDone = false, realDone = false;
    auto scaled = [&]() -> Routine {
        co_await WaitSeconds(0.2f);
        scaledDone = true;
    };
    auto real = [&]() -> Routine {
        co_await WaitSecondsRealtime(0.2f);
        realDone = true;
    };
    host->StartCoroutine(scaled());
    host->StartCoroutine(real());
    Time::SetTimeScale(0);
    // Five frames are 0.5 seconds of real time, enough for the 0.2 second real-time wait, while at
    // scale 0 the scaled wait has gained nothing. After the scale returns to 1, two frames of 0.1
    // complete it.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(scaledDone);
    EXPECT_TRUE(realDone);
    Time::SetTimeScale(1);
    Frame();
    Frame();
    EXPECT_TRUE(scaledDone);
}

TEST_F(RoutineTest, EachAwaitableResumesAtItsPointOfTheFrame) {
    std::vector<std::string>& log = host->log;
    auto r = [&]() -> Routine {
        co_await NextFrame{};
        log.push_back("next");
        co_await WaitEndOfFrame{};
        log.push_back("end");
        co_await WaitFixedStep{};
        log.push_back("fixed dt=" + std::to_string(Time::deltaTime()).substr(0, 3));
    };
    scene.hooks.render += [&] { log.push_back("render"); };
    scene.hooks.physicsStep += [&](float) { log.push_back("physics"); };
    host->StartCoroutine(r());
    Frame();
    // The fixed-step wait begins at the end of this frame, after its physics step has run, so it
    // can only resume in the next frame, between physics and Update.
    EXPECT_EQ(log, (std::vector<std::string>{"physics", "Update", "next", "render", "end"}));
    log.clear();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"physics", "fixed dt=0.1", "Update", "render"}));
}

TEST_F(RoutineTest, NextFrameAskedDuringTheFramePassWaitsAWholeFrame) {
    int resumes = 0;
    auto r = [&]() -> Routine {
        // Each resume immediately asks for the next frame. If that request joined the pass now
        // running, the loop would never leave it, so four frames must give exactly four resumes.
        for (;;) {
            co_await NextFrame{};
            ++resumes;
        }
    };
    host->StartCoroutine(r());
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(resumes, 4);
}

TEST_F(RoutineTest, WaitUntilAndWhileCheckOncePerFrame) {
    bool flag = false;
    int untilDone = 0, whileDone = 0;
    auto u = [&]() -> Routine {
        co_await WaitUntil([&] { return flag; });
        ++untilDone;
    };
    auto w = [&]() -> Routine {
        co_await WaitWhile([&] { return !flag; });
        ++whileDone;
    };
    auto already = [&]() -> Routine {
        // A condition that is already true does not suspend at all: the line is logged before
        // StartCoroutine returns.
        co_await WaitUntil([] { return true; });
        host->log.push_back("no wait");
    };
    host->StartCoroutine(u());
    host->StartCoroutine(w());
    host->StartCoroutine(already());
    EXPECT_EQ(host->log, (std::vector<std::string>{"no wait"}));
    Frame();
    EXPECT_EQ(untilDone + whileDone, 0);
    flag = true;
    Frame();
    EXPECT_EQ(untilDone, 1);
    EXPECT_EQ(whileDone, 1);
}

Routine Child(std::vector<std::string>& log) {
    log.push_back("child start");
    co_await NextFrame{};
    log.push_back("child end");
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToItsEnd) {
    std::vector<std::string> log;
    auto parent = [&]() -> Routine {
        log.push_back("parent");
        co_await Child(log);
        log.push_back("parent again");
        co_await Child(log);
        log.push_back("parent done");
    };
    host->StartCoroutine(parent());
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child start"}));
    // When the first child ends, the parent carries on in the same frame and starts the second
    // child at once. Each child therefore costs one frame, and two frames finish everything.
    Frame();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"parent", "child start", "child end", "parent again", "child start",
                                             "child end", "parent done"}));
    EXPECT_EQ(scene.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, DeactivationAndDestructionStopRoutinesForGood) {
    int resumed = 0;
    auto r = [&]() -> Routine {
        co_await Child(host->log);  // nested frames are destroyed too
        ++resumed;
    };
    host->StartCoroutine(r());
    host->gameObject()->SetActive(false);
    host->gameObject()->SetActive(true);
    // Activating the object again does not bring the routine back, so no count is added and none
    // is left running.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(scene.routines().RunningCount(), 0u);

    // A disabled component keeps its routines; an inactive object cannot start one.
    host->StartCoroutine(r());
    host->SetEnabled(false);
    Frame();
    Frame();
    EXPECT_EQ(resumed, 1);
    host->gameObject()->SetActive(false);
    // Starting on an inactive object yields a result that tests as false. The object has to be
    // activated again before the next start below.
    EXPECT_FALSE(host->StartCoroutine(r()));
    host->gameObject()->SetActive(true);

    auto later = [&]() -> Routine {
        co_await WaitSeconds(0.5f);
        ++resumed;
    };
    host->StartCoroutine(later());
    scene.Destroy(host->gameObject());
    // Ten frames make 1 second, well past the 0.5 second wait, so the count would have gone up had
    // the routine survived. The host must not be used after this.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(scene.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, ARoutineMayStopItselfAndOthers) {
    int after = 0;
    auto waiter = [&]() -> Routine {
        co_await WaitSeconds(1);
        ++after;
    };
    auto stopper = [&]() -> Routine {
        co_await NextFrame{};
        // The routine stops itself while it is still executing, so the scheduler has to let it
        // reach its next wait before dropping it. The waiter is stopped by the same call.
        host->StopAllCoroutines();
        co_await NextFrame{};  // never resumed
        ++after;
    };
    host->StartCoroutine(waiter());
    host->StartCoroutine(stopper());
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(after, 0);
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
    Log::SetStderr(false);
    std::vector<std::string> errors;
    const int sink = Log::AddSink([&](LogLevel l, const std::string& m) {
        if (l == LogLevel::Error) errors.push_back(m);
    });
    bool parentResumed = false;
    auto thrower = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    };
    auto parent = [&]() -> Routine {
        // The exception does not travel into the awaiting routine. The parent is simply never
        // resumed, and it is removed along with the child.
        co_await thrower();
        parentResumed = true;
    };
    host->StartCoroutine(parent());
    Frame();
    Frame();
    // The sink refers to the local errors vector, so it has to be removed before the test returns.
    Log::RemoveSink(sink);
    Log::SetStderr(true);
    EXPECT_FALSE(parentResumed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
    EXPECT_EQ(scene.routines().RunningCount(), 0u);
}

}  // namespace
