// Input: the first touch from the mouse and from the space bar, keys, text, and the hook's
// life across scenes and boots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Events.h"

using namespace engine;

namespace {

// Feeds simulated and raw platform events through the queue and reads them back from Input after a
// frame. The scene is held by pointer so that a test can drop it and start another.
class InputTest : public ::testing::Test {
public:
    void SetUp() override {
        // Input's state is static and outlives each scene, so it is reset before a new scene is
        // attached.
        StaticResets::RunAll();
        Time::Reset();
        EventQueue::Clear();
        Log::SetStderr(false);
        // The tests rely on these numbers: the centre is (270, 480), and a y of 30 from the top
        // becomes 960 - 30 = 930.
        Screen::SetSize(540, 960);
        scene = std::make_unique<Scene>();
        // Registered before Attach because handlers run in the order they were added: the queue
        // has to open the new frame's events before Input reads them.
        scene->hooks.pollInput += [] { EventQueue::BeginFrame(); };
        Input::Attach(*scene);
    }
    // Undoes the muted stderr and any sink left behind, such as one that captures a test's local
    // variable.
    void TearDown() override { Log::Reset(); }
    void Frame() { scene->Frame(1.0f / 60.0f); }

    std::unique_ptr<Scene> scene;
};

struct TouchStep {
    const char* what;
    int action;  // 0 nothing, 1 press, 2 move, 3 release, 4 press+release, 5 space down, 6 space up
    float x, y;
    // When this is 0 the phase, position and delta of the step are not compared.
    int count;
    TouchPhase phase;
    Vector2 position, delta;
};

// Queues the step's input only; nothing shows in Input until the frame that follows. Action 4 puts
// both ends of a tap into the same frame.
void Apply(const TouchStep& s) {
    switch (s.action) {
        case 1: Input::SimulatePointer(true, s.x, s.y); break;
        case 2: Input::SimulatePointerMove(s.x, s.y); break;
        case 3: Input::SimulatePointer(false, s.x, s.y); break;
        case 4:
            Input::SimulatePointer(true, s.x, s.y);
            Input::SimulatePointer(false, s.x, s.y);
            break;
        case 5: Input::SimulateKey(KeyCode::Space, true); break;
        case 6: Input::SimulateKey(KeyCode::Space, false); break;
        default: break;
    }
}

void RunSteps(InputTest& t, const std::vector<TouchStep>& steps, void (InputTest::*frame)()) {
    for (const TouchStep& s : steps) {
        Apply(s);
        (t.*frame)();
        SCOPED_TRACE(s.what);
        // A wrong count ends the run at once, since every later step builds on the state left by
        // this one.
        ASSERT_EQ(Input::touchCount(), s.count);
        if (s.count == 0) continue;
        const Touch touch = Input::GetTouch(0);
        EXPECT_EQ(touch.phase, s.phase);
        EXPECT_EQ(touch.position, s.position) << touch.position.x << "," << touch.position.y;
        EXPECT_EQ(touch.deltaPosition, s.delta) << touch.deltaPosition.x << "," << touch.deltaPosition.y;
    }
}

}  // namespace

// Walks one touch through its life, a frame per row, with delta measured from the previous frame:
// the drag from (100, 200) to (150, 260) gives (50, 60). Only one touch exists at a time, so a
// mouse pressed during a space hold waits until that touch has shown Ended, then begins its own.
TEST_F(InputTest, TouchPhasesFollowTheMouseAndTheSpaceBar) {
    const std::vector<TouchStep> steps = {
        {"idle", 0, 0, 0, 0, TouchPhase::Ended, {}, {}},
        {"press", 1, 100, 200, 1, TouchPhase::Began, {100, 200}, {}},
        {"hold still", 0, 0, 0, 1, TouchPhase::Stationary, {100, 200}, {}},
        {"drag", 2, 150, 260, 1, TouchPhase::Moved, {150, 260}, {50, 60}},
        {"hold after drag", 0, 0, 0, 1, TouchPhase::Stationary, {150, 260}, {}},
        {"release elsewhere", 3, 170, 250, 1, TouchPhase::Ended, {170, 250}, {20, -10}},
        {"gone", 0, 0, 0, 0, TouchPhase::Ended, {}, {}},
        // A tap inside one frame still shows both ends, one frame each.
        {"tap", 4, 30, 40, 1, TouchPhase::Began, {30, 40}, {}},
        {"tap ends next frame", 0, 0, 0, 1, TouchPhase::Ended, {30, 40}, {}},
        {"tap gone", 0, 0, 0, 0, TouchPhase::Ended, {}, {}},
        // The space bar holds a touch at the screen's centre.
        {"space down", 5, 0, 0, 1, TouchPhase::Began, {270, 480}, {}},
        {"space held", 0, 0, 0, 1, TouchPhase::Stationary, {270, 480}, {}},
        {"mouse pressed under a space hold", 1, 10, 10, 1, TouchPhase::Stationary, {270, 480}, {}},
        {"space up", 6, 0, 0, 1, TouchPhase::Ended, {270, 480}, {}},
        {"the held mouse takes over", 0, 0, 0, 1, TouchPhase::Began, {10, 10}, {}},
        {"mouse up", 3, 10, 10, 1, TouchPhase::Ended, {10, 10}, {}},
        {"all gone", 0, 0, 0, 0, TouchPhase::Ended, {}, {}},
    };
    RunSteps(*this, steps, &InputTest::Frame);
}

