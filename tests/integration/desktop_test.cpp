// Desktop conventions through the platform's event queue: Escape goes back and asks before
// quitting, F11 toggles full screen, a window in the background pauses the game.
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/platform/Events.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/ui/DesktopControls.h"
#include "game/ui/TLX_UiManager.h"
#include "integration/GameHarness.h"

using engine::EventQueue;
using engine::PlatformEvent;
using engine::PlatformEventType;
using testing_support::GameHarness;

namespace {

// Press and release each get a frame of their own, so the game sees a full key stroke rather than
// both ends at once. Two frames have run on return, and callers check the outcome straight away.
void Key(GameHarness& game, int key) {
    PlatformEvent down;
    down.type = PlatformEventType::KeyDown;
    down.key = key;
    EventQueue::Push(down);
    game.Frames(1);
    PlatformEvent up = down;
    up.type = PlatformEventType::KeyUp;
    EventQueue::Push(up);
    game.Frames(1);
}

// Only the type is filled in; the one frame that follows lets the application take the event from
// the queue.
void Window(GameHarness& game, PlatformEventType type) {
    PlatformEvent e;
    e.type = type;
    EventQueue::Push(e);
    game.Frames(1);
}

// Throws with the name when the object is absent, which fails the test with a readable reason. The
// object must carry a RectTransform, as the result is dereferenced directly.
engine::RectTransform& Named(GameHarness& game, const char* name) {
    engine::GameObject* go = game.scene().Find(name);
    if (!go) throw std::runtime_error(std::string("no object ") + name);
    return *go->GetComponent<engine::RectTransform>();
}

// The same key has three meanings in turn, depending on the state: it closes the panel, raises the
// question, then withdraws it. Quitting must not be requested at any of these steps.
TEST(DesktopTest, EscapeClosesAnOpenPanelThenAsksAndEscapeAgainKeepsPlaying) {
    GameHarness game;
    game.BootToInitialized();
    DesktopControls* desk = DesktopControls::Instance.get();
    TLX_UiManager* ui = TLX_UiManager::Instance.get();
    ASSERT_TRUE(desk && ui);
    ui->ShowPanel(UiPanelType::Settings);
    game.Frames(1);
    Key(game, EventQueue::kKeyEscape);
    EXPECT_EQ(ui->_currentPanelType, UiPanelType::MainPanel);  // back where it was opened from
    EXPECT_FALSE(desk->asking());
    Key(game, EventQueue::kKeyEscape);
    EXPECT_TRUE(desk->asking());
    EXPECT_FALSE(engine::AppSettings::quitRequested);
    Key(game, EventQueue::kKeyEscape);
    EXPECT_FALSE(desk->asking());
    EXPECT_EQ(ui->_currentPanelType, UiPanelType::MainPanel);
    EXPECT_FALSE(engine::AppSettings::quitRequested);
}

// Runs in an active race, because there the question also has to stop time and let it go on again.
TEST(DesktopTest, TheQuestionHoldsTheRaceAndItsAnswersKeepPlayingOrQuit) {
    GameHarness game;
    game.BootToInitialized();
    GamePlayManager::Instance->StartSearching(false);
    // The player is tested for existence first, as the condition is polled from the start of the
    // search, up to a limit of 15 seconds.
    ASSERT_TRUE(game.RunUntil([] { return PlayerController::Instance && PlayerController::Instance->IsActive; }, 15.0f));
    DesktopControls* desk = DesktopControls::Instance.get();
    Key(game, EventQueue::kKeyEscape);
    ASSERT_TRUE(desk->asking());
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    // This tap lands while the time scale is 0, so the buttons must answer without scaled time
    // passing.
    game.Tap(Named(game, "KeepPlayingButton"));
    EXPECT_FALSE(desk->asking());
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    // The first answer closed the question, so it has to be raised again before the other button
    // can be tapped.
    Key(game, EventQueue::kKeyEscape);
    game.Tap(Named(game, "QuitButton"));
    EXPECT_TRUE(engine::AppSettings::quitRequested);
    EXPECT_EQ(engine::AppSettings::exitCode, 0);
}

TEST(DesktopTest, ABackgroundWindowPausesTheGameAndItsSoundUntilItIsBack) {
    struct Case {
        PlatformEventType away, back;
    };
    for (const Case c : {Case{PlatformEventType::FocusLost, PlatformEventType::FocusGained},
                         Case{PlatformEventType::Minimized, PlatformEventType::Restored}}) {
        // A fresh game for each pair, so the second case does not start from what the first left
        // behind.
        GameHarness game;
        game.BootToInitialized();
        const long long mixed = engine::Audio::dummySamplesMixed();
        Window(game, c.away);
        EXPECT_TRUE(game.app().paused());
        EXPECT_TRUE(engine::Audio::paused());
        // The reference values are taken after the frame that delivered the event, not before it:
        // sound was still mixed up to that point, as the growth from mixed to mixedAway shows.
        const float t = engine::Time::time();
        const long frames = engine::Time::frameCount();
        const long long mixedAway = engine::Audio::dummySamplesMixed();
        EXPECT_GT(mixedAway, mixed);
        // The harness goes on running for two seconds, yet clock, frame count and mixed samples
        // must stay exactly equal, not merely close.
        game.Seconds(2.0f);
        EXPECT_EQ(engine::Time::time(), t);  // the scene stood still
        EXPECT_EQ(engine::Time::frameCount(), frames);
        EXPECT_EQ(engine::Audio::dummySamplesMixed(), mixedAway);
        Window(game, c.back);
        EXPECT_FALSE(game.app().paused());
        EXPECT_FALSE(engine::Audio::paused());
        game.Frames(2);
        EXPECT_GT(engine::Time::time(), t);
        EXPECT_GT(engine::Audio::dummySamplesMixed(), mixedAway);
    }
}

TEST(DesktopTest, FocusLostWhileHoldingLetsTheRunnerStop) {
    GameHarness game;
    game.BootToInitialized();
    GamePlayManager::Instance->StartSearching(false);
    ASSERT_TRUE(game.RunUntil([] { return PlayerController::Instance && PlayerController::Instance->IsActive; }, 15.0f));
    // The pointer is pressed and never released by the test, so only the loss of focus can end the
    // hold.
    game.PressPointer();
    game.Seconds(1.0f);
    EXPECT_TRUE(engine::Input::GetMouseButton(0));
    Window(game, PlatformEventType::FocusLost);
    Window(game, PlatformEventType::FocusGained);
    game.Frames(1);
    // The release went to another window; the game does not believe the finger is still down.
    EXPECT_FALSE(engine::Input::GetMouseButton(0));
    // With no touch left the expression falls back to Ended and passes, and GetTouch(0) is not
    // called. If a touch is still listed, it may not be Stationary, the phase of a finger held in
    // place.
    EXPECT_NE(engine::Input::touchCount() ? engine::Input::GetTouch(0).phase : engine::TouchPhase::Ended, engine::TouchPhase::Stationary);
}

// Key sends both press and release, so this also shows that one stroke toggles once: acting on the
// release as well would put the window back.
TEST(DesktopTest, F11TogglesFullScreen) {
    GameHarness game;
    game.BootToInitialized();
    EXPECT_FALSE(game.app().fullscreen());
    Key(game, EventQueue::kKeyF11);
    EXPECT_TRUE(game.app().fullscreen());
    Key(game, EventQueue::kKeyF11);
    EXPECT_FALSE(game.app().fullscreen());
}

}  // namespace
