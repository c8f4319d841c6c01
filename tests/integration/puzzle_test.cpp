// The pin-pull puzzle played end to end in the real game, headless: taps go through the pointer.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/wait.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Vibration.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/progression/GameManager.h"
#include "game/puzzle/GameManager_lp.h"
#include "game/puzzle/PuzzleActors.h"
#include "game/puzzle/PuzzlePilot.h"
#include "game/puzzle/PuzzleScene.h"
#include "game/puzzle/PuzzleSounds.h"
#include "support/Command.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

using testing_support::GameHarness;
using testing_support::TempDir;
using State = Puzzle::PuzzlePilot::State;
using Puzzle::Json;

namespace {

// Side-view fixtures: a floor, and the hero and target kept apart by a gate, plus the piece a
// test is about.
Json Fixture(std::vector<Json> extra, std::vector<std::string> pins) {
    // The floor is centred on y 0 and is 1 high, so its top lies at 0.5, which is why actors
    // standing on it are placed at y 0.5. The walls leave the space from x -3.6 to 3.6. The pins
    // are recorded as the winning order even in levels that a test expects to lose.
    Json j = {{"name", "fixture"}, {"view", {{"centerY", 4}, {"height", 16}}}};
    j["objects"] = Json::array({{{"kind", "platform"}, {"x", 0}, {"y", 0}, {"w", 8}, {"h", 1}},
                                {{"kind", "platform"}, {"x", -3.8}, {"y", 4}, {"w", 0.4}, {"h", 8}},
                                {{"kind", "platform"}, {"x", 3.8}, {"y", 4}, {"w", 0.4}, {"h", 8}}});
    for (auto& e : extra) j["objects"].push_back(e);
    j["winningOrder"] = pins;
    return j;
}
Json Obj(const char* kind, float x, float y, Json more = Json::object()) {
    Json j = {{"kind", kind}, {"x", x}, {"y", y}};
    // The extra fields are merged last, so one of them would replace kind, x or y if it had the
    // same key.
    for (auto it = more.begin(); it != more.end(); ++it) j[it.key()] = it.value();
    return j;
}
Json Gate(const char* id, float x, float top = 4.0f) {
    // A pin is placed by its centre, so this one reaches from the floor's top at 0.5 up to `top`.
    // With the default 4 the centre is at 2.25 and the length is 3.5; with 3 they are 1.75 and
    // 2.5.
    return {{"kind", "pin"}, {"id", id}, {"x", x}, {"y", (0.5f + top) / 2}, {"length", top - 0.5f}, {"handle", "up"}};
}

// Drives one game through the puzzle. Call Boot first, then UseLevels if the test brings its own
// levels, then Open, and only then Play or TapPin. The two pointers are null until Boot and don't
// own what they point to. An ASSERT inside a helper leaves only that helper, so the test itself
// goes on after the failure is recorded.
struct PuzzleGame {
    GameHarness game;
    GameManager_lp* manager = nullptr;
    GameManager* gm = nullptr;

