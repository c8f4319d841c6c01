// Hammers and cannons in the real game: a strike shakes the camera only for a player on that
// stage, a hammer or a ball that reaches a standing racer fails it, and hazards with missing or
// mismatched scene data load with a warning and run without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "game/course/LevelManager.h"
#include "game/course/StageComponents.h"
#include "game/course/TemplateLoader.h"
#include "game/course/qo_stage.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/QORobortControl.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/Shake.h"
#include "game/traversal/TLX_CannonScript.h"
#include "game/traversal/TLX_HammerEffectScript.h"
#include "integration/GameHarness.h"

using engine::Vector3;
using nlohmann::json;
using testing_support::GameHarness;

namespace {

// A course of the hammer row and the cannon crossfire between the start and the finish.
struct HazardRace : ::testing::Test {
    // Fixes the layout that the tests index by: ids 5 and 6 between start and finish make four
    // stages, with the hammers at 1 and the cannons at 2. There are no opponents, so the player is
    // the only racer. A fatal failure here makes gtest skip the test body, so the tests need not
    // check the layout again.
    void SetUp() override {
        game.BootToInitialized([] { GamePlayManager::OpponentCount = 0; });
        auto level = std::make_shared<Level>();
        level->levelId = 905;
        level->obstacleIds = {5, 6};
        GamePlayManager::Instance->InitializeLevel(0, level);
        game.Frames(1);
        ASSERT_EQ(LevelManager::Instance->_stages.size(), 4u);
        ASSERT_EQ(Stage(1)->stageId, 5);
        ASSERT_EQ(Stage(2)->stageId, 6);
    }
    qo_stage* Stage(int i) { return LevelManager::Instance->_stages[static_cast<std::size_t>(i)].get(); }
    PlayerController& Player() { return *PlayerController::Instance; }
    // Searches depth first, the node itself before its children, and returns the first match or
    // null. Names may repeat within a stage: "Crack" gives the first one in child order.
    static engine::GameObject* Find(engine::Transform& t, const std::string& name) {
        if (t.gameObject()->name == name) return t.gameObject();
        for (engine::Transform* c : t.children())
            if (engine::GameObject* found = Find(*c, name)) return found;
        return nullptr;
    }
    engine::GameObject* Find(qo_stage* stage, const std::string& name) { return Find(stage->transform(), name); }
    GameHarness game;
};

TEST_F(HazardRace, AStrikeShakesTheCameraOnlyWhenThePlayerIsOnTheHammersStage) {
    engine::Camera* camera = GamePlayManager::Instance->gameCamera.get();
    ASSERT_NE(camera, nullptr);
    auto* hammers = Stage(1)->gameObject()->GetComponentInChildren<ToolScripts::TLX_HammerEffectScript>();
    ASSERT_NE(hammers, nullptr);
    ASSERT_EQ(hammers->_stageScript.get(), Stage(1));
    struct Case {
        int playerStage;
        bool shakes;
    };
    // The start and the cannon stage come first as quiet cases, and the hammers' own stage last,
    // so no shake from the loud case can run on into a quiet one.
    for (const Case& c : {Case{0, false}, Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE("player on stage " + std::to_string(c.playerStage));
        Player().SetCurrentStage(c.playerStage);
        game.Frames(1);
        int strikes = 0, shaking = 0;
        float intensity = 0;
        const auto before = hammers->_waveSpritesAnimSteps;
        // A cycle and a little more: every hammer strikes at least once.
        const int frames = static_cast<int>(std::ceil(Stage(1)->GetAnimCycleSeconds() * 60.0f)) + 20;
        for (int f = 0; f < frames; ++f) {
            // The step is read before and after each frame. It grows between strikes, so a drop
            // means that the first hammer has struck and its wave began again.
            const float wave = hammers->_waveSpritesAnimSteps[0];
            game.Frames(1);
            if (hammers->_waveSpritesAnimSteps[0] < wave) ++strikes;
            // Looked up anew each frame and checked for null, so a camera without the component
            // simply counts as still.
            auto* shake = camera->GetComponent<ToolScripts::Shake>();
            if (shake && shake->IsActive()) {
                ++shaking;
                // Keeps the value of the last shaking frame, and stays 0 if there was none.
                intensity = shake->_intensity;
            }
        }
        // Shows that the hammers were at work, so a still camera in the quiet cases is not just
        // the result of nothing striking.
        EXPECT_GE(strikes, 1);
        if (c.shakes) {
            EXPECT_FLOAT_EQ(intensity, 0.2f);
            // Three hammers strike once or twice each; a shake lasts 0.1 s, about six frames.
            EXPECT_GE(shaking, 6);
            // Three hammers, two strikes each and 8 frames a shake give 48; the 8 leaves two
            // frames to spare over the expected six.
            EXPECT_LE(shaking, 3 * 2 * 8);
        } else {
            EXPECT_EQ(shaking, 0);
        }
    }
}

TEST_F(HazardRace, ARacerStandingWhereAHammerOrABallComesFails) {
    // Searching comes first to put the field together; StartGame then begins the race at once,
    // without the wait for the search to end.
    GamePlayManager::Instance->StartSearching(false);
    GamePlayManager::Instance->StartGame();
    game.Frames(2);
    struct Case {
        const char* what;
        int stage;
        const char* spot;  // an object of the stage whose place the racer takes
        Vector3 offset;
        bool fails;
    };
    const Case cases[] = {
        {"under a hammer's head", 1, "Hammer1", {0, 0, 0}, true},  // the holder's impact line
        {"on a ball's line", 2, "Cannon1", {0.6f, 0, 0}, true},
        {"on a decision point", 1, "DecisionPoint1M", {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The stage is set and a frame is run before the racer is moved by hand, so the position
        // set below is the one it stands at when the wait begins.
        Player().SetCurrentStage(c.stage);
        game.Frames(1);
        engine::GameObject* spot = Find(Stage(c.stage), c.spot);
        ASSERT_NE(spot, nullptr);
        // The offset is in the object's own space, so 0.6 along x follows the way the cannon is
        // turned instead of a world axis.
        Vector3 at = spot->transform().TransformPoint(c.offset);
        if (std::string(c.spot) == "Hammer1")  // the crack marks where the head lands
            at = Find(Stage(c.stage), "Crack")->transform().position();
        // The named object may be above the road, so only its ground position is used and the
        // height comes from the stage.
        at.y = Stage(c.stage)->transform().position().y;
        Player().transform().SetPosition(at);
        qo_stage* failedOn = nullptr;
        const int token = Player().onStageFailed.Add([&](qo_stage* s) { failedOn = s; });
        // A hit ends the wait early. The decision point has to last the whole 3 seconds without a
        // failure.
        const bool failed = game.RunUntil([&] { return !Player().IsActive; }, 3.0f);
        // The handler writes to a local of this pass, so it must be gone before the pass ends.
        Player().onStageFailed.Remove(token);
        EXPECT_EQ(failed, c.fails);
        if (c.fails) {
            // The failure must name the stage the racer stood on, not merely happen.
            EXPECT_EQ(failedOn, Stage(c.stage));
            game.Seconds(1.2f);  // respawned at the start of that stage
            EXPECT_TRUE(Player().IsActive);
            // Failures add up toward the revive offer, which would replace the respawn that a
            // later case waits for.
            Player().cntyou = 0;
        }
    }
}

// Bots that plan no mistakes go only inside the checked windows: none of them may fall on the
// hammers, the cannons or their bends.
TEST(HazardBots, BotsWithoutPlannedMistakesCrossEveryHazardStage) {
    // Each seed gets a harness of its own, built and torn down within the pass, because the seed
    // has to be in the options when the harness is constructed.
    for (std::uint64_t seed : {2u, 11u, 13u, 19u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        GameHarness::Options options;
        options.seed = seed;
        GameHarness game(options);
        game.BootToInitialized([] {
            GamePlayManager::OpponentCount = 2;
            // Both the lower limit and the default rate go to zero, so neither can bring planned
            // mistakes back.
            AI::QORobortControl::MinAiMistakeRate = 0;
            AI::QORobortControl::DefaultAiMistakeRate = 0;
        });
        auto level = std::make_shared<Level>();
        level->levelId = 906;
        level->obstacleIds = {5, 6, 24, 26};
        GamePlayManager::Instance->InitializeLevel(0, level);
        GamePlayManager::Instance->StartSearching(false);
        GamePlayManager::Instance->StartGame();
        std::vector<TLX_ActorControllerBase*> bots;
        int falls = 0;
        // The handlers go on before any frame of the race has been run by this test, so no fall
        // along the course is missed.
        for (const auto& r : GamePlayManager::Instance->_activeActors)
            if (r && !r->IsPlayer) {
                bots.push_back(r.get());
                r->onStageFailed.Add([&falls](qo_stage*) { ++falls; });
            }
        // Fatal because the wait below reads bots[0] and bots[1] directly.
        ASSERT_EQ(bots.size(), 2u);
        const bool done = game.RunUntil([&] { return bots[0]->IsLevelCompleted && bots[1]->IsLevelCompleted; }, 150);
        EXPECT_TRUE(done);
        // Checked apart from finishing, because a bot that fell and respawned could still reach
        // the end.
        EXPECT_EQ(falls, 0);
    }
}

// ---- Bad scene data ---------------------------------------------------------------------

json Mesh(const char* name, std::vector<json> components = {}) {
    // Without components the key is left out altogether, not written as an empty list.
    json n = {{"name", name}};
    if (!components.empty()) n["components"] = components;
    return n;
}

// Serves for wave sprites as well as cracks. The outer braces form the component list, the next
// pair the one component, and the innermost its key and value pairs.
json Sprite(const char* name) { return Mesh(name, {{{"type", "SpriteRenderer"}, {"picture", "crack"}}}); }

// The tag and the position belong to the node itself, so they are set beside the component list
// and not inside it. The body has gravity off, so it is not pulled down from its height of 1.3.
json Ball(const char* name) {
    json b = Mesh(name, {{{"type", "SphereCollider"}, {"radius", 0.3}},
                         {{"type", "Rigidbody"}, {"mass", 500}, {"useGravity", false}},
                         {{"type", "TLX_CannonReflect"}}});
    b["tag"] = "Obstacle";
    b["position"] = {-2, 1.3, 0};
    return b;
}

// A short straight whose obstacle carries an animation of `entries` barrels or hammers and the
// hazard component given. A warning about built scene data comes once per stage id, object and
// field, so cases that expect one use their own id.
json Template(int entries, const json& hazard, std::vector<json> parts, int id = 77) {
    // A default json value is null; starting from an array keeps the field a list even for zero
    // entries.
    json anims = json::array();
    // All entries turn the same Part, each starting 0.3 after the one before: three entries have
    // offsets 0, 0.3 and 0.6. Only their number matters to the hazard scripts under test.
    for (int i = 0; i < entries; ++i)
        anims.push_back({{"target", "Obstacle/Part"}, {"animationType", 1}, {"destValue", {0, 0, 90}}, {"timeOffset", 0.3 * i}});
    // The animation entries point at Obstacle/Part, so that node must be there whatever parts the
    // case brings. The list is a copy, so the caller's stays as it was.
    parts.push_back(Mesh("Part"));
    // The order of the components matters: the broken-curve case edits the first one and expects
    // the AnimationScript there.
    json obstacle = {{"name", "Obstacle"},
                     {"components", {{{"type", "AnimationScript"}, {"speedFactor", 0.5}, {"animations", anims}}, hazard}},
                     {"children", parts}};
    json path = {{"name", "Path"},
                 {"components", {{{"type", "SplineComputer"}, {"points", {{0, 0, 0}, {0, 0, 6}, {0, 0, 12}}}},
                                 {{"type", "RoadMesh"}}}}};
    // The obstacle must stay the second child, since the broken-curve case reaches it as
    // children[1].
    return {{"name", "Bad"},
            {"components", {{{"type", "qo_stage"}, {"stageId", id}, {"spline", "Path"}, {"obstacle", "Obstacle"}}}},
            {"children", {path, obstacle}}};
}

struct BadHazards : ::testing::Test {
    void SetUp() override {
        // No harness boots a game here, so the fixture itself clears static state, starts the
        // clock afresh, registers the component types that the loader needs and makes its own
        // scene the current one.
        engine::StaticResets::RunAll();
        engine::Time::Reset();
        engine::Log::SetStderr(false);
        // Keeps everything above plain log level, so both warnings and errors end up in lines.
        sink = engine::Log::AddSink([this](engine::LogLevel l, const std::string& m) {
            if (l != engine::LogLevel::Log) lines.push_back(m);
        });
        Course::RegisterStageComponents();
        engine::Scene::SetCurrent(&scene);
    }
    // The sink captures this fixture and the current scene is one of its members, so both links
    // are cut before the fixture is destroyed.
    void TearDown() override {
        engine::Scene::SetCurrent(nullptr);
        engine::Log::RemoveSink(sink);
        engine::Log::SetStderr(true);
    }
    // All pieces must occur in the same line, in any order; pieces spread over two lines do not
    // count. Errors match too, since the sink stores them alongside the warnings.
    bool Warned(const std::vector<std::string>& parts) const {
        for (const auto& l : lines) {
            bool all = true;
            for (const auto& p : parts) all = all && l.find(p) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
    engine::Scene scene;
    std::vector<std::string> lines;
    int sink = 0;
};

TEST_F(BadHazards, MissingOrMismatchedListsLoadWithAWarningAndDoNoHarm) {
    const json cannon = {{"type", "TLX_CannonScript"}, {"cannonAnimation", "Obstacle"}};
    const json hammer = {{"type", "TLX_HammerEffectScript"}};
    // Works on a copy and returns it, so calls can be nested to fill several fields while the base
    // cannon and hammer stay unchanged. For example, the path C1 becomes "Obstacle/C1" in the
    // list.
    auto with = [](json c, const char* field, std::vector<const char*> paths) {
        c[field] = json::array();
        for (const char* p : paths) c[field].push_back(std::string("Obstacle/") + p);
        return c;
    };
    struct Case {
        const char* what;
        json stage;
        std::vector<std::string> warning;  // every piece must be in one warning line
    };
    // The file names in the expected warnings follow the position in this list: the fourth case is
    // loaded as bad-3.json. A case put in the middle shifts those after it, and their names must
    // change with them. The cases with ids 78 and 79 expect a warning about the built scene, which
    // names stage, object and field instead of a file.
    const std::vector<Case> cases = {
        {"a cannon without balls", Template(2, with(cannon, "crackSprites", {"C1"}), {Sprite("C1")}),
         {"bad-0.json", "Obstacle TLX_CannonScript.balls", "no balls"}},
        {"a cannon with more cracks than balls",
         Template(1, with(with(cannon, "balls", {"B1"}), "crackSprites", {"C1", "C2"}), {Ball("B1"), Sprite("C1"), Sprite("C2")}),
         {"bad-1.json", "Obstacle TLX_CannonScript.crackSprites", "2 cracks for 1 balls"}},
        {"a cannon with more barrels than balls",
         Template(3, with(with(cannon, "balls", {"B1"}), "crackSprites", {"C1"}), {Ball("B1"), Sprite("C1")}, 78),
         {"stage 'Bad' (id 78)", "object 'Obstacle'", "field 'cannonAnimation'", "3 animation entries for 1 balls"}},
        {"a cannon with a ball but no cracks", Template(1, with(cannon, "balls", {"B1"}), {Ball("B1")}),
         {"bad-3.json", "TLX_CannonScript.crackSprites", "missing"}},
        {"a hammer without waves", Template(2, with(hammer, "crackSprites", {"C1", "C2"}), {Sprite("C1"), Sprite("C2")}),
         {"bad-4.json", "Obstacle TLX_HammerEffectScript.waveSprites", "no wave sprites"}},
        {"a hammer with fewer cracks than waves",
         Template(2, with(with(hammer, "waveSprites", {"W1", "W2"}), "crackSprites", {"C1"}), {Sprite("W1"), Sprite("W2"), Sprite("C1")}),
         {"bad-5.json", "TLX_HammerEffectScript.crackSprites", "1 cracks for 2 waves"}},
        {"more hammers than waves",
         Template(3, with(with(hammer, "waveSprites", {"W1"}), "crackSprites", {"C1"}), {Sprite("W1"), Sprite("C1")}, 79),
         {"stage 'Bad' (id 79)", "field 'waveSprites'", "1 waves for 3 hammers"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // Otherwise a line left from an earlier case could satisfy this one.
        lines.clear();
        auto prefab = Course::TemplateLoader::LoadJson(c.stage, "bad-" + std::to_string(i) + ".json");
        // A list that is missing or too short is only warned about; the template itself must still
        // load.
        ASSERT_NE(prefab, nullptr) << (lines.empty() ? "" : lines.front());
        // Warnings about built scene data need a live instance, so the check for the expected line
        // waits until after the run below.
        engine::GameObject* root = scene.Instantiate(prefab);
        scene.Frame(1.0f / 60);
        // Two cycles: every step callback fires with every entry's index.
        auto* anim = root->GetComponentInChildren<ToolScripts::AnimationScript>();
        ASSERT_NE(anim, nullptr);
        // 240 steps of 1/60 s are 4 seconds, so a cycle here takes 2.
        for (int f = 0; f < 240; ++f) {
            anim->Tick(1.0f / 60);
            scene.Frame(1.0f / 60);
        }
        EXPECT_TRUE(Warned(c.warning)) << (lines.empty() ? "(no warning)" : lines.front());
        for (const auto& l : lines) EXPECT_EQ(l.find("error"), std::string::npos) << l;
        scene.Destroy(root);
        scene.Frame(1.0f / 60);
    }
}

TEST_F(BadHazards, ABrokenFieldLeavesTheTemplateOut) {
    // The empty crack list is written out so that the field is present; the faults under test are
    // added to copies of this.
    const json cannon = {{"type", "TLX_CannonScript"}, {"cannonAnimation", "Obstacle"}, {"crackSprites", json::array()}};
    json dangling = cannon;
    // The braces make a list of one path, which is why the error points at balls[0].
    dangling["balls"] = {"Obstacle/Nowhere"};
    json picture = Template(1, cannon, {Mesh("Odd", {{{"type", "SpriteRenderer"}, {"picture", "star"}}})});
    json curve = Template(1, cannon, {});
    // The first number of each key is its time. They run 0, 0.5, 0.4, so the third key goes
    // backwards and the error names curve[2].
    curve["children"][1]["components"][0]["curve"] = {{0, 0, 0, 0}, {0.5, 1, 0, 0}, {0.4, 0, 0, 0}};
    struct Case {
        const char* what;
        json stage;
        std::vector<std::string> error;
    };
    const std::vector<Case> cases = {
        {"a ball path to no object", Template(1, dangling, {}), {"TLX_CannonScript.balls[0]", "no object at path \"Obstacle/Nowhere\""}},
        {"an unknown picture", picture, {"Obstacle/Odd SpriteRenderer.picture", "crack, ring or none"}},
        {"curve keys out of order", curve, {"Obstacle AnimationScript.curve[2]", "after the previous key's time"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        // Unlike a list of the wrong length, a field that cannot be read or resolved gives no
        // prefab at all.
        EXPECT_EQ(Course::TemplateLoader::LoadJson(c.stage, "broken.json"), nullptr);
        std::vector<std::string> want = c.error;
        // The error must also name the file it came from, in the same line as the field.
        want.push_back("broken.json");
        EXPECT_TRUE(Warned(want)) << (lines.empty() ? "(nothing logged)" : lines.front());
    }
}

}  // namespace