TEST_F(InputTest, MouseButtonsAndPositionUseABottomLeftOrigin) {
    PlatformEvent down;
    down.type = PlatformEventType::MouseButtonDown;
    // Platform buttons 1 and 3 come out as Input buttons 0 and 1, the left and the right.
    down.button = 1;
    down.x = 10;
    down.y = 30;  // window pixels from the top
    EventQueue::Push(down);
    PlatformEvent right = down;
    right.button = 3;
    EventQueue::Push(right);
    Frame();
    EXPECT_EQ(Input::mousePosition(), Vector3(10, 930, 0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(2));
    // The down flag lasts for one frame, while the held state goes on until a release.
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    // SimulatePointer takes y from the bottom, so 930 is the same point as the raw event's 30.
    Input::SimulatePointer(false, 10, 930);
    Input::SimulatePointer(true, 10, 930);
    Frame();
    // Up then down in one frame: both ends are reported and the button ends up held.
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // An index beyond the known buttons reads as not pressed.
    EXPECT_FALSE(Input::GetMouseButton(7));
}

TEST_F(InputTest, KeysRepeatsAndTextOfTheFrame) {
    Input::SimulateKey('a', true);
    PlatformEvent repeat;
    repeat.type = PlatformEventType::KeyDown;
    repeat.key = 'a';
    // A repeat arrives as another KeyDown, and only this flag keeps it from counting as a fresh
    // press.
    repeat.repeat = true;
    // The accented letter is two bytes in UTF-8. Both pieces of text are joined in order and
    // belong to this frame alone, so the next one reads an empty string.
    Input::SimulateText("h\xC3\xA9");
    Input::SimulateText("!");
    Frame();
    EXPECT_TRUE(Input::GetKeyDown('a'));
    EXPECT_TRUE(Input::GetKey('a'));
    EXPECT_EQ(Input::inputString(), "h\xC3\xA9!");
    EventQueue::Push(repeat);
    Frame();
    EXPECT_FALSE(Input::GetKeyDown('a'));
    EXPECT_TRUE(Input::GetKey('a'));
    EXPECT_EQ(Input::inputString(), "");
    Input::SimulateKey('a', false);
    // A release with no press before it must not be reported as a key going up.
    Input::SimulateKey('b', false);  // never pressed
    Frame();
    EXPECT_TRUE(Input::GetKeyUp('a'));
    EXPECT_FALSE(Input::GetKeyUp('b'));
    EXPECT_FALSE(Input::GetKey('a'));
}

TEST_F(InputTest, CancelledTouchAndBadIndexFallBackQuietly) {
    int warnings = 0;
    Log::AddSink([&](LogLevel level, const std::string&) { warnings += level == LogLevel::Warning; });
    Input::SimulatePointer(true, 5, 5);
    Frame();
    // The pointer is never released here, yet after one Canceled frame the count drops to 0: the
    // button still held does not begin a new touch.
    Input::CancelTouches();
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    // Bad indexes give a touch in the Ended phase. Both calls are out of range with no touch left,
    // but only the first logs a warning.
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(warnings, 1);  // once, not every frame
}

TEST_F(InputTest, AttachIsOncePerSceneAndSurvivesReboots) {
    // A second attach must not read the frame twice (that would eat every "down").
    Input::Attach(*scene);
    Input::SimulateKey('x', true);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown('x'));

    // A new boot: class-wide state resets and a fresh scene gets its own hook.
    scene.reset();
    StaticResets::RunAll();
    EventQueue::Clear();
    // The key was never released, so only the reset can have cleared it.
    EXPECT_FALSE(Input::GetKey('x'));
    scene = std::make_unique<Scene>();
    scene->hooks.pollInput += [] { EventQueue::BeginFrame(); };
    Input::Attach(*scene);
    Input::SimulatePointer(true, 1, 2);
    Frame();
    // A touch and a button press in the first frame show that the new scene is polled, although
    // Input was attached to another scene before.
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
}