    explicit PuzzleGame(GameHarness::Options o = {}) : game(o) {}
    void Boot() {
        game.BootToInitialized();
        game.Seconds(0.5f);
        manager = Puzzle::FindManager(game.scene());
        gm = GameManager::Instance.get();
        ASSERT_NE(manager, nullptr);
    }
    void UseLevels(const std::vector<Json>& levels) {
        // The list is built on the side and handed over only once every level has loaded, so a
        // failed load leaves the manager with its former list.
        auto list = std::make_shared<std::vector<Puzzle::PuzzleLevel>>();
        for (const Json& j : levels) {
            auto level = Puzzle::LoadLevelJson(j, "fixture.json");
            ASSERT_TRUE(level.has_value());
            list->push_back(std::move(*level));
        }
        manager->LevelList = list;
    }
    // Opens the puzzle on the saved "level" `index`.
    void Open(int index) {
        // The saved number decides which level opens, so it must be written before OpenPuzzle. It
        // may lie past the end of the list, in which case a level is drawn at random.
        engine::PlayerPrefs::SetInt("level", index);
        ASSERT_TRUE(Puzzle::OpenPuzzle());
        game.Frames(1);
        ASSERT_TRUE(manager->CurrentLevel);
    }
    State Play(const std::vector<std::string>& order) {
        Puzzle::PuzzlePilot pilot(*manager, order);
        // The pilot steps once before each frame until the result is in. The limit is 60 * 70 =
        // 4200 frames, or 70 seconds of play; a level that never ends comes back as Playing and
        // fails the caller's comparison. An empty order pulls nothing and simply waits for the
        // result.
        for (int i = 0; i < 60 * 70 && pilot.Step() == State::Playing; ++i) game.Frames(1);
        EXPECT_EQ(pilot.problem(), "");
        return pilot.state();
    }
    // Taps a pin's handle through the pointer.
    void TapPin(const std::string& id) {
        engine::Vector2 at;
        ASSERT_TRUE(Puzzle::PuzzlePilot::HandleOnScreen(*manager, id, at)) << id;
        // Press and release fall in separate frames, so the game sees the pointer go down and then
        // up. The position is looked up anew for each tap.
        game.PressPointer(at.x, at.y);
        game.Frames(1);
        game.ReleasePointer(at.x, at.y);
        game.Frames(1);
    }
    engine::GameObject* Find(const char* name) const {
        engine::GameObject* level = manager->CurrentLevel.get();
        if (!level) return nullptr;
        for (int i = 0; i < level->transform().childCount(); ++i) {
            engine::GameObject* go = level->transform().GetChild(i)->gameObject();
            // An object queued for destruction counts as gone, so a test can check for a null
            // result without waiting for the actual removal. Only direct children of the level are
            // searched.
            if (go->name == name && !go->destroyQueued()) return go;
        }
        return nullptr;
    }
    bool Closed() const { return !manager->CurrentLevel && !manager->city2->activeSelf(); }
};

}  // namespace

TEST(Puzzle, AWinPaysAHundredAndTheGameComesBackAfterOneAndAHalfSeconds) {
    PuzzleGame p;
    p.Boot();
    // Fetched while the canvas is still active: opening the puzzle hides it, and Find doesn't
    // return inactive objects.
    engine::GameObject* screens = p.game.scene().Find("ScreensCanvas");
    ASSERT_NE(screens, nullptr);
    const int coins = p.gm->GoldCount();
    p.Open(0);
    // The puzzle's root is moved away from the origin while it is open, and closing must put it
    // back, as checked further down.
    EXPECT_EQ(p.manager->city2->transform().position(), engine::Vector3(160, 0, 60));
    EXPECT_EQ(p.manager->LevelText->text, "LEVEL 1");
    EXPECT_FALSE(screens->activeSelf());
    EXPECT_TRUE(p.manager->hud->activeSelf());
    ASSERT_EQ(p.Play({"gate"}), State::Won);
    EXPECT_EQ(p.gm->GoldCount(), coins + 100);
    EXPECT_TRUE(p.manager->LvlCompletedMenu->activeSelf());
    // The two waits enclose the delay of 1.5 seconds: at 1.4 the menu must still be up, and at 1.6
    // the puzzle must be closed.
    p.game.Seconds(1.4f);
    EXPECT_FALSE(p.Closed());
    p.game.Seconds(0.2f);
    EXPECT_TRUE(p.Closed());
    EXPECT_EQ(p.manager->city2->transform().position(), engine::Vector3(0, 0, 0));
    EXPECT_TRUE(screens->activeSelf());
    EXPECT_FALSE(p.manager->hud->activeSelf());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("level"), 1);
    // The payment must be in the stored preferences too, not just in the running manager.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("GoldCount"), coins + 100);
    EXPECT_EQ(p.game.scene().Find("Hero"), nullptr);
    // The next opening plays the next level.
    p.Open(1);
    EXPECT_EQ(p.manager->currentIndex(), 1);
    EXPECT_EQ(p.manager->LevelText->text, "LEVEL 2");
}

