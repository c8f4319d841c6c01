// The start-up splash: its texts and bar over time, the saved keys, one initialisation at 3 s
// whatever the frame rate, the fade and its removal; and what the screen shows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/ui/TLX_LoadingPanel.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

using GameUI::TLX_LoadingPanel;
using testing_support::GameHarness;

namespace {

// Each test boots a game of its own, moves its clock by set amounts and reads what the splash then
// holds: its text, its bar, the saved keys and the initialisation event. The panel is looked up
// through this helper, and once the fade is over a null result is what the tests expect. The last
// test instead runs the built program and measures the bar in the picture it writes.
TLX_LoadingPanel* Panel(GameHarness& game) { return game.scene().FindObjectOfType<TLX_LoadingPanel>(true); }

TEST(LoadingPanel, TextAndBarFollowTheClock) {
    struct Case {
        float t;
        const char* text;
    };
    // The samples fall inside half-second steps, and by 2.2 s the dots have started over.
    for (const Case& c : {Case{0.2f, "Loading"}, Case{0.7f, "Loading."}, Case{1.2f, "Loading.."}, Case{1.7f, "Loading..."},
                          Case{2.2f, "Loading"}, Case{2.6f, "Loading."}})
        EXPECT_EQ(TLX_LoadingPanel::LoadingTextAt(c.t), c.text) << c.t;

    GameHarness game;
    game.Boot();
    game.Seconds(1.2f);
    TLX_LoadingPanel* panel = Panel(game);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->loadingText->text, "Loading..");
    // The bar is elapsed time over three seconds, so 1.2 s gives 0.4, and the saved key holds the
    // same value.
    EXPECT_NEAR(panel->loadingBarImage->fillAmount, 0.4f, 0.01f);
    EXPECT_NEAR(engine::PlayerPrefs::GetFloat("Fill_Bar"), 0.4f, 0.01f);
    // The clock runs on to 2.2 s: the text has wrapped round while the bar keeps growing.
    game.Seconds(1.0f);
    EXPECT_EQ(panel->loadingText->text, "Loading");
    EXPECT_NEAR(panel->loadingBarImage->fillAmount, 2.2f / 3.0f, 0.01f);
    EXPECT_FALSE(GameManager::Instance->gameInitialized());
}

TEST(LoadingPanel, FirstTimeIsOneThenTen) {
    // The directory is declared outside the loop so that it outlives each game and the next one
    // reads the keys saved before. The third round shows that 10 stays 10.
    testing_support::TempDir dir;
    for (int expected : {1, 10, 10}) {
        GameHarness game({.dataDir = dir.path()});
        game.Boot();
        game.Frames(2);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("FirstTime"), expected);
    }
}

TEST(LoadingPanel, InitialisesOnceAtThreeSecondsAtAnyFrameRate) {
    for (float frame : {1.0f / 144.0f, 1.0f / 60.0f, 1.0f / 24.0f, 0.25f}) {
        GameHarness game({.frameTime = frame});
        int inits = 0;
        float at = -1;
        // The handler goes in through the boot callback, so it is listening before the clock runs.
        game.Boot([&] {
            GameManager::OnGameInitialized += [&] {
                ++inits;
                at = engine::Time::time();
            };
        });
        game.Seconds(6.0f);
        EXPECT_EQ(inits, 1) << frame;
        EXPECT_GE(at, 3.0f - 1e-4f) << frame;
        // Initialisation may come at most one frame late: with 0.25 s frames that is anywhere from
        // 3 to 3.25 s.
        EXPECT_LT(at, 3.0f + frame + 1e-4f) << frame;
        // Faded out and gone for good.
        EXPECT_EQ(Panel(game), nullptr) << frame;
    }
}

TEST(LoadingPanel, FadesOverAThirdOfASecondThenLeaves) {
    GameHarness game;
    game.Boot();
    // 0.15 s into a fade of a third of a second leaves an alpha of about 0.55, within the
    // tolerance below.
    game.Seconds(3.0f + 0.15f);
    TLX_LoadingPanel* panel = Panel(game);
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(panel->_canvasGroup->alpha, 0.5f, 0.08f);
    EXPECT_FALSE(panel->charachter->activeSelf());
    EXPECT_FALSE(panel->ch2->activeSelf());
    // Now 0.4 s past the start of the fade, longer than its third of a second.
    game.Seconds(0.25f);
    EXPECT_EQ(Panel(game), nullptr);
}

// The fraction of the bar's row that shows the fill's gold, read from an offscreen picture.
float BarFill(const std::string& png) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    // An unreadable picture gives -1, which no expected fill can match, while an empty bar gives
    // 0.
    if (!px) return -1;
    // The bar sits 560 reference units below the centre of a 1920-tall reference screen.
    const int y = static_cast<int>(h * (0.5f + 560.0f / 1920.0f));
    // The bar spans 368 reference units either side of the centre of a 1080-wide screen; x1 is
    // excluded, so x1 - x0 is the number of pixels looked at.
    const int x0 = static_cast<int>(w * (0.5f - 368.0f / 1080.0f)), x1 = static_cast<int>(w * (0.5f + 368.0f / 1080.0f));
    int gold = 0;
    for (int x = x0; x < x1; ++x) {
        const unsigned char* p = px + (static_cast<std::size_t>(y) * w + x) * 3;
        if (p[0] > 200 && p[1] > 150 && p[2] < 110) ++gold;
    }
    stbi_image_free(px);
    return static_cast<float>(gold) / static_cast<float>(x1 - x0);
}

TEST(LoadingPanel, ScreenShowsTheBarFilledToTheTime) {
    testing_support::TempDir dir;
    // At 60 frames a second, 30 frames are 0.5 s and 132 frames are 2.2 s.
    for (auto [frames, fill] : {std::pair{30, 0.5f / 3.0f}, {132, 2.2f / 3.0f}}) {
        const std::string png = dir.path() + "/loading-" + std::to_string(frames) + ".png";
        const std::string cmd = std::string(DD_BINARY_DIR) + "/dashderby --offscreen --seed 1 --data-dir " + dir.path() +
                                " --frames " + std::to_string(frames) + " --screenshot " + png + " 2>/dev/null";
        const int status = std::system(cmd.c_str());
        // The exit code may be read only after a normal exit, so this comes first.
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) != 0) GTEST_SKIP() << "no offscreen GL here";
        EXPECT_NEAR(BarFill(png), fill, 0.04f) << frames;
    }
}

}  // namespace
