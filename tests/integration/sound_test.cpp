// The game's sounds on the dummy device: which play over a whole race loop, what a known one
// puts out, and the saved "sfxindex" muting them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/race/Autopilot.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/sound/GameSounds.h"
#include "game/ui/TLX_UiManager.h"
#include "integration/GameHarness.h"

using engine::Audio;
using testing_support::GameHarness;

namespace {

int Played(const char* name) { return Audio::timesPlayed(name); }

float Peak(const std::vector<float>& v) {
    float p = 0;
    for (float s : v) p = std::max(p, std::fabs(s));
    return p;
}

// One autoplayed race from the menu back to the menu, with the dummy device's output kept.
void PlayOneRace(GameHarness& game, int sfxindex) {
    game.Boot([&] {
        engine::PlayerPrefs::SetInt("sfxindex", sfxindex);
        auto* pilot = game.scene().CreateGameObject("Autopilot")->AddComponent<Autopilot>();
        pilot->races = 1;
        Audio::KeepDummyOutput(true);
    });
    ASSERT_TRUE(game.RunUntil([] { return engine::AppSettings::quitRequested; }, Autopilot::kRaceTimeLimit + 30));
}

TEST(GameSoundsTest, ARaceLoopSoundsAtItsEvents) {
    GameHarness game;
    PlayOneRace(game, 0);
    ASSERT_TRUE(Audio::usingDummyDevice());
    EXPECT_EQ(Played("beep"), 3);  // "3", "2", "1"
    EXPECT_EQ(Played("go"), 1);
    EXPECT_GT(Played("step") + Played("step2"), 20);  // a course run on foot
    EXPECT_EQ(Played("finish"), 1);
    EXPECT_EQ(Played("win") + Played("lose"), 1);
    EXPECT_GE(Played("coin"), 1);  // the rank's coins paid
    EXPECT_GE(Played("menu_music"), 1);
    EXPECT_GT(Peak(Audio::dummyOutput()), 0.05f);
    EXPECT_LE(Peak(Audio::dummyOutput()), 1.0f);
    // The dummy device mixed the whole run, frame by frame.
    EXPECT_NEAR(static_cast<double>(Audio::dummyOutput().size()), game.app().secondsRun() * Audio::kSampleRate, 2.0);
}

TEST(GameSoundsTest, SfxIndexOtherThanZeroMutesEverything) {
    GameHarness game;
    PlayOneRace(game, 1);
    for (const char* name : GameSounds::kNames) EXPECT_EQ(Played(name), 0) << name;
    EXPECT_FALSE(Audio::dummyOutput().empty());
    EXPECT_EQ(Peak(Audio::dummyOutput()), 0.0f);
}

TEST(GameSoundsTest, TheFirstBeepComesOutSampleForSampleAndTheMusicStopsForTheRace) {
    GameHarness game;
    game.BootToInitialized();
    auto* ui = TLX_UiManager::Instance.get();
    ASSERT_NE(ui, nullptr);
    game.Seconds(0.5f);
    EXPECT_EQ(Played("menu_music"), 1);
    EXPECT_EQ(engine::Audio::playingVoices(), 1);
    ui->ShowPanel(UiPanelType::GamePlay);  // the race screen: its countdown starts at once
    Audio::KeepDummyOutput(true);
    ASSERT_TRUE(game.RunUntil([] { return Played("beep") == 1; }, 2.0f));
    game.Seconds(0.5f);
    const engine::Sound* beep = Audio::Find("beep");
    ASSERT_NE(beep, nullptr);
    const auto& out = Audio::dummyOutput();
    const auto first = std::find_if(out.begin(), out.end(), [](float s) { return s != 0.0f; });
    ASSERT_NE(first, out.end());
    // The beep's first sample is 0 (its envelope starts there); the first sound is its second.
    ASSERT_GT(first, out.begin());
    const auto at = static_cast<std::size_t>(first - out.begin()) - 1;
    ASSERT_GE(out.size(), at + beep->samples().size() + 10);
    // Only the beep sounds (the music stopped with the menu): full volume, its own length.
    std::size_t same = 0;
    while (same < beep->samples().size() && std::fabs(out[at + same] - beep->samples()[same]) < 1e-6f) ++same;
    EXPECT_EQ(same, beep->samples().size());
    const float after = Peak(std::vector<float>(out.begin() + static_cast<long>(at + beep->samples().size()), out.begin() + static_cast<long>(at + beep->samples().size() + 10)));
    EXPECT_EQ(after, 0.0f);
}

TEST(GameSoundsTest, TheMenusSoundButtonSwitchesAndSavesTheSetting) {
    GameHarness game;
    game.BootToInitialized();
    game.Seconds(0.5f);
    engine::GameObject* go = game.scene().Find("SoundButton");
    ASSERT_NE(go, nullptr);
    auto* label = go->GetComponentInChildren<engine::Text>(true);
    EXPECT_EQ(label->text, "SOUND ON");
    EXPECT_EQ(Audio::playingVoices(), 1);  // the menu's music
    game.Tap(*go->GetComponent<engine::RectTransform>());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("sfxindex", 0), 1);
    EXPECT_EQ(Audio::playingVoices(), 0);
    game.Frames(1);
    EXPECT_EQ(label->text, "SOUND OFF");
    EXPECT_FALSE(GameSounds::Play("coin"));
    game.Tap(*go->GetComponent<engine::RectTransform>());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("sfxindex", 1), 0);
    game.Frames(1);
    EXPECT_EQ(label->text, "SOUND ON");
    EXPECT_EQ(Audio::playingVoices(), 1);  // the music again
    // The choice outlives the run.
    game.Tap(*go->GetComponent<engine::RectTransform>());
    game.Shutdown();
    GameHarness::Options o;
    o.dataDir = game.dataDir();
    GameHarness again(o);
    again.BootToInitialized();
    again.Seconds(0.5f);
    EXPECT_FALSE(GameSounds::SoundOn());
    EXPECT_EQ(Audio::playingVoices(), 0);
}

TEST(GameSoundsTest, APushIsAHitALooseFallIsAFallAndEachCostsAHeart) {
    GameHarness game;
    game.BootToInitialized();
    GamePlayManager::Instance->StartSearching(false);
    ASSERT_TRUE(game.RunUntil([] { return GamePlayManager::Instance->isGameStarted; }, 15.0f));
    EXPECT_EQ(Played("heart"), 0);  // the count topped up at start is no heart lost
    PlayerController* player = PlayerController::Instance.get();
    player->Fail({0, 1, 8});
    game.Frames(1);
    EXPECT_EQ(Played("hit"), 1);
    EXPECT_EQ(Played("fall"), 0);
    EXPECT_EQ(Played("heart"), 1);
    ASSERT_TRUE(game.RunUntil([&] { return player->IsActive; }, 5.0f));
    player->Fail(engine::Vector3::down() * 0.01f);  // the road gave way
    game.Frames(1);
    EXPECT_EQ(Played("fall"), 1);
    EXPECT_EQ(Played("hit"), 1);
    EXPECT_EQ(Played("heart"), 2);
}

}  // namespace