TEST(Puzzle, TheMenuButtonOpensThePuzzleAndIsHiddenWithoutLevels) {
    {
        PuzzleGame p;
        p.Boot();
        engine::GameObject* button = p.game.scene().Find("PuzzleButton");
        ASSERT_NE(button, nullptr);
        p.game.Tap(*button->GetComponent<engine::RectTransform>());
        p.game.Frames(1);
        EXPECT_TRUE(p.manager->city2->activeSelf());
        EXPECT_TRUE(p.manager->CurrentLevel);
        // A null result here means hidden, not destroyed, because Find passes over inactive
        // objects.
        EXPECT_FALSE(p.game.scene().Find("ScreensCanvas"));
        // Home leaves without a result or a payment.
        const int coins = p.gm->GoldCount();
        p.manager->Leave();
        // Leaving takes effect within one frame, without the delay that follows a win or a loss,
        // and the saved level stays where it was.
        p.game.Frames(1);
        EXPECT_TRUE(p.Closed());
        EXPECT_EQ(p.gm->GoldCount(), coins);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("level"), 0);
    }
    // This asset directory yields no levels, so the button stays inactive and OpenPuzzle refuses
    // with false.
    PuzzleGame empty({.assetDir = std::string(DD_TEST_FIXTURES) + "/assets"});
    empty.Boot();
    EXPECT_EQ(empty.game.scene().Find("PuzzleButton"), nullptr);  // inactive objects are not found
    EXPECT_FALSE(Puzzle::OpenPuzzle());
}

TEST(Puzzle, ALossPaysTwentyFiveAndKeepsTheLevel) {
    PuzzleGame p;
    p.Boot();
    // The arrow flies right at height 1.3, and the shield, which covers 0.5 to 3, stands between
    // it and the hero. Pulling the shield first clears the line of fire, so this order loses.
    p.UseLevels({Fixture({Obj("arrow", -3, 1.3f, {{"facing", "right"}}), Gate("shield", -2.3f, 3), Obj("hero", -1, 0.5f),
                          Gate("gate", 0.5f), Obj("target", 2, 0.5f)},
                         {"shield", "gate"})});
    const int coins = p.gm->GoldCount();
    p.Open(0);
    ASSERT_EQ(p.Play({"shield", "gate"}), State::Lost);  // the arrow kills the hero
    EXPECT_EQ(p.gm->GoldCount(), coins + 25);
    EXPECT_TRUE(p.manager->LvlFailedMenu->activeSelf());
    // Taps count no more once the level is lost.
    p.TapPin("gate");
    // A pin carries a PinPull once it has been pulled. The gate is still standing because the loss
    // came before its turn, and the late tap must not have added the component.
    EXPECT_EQ(p.Find("Pin gate")->GetComponent<PinPull>(), nullptr);
    p.game.Seconds(1.6f);
    EXPECT_TRUE(p.Closed());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("level"), 0);
}

TEST(Puzzle, HazardsMeetAsTheirTagsSay) {
    struct Case {
        const char* what;
        Json level;
        std::vector<std::string> order;
        State result;
        std::function<void(PuzzleGame&)> before;  // after opening, before the first tap
        std::function<void(PuzzleGame&)> check;   // once the result is in
    };
    // The last field but two is the order actually played, which can differ from the one stored in
    // the level. The dead animal's row plays an empty order because its `before` step has already
    // pulled the gate.
    const std::vector<Case> cases = {
        {"a bomb dropped on fire blows up with it",
         Fixture({Obj("hero", -2.5f, 0.5f), Gate("gate", 0), Obj("target", 2.5f, 0.5f),
                  Obj("platform", 2.2f, 4.8f, {{"w", 2.4}, {"h", 0.4}}), Obj("fire", 2.2f, 5.3f),
                  {{"kind", "pin"}, {"id", "bomb"}, {"x", 2.2}, {"y", 7.5}, {"length", 2.6}}, Obj("bomb", 2.2f, 8.1f)},
                 {"bomb", "gate"}),
         {"bomb", "gate"}, State::Won, nullptr,
         [](PuzzleGame& g) {
             // The bomb falls from its pin at y 7.5 onto the fire, which sits on a ledge whose top
             // is at 5.0, above the target. Both must be gone while the target survives, or the
             // level couldn't be won.
             EXPECT_EQ(g.Find("Fire"), nullptr);
             EXPECT_EQ(g.Find("Bomb"), nullptr);
         }},
        {"an animal behind a pin waits, then runs at the hero",
         Fixture({Obj("hero", -2.5f, 0.5f), Gate("gate", -1), Obj("animal", 1, 0.5f, {{"facing", "left"}}),
                  Obj("target", 3, 0.5f)},
                 {"gate"}),
         {"gate"}, State::Lost,
         [](PuzzleGame& g) {
             // The gate at x -1 stands between the animal at 1 and the hero at -2.5. Two seconds
             // without any movement show that the animal waits for the way to open.
             const float x = g.Find("Animal")->transform().position().x;
             g.game.Seconds(2.0f);
             EXPECT_FLOAT_EQ(g.Find("Animal")->transform().position().x, x);
             EXPECT_FALSE(g.manager->playerController->failed);
         },
         [](PuzzleGame& g) {
             EXPECT_TRUE(g.Find("Animal")->GetComponent<AnimalEnemyController>()->attacking());
             // The Dying flag tells a killed hero from one who merely lost; the row with the dead
             // animal expects it to be false.
             EXPECT_TRUE(g.manager->playerController->animator->GetBool(Puzzle::Anim::Dying));
         }},
        {"a cannon ball kills the hero",
         Fixture({Obj("cannon", -2.9f, 1.2f, {{"facing", "right"}}), Gate("muzzle", -2.0f, 3), Obj("hero", -0.8f, 0.5f),
                  Gate("gate", 0.5f), Obj("target", 2, 0.5f)},
                 {"muzzle", "gate"}),
         {"muzzle", "gate"}, State::Lost, nullptr,
         [](PuzzleGame& g) {
             EXPECT_FALSE(g.Find("Cannon")->GetComponent<CannonController>()->Allow);  // one shot
             EXPECT_TRUE(g.manager->playerController->animator->GetBool(Puzzle::Anim::Dying));
         }},
        {"a dead animal does not kill, but touching it loses",
         Fixture({Obj("hero", -1, 0.5f), Gate("gate", 0), Obj("animal", 1.05f, 0.5f, {{"facing", "right"}}),
                  Obj("target", 3, 0.5f)},
                 {"gate"}),
         {}, State::Lost,
         [](PuzzleGame& g) {
             // Dead as the gate goes, so it is still there (shrinking a second later) when the hero comes.
             g.TapPin("gate");
             g.Find("Animal")->GetComponent<AnimalEnemyController>()->Death = true;
         },
         [](PuzzleGame& g) { EXPECT_FALSE(g.manager->playerController->animator->GetBool(Puzzle::Anim::Dying)); }},
        {"a rock dropped on the target kills it",
         Fixture({Obj("hero", -2.5f, 0.5f), Gate("gate", 0), Obj("target", 2.5f, 0.5f),
                  {{"kind", "pin"}, {"id", "rock"}, {"x", 2.5}, {"y", 5}, {"length", 2.4}}, Obj("rock", 2.5f, 5.6f)},
                 {"rock", "gate"}),
         {"rock", "gate"}, State::Lost, nullptr,
         [](PuzzleGame& g) { EXPECT_TRUE(g.Find("Target")->GetComponent<TargetController>()->dead); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case boots its own game, so nothing carries over from the row before. The `before`
        // step has to sit between Open, which creates the level's objects, and Play, which starts
        // pulling pins.
        PuzzleGame p;
        p.Boot();
        p.UseLevels({c.level});
        p.Open(0);
        if (c.before) c.before(p);
        EXPECT_EQ(p.Play(c.order), c.result);
        if (c.check) c.check(p);
    }
}

TEST(Puzzle, TapsPullOnlyPinsAndTheHeroWalksOnlyWhenNoPinIsLeft) {
    PuzzleGame p;
    p.Boot();
    // The target looks away, so only the hero's own walk moves it; a bomb on a pin far off keeps
    // a pin in the world after the gate is gone.
    p.UseLevels({Fixture({Obj("hero", -2.5f, 0.5f, {{"facing", "left"}}), Gate("gate", 0), Obj("rock", 0.7f, 0.95f),
                          Obj("target", 2.5f, 0.5f, {{"facing", "right"}}),
                          Obj("platform", 2.2f, 6.0f, {{"w", 2.4}, {"h", 0.4}}),
                          {{"kind", "pin"}, {"id", "far"}, {"x", 2.2}, {"y", 8.5}, {"length", 2.6}}, Obj("bomb", 2.2f, 9.1f)},
                         {"gate", "far"})});
    p.Open(0);
    // A tap on the empty sky pulls nothing.
    p.game.PressPointer(100, 700);
    p.game.Frames(1);
    p.game.ReleasePointer(100, 700);
    p.game.Frames(1);
    // No PinPull anywhere in the scene means that the tap started no pull.
    EXPECT_TRUE(p.game.scene().FindObjectsOfType<PinPull>().empty());
    p.TapPin("gate");
    p.game.Seconds(2.0f);
    PlayerController_New* hero = p.manager->playerController.get();
    // The gate is long gone after two seconds, but the far pin still stands, so the hero must not
    // have moved at all from -2.5.
    EXPECT_FALSE(hero->PingPongMovement);
    EXPECT_FLOAT_EQ(hero->transform().localPosition().x, -2.5f);
    p.TapPin("far");
    p.game.Seconds(0.4f);
    EXPECT_FALSE(hero->PingPongMovement);  // the pin is still on its way out
    p.game.Seconds(0.4f);
    // A pin counts until it has left completely: 0.4 seconds after the tap it still holds the hero
    // back, and at 0.8 he walks.
    EXPECT_TRUE(hero->PingPongMovement);
    p.game.Seconds(0.3f);
    // He faces left, so walking lowers his x. The margin of 0.1 keeps a tiny shift from passing as
    // a walk.
    EXPECT_LT(hero->transform().localPosition().x, -2.6f);
}

TEST(Puzzle, AfterTheListLevelsAreRandomAndARestartReplaysTheLastOne) {
    PuzzleGame p;
    p.Boot();
    const int count = static_cast<int>(p.manager->LevelList->size());
    // The valid indices end at count - 1, so this is the first number past the list and makes the
    // manager draw a level.
    p.Open(count);
    const int drawn = p.manager->currentIndex();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Lastlevel"), drawn);
    // The label follows the saved number and not the drawn level: with 12 levels in the list it
    // reads LEVEL 13, whichever one is played.
    EXPECT_EQ(p.manager->LevelText->text, "LEVEL " + std::to_string(count + 1));
    ASSERT_EQ(p.Play((*p.manager->LevelList)[static_cast<std::size_t>(drawn)].winningOrder), State::Won);
    // Restarting after a win gives up the step to the next number. The saved level stays at count,
    // and the next opening takes the index kept under "Lastlevel" instead of drawing again.
    p.manager->restartLevel();
    p.game.Frames(1);
    EXPECT_TRUE(p.Closed());
    ASSERT_TRUE(Puzzle::OpenPuzzle());
    p.game.Frames(1);
    EXPECT_EQ(p.manager->currentIndex(), drawn);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("level"), count);
    // A reward ends the level at once and moves on.
    p.manager->isRewarded = true;
    p.game.Frames(1);
    EXPECT_TRUE(p.Closed());
    // The reward moves the saved number on as a win does, although the level was not played to its
    // end.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("level"), count + 1);
}

TEST(Puzzle, TheResultSoundPlaysOncePerManagerAndHonoursTheSettings) {
    struct Case {
        int sfx, vib;
        int sounds, buzzes;
    };
    // For both settings 0 means on. The buzz also depends on the sound setting: with sfxindex 1
    // there is none, even though vib is 0.
    for (const Case c : {Case{0, 0, 1, 1}, Case{0, 1, 1, 0}, Case{1, 0, 0, 0}}) {
        SCOPED_TRACE("sfxindex " + std::to_string(c.sfx) + ", vib " + std::to_string(c.vib));
        PuzzleGame p;
        p.Boot();
        engine::PlayerPrefs::SetInt("sfxindex", c.sfx);
        engine::PlayerPrefs::SetInt("vib", c.vib);
        p.UseLevels({Fixture({Obj("hero", -2.5f, 0.5f), Gate("gate", -1), Obj("animal", 1, 0.5f, {{"facing", "left"}}),
                              Obj("target", 3, 0.5f)},
                             {"gate"})});
        // The level is lost twice in the same game, yet the counts stay at one at most, because
        // the manager plays its result sound only the first time. The counts start again from zero
        // for the next row's game.
        for (int round = 0; round < 2; ++round) {
            p.Open(0);
            ASSERT_EQ(p.Play({"gate"}), State::Lost);
            // This outlasts the delay of 1.5 seconds, so the puzzle has closed before the next
            // round opens it.
            p.game.Seconds(1.6f);
        }
        EXPECT_EQ(Puzzle::PuzzleSounds::loseCount(), c.sounds);
        EXPECT_EQ(engine::Vibration::requestCount(), c.buzzes);
    }
}

namespace {
using testing_support::CommandRun;
// Error output is dropped, so messages written there can't mix with the lines that the tests count
// and match.
CommandRun Command(const std::string& cmd) { return testing_support::RunCommand(cmd + " 2>/dev/null"); }
}  // namespace

TEST(PuzzleAutopilot, TwelveLevelsAreWonWithTheirRecordedOrders) {
    TempDir data;
    // The fixed seed makes the run repeatable, and the empty data directory makes it start from
    // the first level with no earlier save.
    const CommandRun run = Command(std::string(DD_BINARY_DIR) + "/dashderby --headless --puzzle 12 --seed 1 --data-dir " + data.path());
    ASSERT_EQ(run.exitCode, 0);
    // One line for each of the 12 levels and one for the summary.
    ASSERT_EQ(run.lines.size(), 13u);
    const std::regex line(R"(\{"level":(\d+),"template":(\d+),"file":"[^"]+\.json","result":"won","coins_before":(\d+),"coins_after":(\d+)\})");
    for (int i = 0; i < 12; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(run.lines[static_cast<std::size_t>(i)], m, line)) << run.lines[static_cast<std::size_t>(i)];
        // The level number counts from 1 and the template from 0, so the first line holds 1 and 0.
        // Twelve levels just use up the list in order, before any random draw.
        EXPECT_EQ(std::stoi(m[1]), i + 1);
        EXPECT_EQ(std::stoi(m[2]), i);
        EXPECT_EQ(std::stoi(m[4]) - std::stoi(m[3]), 100);
    }
    const std::regex summary(R"(\{"levels":12,"won":12,"lost":0,"coins_before":(\d+),"coins_after":(\d+)\})");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run.lines.back(), m, summary)) << run.lines.back();
    // Twelve wins at 100 each make 1200, so nothing else may have paid or charged coins between
    // the levels.
    EXPECT_EQ(std::stoi(m[2]) - std::stoi(m[1]), 1200);
}

TEST(PuzzleCheck, EveryLevelWinsAndLosesAsRecordedAndAWrongRecordFails) {
    const CommandRun good = Command(std::string(DD_BINARY_DIR) + "/dd_puzzle_check");
    ASSERT_EQ(good.exitCode, 0);
    ASSERT_FALSE(good.lines.empty());
    EXPECT_EQ(good.lines.back(), "12 levels checked, 0 failed");

    // A level whose recorded winning order lets the arrow through.
    TempDir assets;
    std::filesystem::create_directories(assets.path() + "/puzzles");
    Json bad = Fixture({Obj("arrow", -3, 1.3f, {{"facing", "right"}}), Gate("shield", -2.3f, 3), Obj("hero", -1, 0.5f),
                        Gate("gate", 0.5f), Obj("target", 2, 0.5f)},
                       {"shield", "gate"});
    bad["losingOrder"] = {"gate", "shield"};
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the checker starts.
    std::ofstream(assets.path() + "/puzzles/bad.json") << bad.dump();
    const CommandRun run = Command(std::string(DD_BINARY_DIR) + "/dd_puzzle_check --assets " + assets.path());
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_GE(run.lines.size(), 2u);
    // The time a level took isn't known beforehand, so the expected text borrows everything after
    // " in " from the actual line; the 4 skips those four characters. What is really compared is
    // the file name, the order and the result.
    EXPECT_EQ(run.lines[0], "bad.json: winning order [shield, gate] lost in " + run.lines[0].substr(run.lines[0].find(" in ") + 4));
    EXPECT_EQ(run.lines.back(), "1 levels checked, 1 failed");
}

