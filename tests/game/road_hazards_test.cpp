// The saw's patrol and blade, the random walls' idle-run-reset cycle, and the crumbling road's
// parts, each in a scene of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/spline/Tween.h"
#include "game/course/StageComponents.h"
#include "game/course/TemplateLoader.h"
#include "game/course/qo_stage.h"
#include "game/race/qo_D_Point.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/CircularSaw.h"
#include "game/traversal/Shake.h"
#include "game/traversal/TLX_FallingRoadScript.h"
#include "game/traversal/TLX_RandomWallScript.h"
#include "BuildPaths.h"

using namespace engine;
using ToolScripts::AnimationScript;

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Shared base for the hazard tests: a fresh current scene, a fixed random seed so that drawn idle
// times repeat from run to run, and a log sink that gathers warnings into logged for Warned to
// search.
struct RoadHazardScene : ::testing::Test {
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        Random::InitState(7);
        Scene::SetCurrent(&scene);
        // The sink captures this, so TearDown has to remove it before the fixture is destroyed.
        // The returned id is kept for that.
        warnings = Log::AddSink([this](LogLevel l, const std::string& m) {
            if (l == LogLevel::Warning) logged.push_back(m);
        });
    }
    void TearDown() override {
        Log::RemoveSink(warnings);
        Scene::SetCurrent(nullptr);
    }
    // True only if a single warning contains all the parts, in whatever order. Parts spread over
    // two messages do not count.
    bool Warned(const std::vector<std::string>& parts) const {
        for (const auto& m : logged)
            if (std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return m.find(p) != std::string::npos; }))
                return true;
        return false;
    }
    Scene scene;
    int warnings = 0;
    std::vector<std::string> logged;
};

// ---- saw ---------------------------------------------------------------------

struct SawTest : RoadHazardScene {
    // Builds a saw with a blade child that its renderer field points to. The parent, if given, is
    // set without keeping the world pose, so the local position below is relative to it. The blade
    // member refers to the blade of the latest call.
    CircularSaw* Make(Vector2 range, float duration, GameObject* parent = nullptr) {
        GameObject* go = scene.CreateGameObject("Saw");
        if (parent) go->transform().SetParent(&parent->transform(), false);
        // The x of 0.3 differs from both ends of the ranges used here, so a test can tell that the
        // patrol, or the lack of one, has moved the saw to range.x.
        go->transform().SetLocalPosition({0.3f, 0.5f, 4});
        blade = scene.CreateGameObject("Blade");
        blade->transform().SetParent(&go->transform(), false);
        auto* saw = go->AddComponent<CircularSaw>();
        saw->renderer = blade;
        saw->minMaxX = range;
        saw->patrolDuration = duration;
        saw->rotationSpeed = 90;
        return saw;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kDt);
    }
    GameObject* blade = nullptr;
};

TEST_F(SawTest, PatrolsBackAndForthBetweenTheTwoX) {
    CircularSaw* saw = Make({-1.2f, 1.2f}, 0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(saw->transform().localPosition().x, -1.2f);
    // Each leg ends exactly at its end; the saw never leaves the span, nor its height and depth.
    std::vector<float> ends;
    // The patrol starts at the lower x and first moves up, so direction 1 keeps the start from
    // being counted as a turn.
    float lastX = -1.2f, lastDir = 1;
    for (int i = 0; i < 200; ++i) {
        Frames(1);
        const Vector3 p = saw->transform().localPosition();
        EXPECT_GE(p.x, -1.2f - 1e-4f);
        EXPECT_LE(p.x, 1.2f + 1e-4f);
        EXPECT_FLOAT_EQ(p.y, 0.5f);
        EXPECT_FLOAT_EQ(p.z, 4);
        // A frame without movement keeps the former direction, so a pause at an end is not taken
        // for a turn.
        const float dir = p.x > lastX ? 1.f : p.x < lastX ? -1.f : lastDir;
        // The flip shows one frame late: the saw has already left the end, so the x of the frame
        // before is where it turned.
        if (dir != lastDir) ends.push_back(lastX);
        lastDir = dir;
        lastX = p.x;
    }
    // 200 frames of 1/60 s are 3.3 s: six legs of 0.5 s give five turns.
    ASSERT_GE(ends.size(), 5u);
    // The first leg goes up, so even entries are turns at 1.2 and odd ones at -1.2.
    for (std::size_t i = 0; i < ends.size(); ++i) EXPECT_NEAR(ends[i], i % 2 == 0 ? 1.2f : -1.2f, 1e-4f) << i;
    EXPECT_TRUE(saw->patrolling());
}

TEST_F(SawTest, PhaseRisesTowardsTheSecondXAndReadsNegativeOnTheWayBack) {
    CircularSaw* saw = Make({-1, 1}, 0.5f);
    // The phase is where the saw stands: its eased legs are quick at first.
    Frames(16);  // half a leg out
    // The first frame only puts the saw at its start; the other 15 make 0.25 s, half of a 0.5 s
    // leg. Linear motion would read 0.5 here, so a value above 0.6 shows the easing.
    const float out = saw->GetPatrolTime();
    EXPECT_GT(out, 0.6f);
    EXPECT_LT(out, 0.9f);
    // Thirty frames are one full leg time: the second half of the way out and the first half of
    // the way back. A phase of 0.75 on the way out would then correspond to 0.25 from the first x,
    // read as -0.25.
    Frames(30);  // half a leg back
    const float back = saw->GetPatrolTime();
    EXPECT_LT(back, -0.1f);
    EXPECT_GT(back, -0.4f);
}

TEST_F(SawTest, EqualEndsStayPutWhileTheBladeTurns) {
    struct Case {
        Vector2 range;
        float duration;
    };
    // Two ways to have no patrol: ends that coincide, and a leg that takes no time. In both the
    // saw rests at range.x while the blade keeps turning.
    for (const Case& c : {Case{{0.7f, 0.7f}, 1.0f}, Case{{-1, 1}, 0.0f}}) {
        SCOPED_TRACE(c.duration);
        CircularSaw* saw = Make(c.range, c.duration);
        Frames(61);
        EXPECT_FLOAT_EQ(saw->transform().localPosition().x, c.range.x);
        EXPECT_FALSE(saw->patrolling());
        EXPECT_EQ(TweenRunner::For(scene).activeCount(), 0u);  // no leg ending every frame
        EXPECT_FLOAT_EQ(saw->GetPatrolTime(), 0);
        // 90 degrees a second about forward, for a second.
        const Vector3 e = blade->transform().localEulerAngles();
        // The remainder folds the angle into -180 to 180, so 270 becomes -90, and fabs accepts
        // either direction of turn. The margin of 2 degrees covers one frame of turning, which is
        // 1.5.
        EXPECT_NEAR(std::fabs(std::remainder(e.z, 360.0f)), 90, 2.0f);
        EXPECT_NEAR(std::remainder(e.x, 360.0f), 0, 1e-3f);
        EXPECT_NEAR(std::remainder(e.y, 360.0f), 0, 1e-3f);
        // The tween count above is for the whole scene, so this saw is removed before the next
        // case adds its own.
        Destroy(saw->gameObject());
        Frames(1);
    }
    EXPECT_TRUE(Warned({"CircularSaw", "patrolDuration"}));
}

TEST_F(SawTest, ATurnedStageCarriesThePatrolAndTheBladeAxisWithIt) {
    GameObject* stage = scene.CreateGameObject("Stage");
    stage->transform().SetPosition({10, 0, 20});
    stage->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    CircularSaw* saw = Make({-1, 1}, 0.5f, stage);
    Frames(31);  // one leg
    EXPECT_NEAR(saw->transform().localPosition().x, 1, 1e-4f);
    // Across the turned road: local x points to world -z.
    EXPECT_NEAR(saw->transform().position().z, 19, 1e-3f);
    // The quarter turn takes local z to world x and local x to world -z. Local (1, 0.5, 4) under a
    // stage at (10, 0, 20) is therefore at x 10 + 4 = 14 and z 20 - 1 = 19.
    EXPECT_NEAR(saw->transform().position().x, 14, 1e-3f);
    // The blade turns about the stage's forward, so it stays upright across the road.
    EXPECT_NEAR(Vector3::Dot(blade->transform().forward(), Vector3::right()), 1, 1e-3f);
}

TEST_F(SawTest, ADecisionPointTimesTheObstacleItNames) {
    CircularSaw* saw = Make({-1, 1}, 0.5f);
    GameObject* wall = scene.CreateGameObject("Wall");
    auto* script = wall->AddComponent<AnimationScript>();
    ToolScripts::AnimationData d;
    d.transform = wall;
    d.destValue = {0, 1, 0};
    script->animations.push_back(d);
    // Only the second of the two ticks below advances the run, by 0.1 * 2.5 = 0.25, which is the
    // time expected for the wall.
    script->speedFactor = 2.5f;
    auto* point = scene.CreateGameObject("Point")->AddComponent<AI::qo_D_Point>();
    Frames(10);
    script->Tick(0.1f);
    script->Tick(0.1f);  // the first update only starts the run
    struct Case {
        GameObject* timed;
        float expected;
    };
    // No frame runs between reading the saw's phase for this list and asking the point, so the two
    // must agree. With no obstacle the point answers -2, outside the range of a patrol phase.
    for (const Case& c : {Case{saw->gameObject(), saw->GetPatrolTime()}, Case{wall, 0.25f}, Case{nullptr, -2.0f}}) {
        point->timedObstacle = c.timed;
        EXPECT_NEAR(point->CurrentObstacleTime(), c.expected, 1e-5f) << (c.timed ? c.timed->name : "none");
    }
    // Makes sure the saw was really under way, so that the comparison above did not just match two
    // zeros.
    EXPECT_GT(saw->GetPatrolTime(), 0.1f);
}

// ---- random walls ----------------------------------------------------------------

struct WallTest : RoadHazardScene {
    // Leaves the build open on purpose: a test adds its walls and fills wallAnimationScripts
    // first, then calls EndBuild itself. The scheduler object carries the coroutine handler and is
    // in place before the walls.
    void SetUp() override {
        RoadHazardScene::SetUp();
        scene.BeginBuild();
        scene.CreateGameObject("Scheduler")->AddComponent<TLX_BasicCoroutineHandler>();
        walls = scene.CreateGameObject("Walls");
    }
    // The wall rises from y -2 to 1 in half a second, about 0.1 per frame. With autoStart off it
    // waits for the random wall script to start it.
    AnimationScript* AddWall(const std::string& name, ToolScripts::LoopType loop) {
        GameObject* wall = scene.CreateGameObject(name);
        wall->transform().SetParent(&walls->transform(), false);
        auto* script = wall->AddComponent<AnimationScript>();
        script->loopType = loop;
        script->autoStart = false;
        script->speedFactor = 2;  // a run of half a second
        ToolScripts::AnimationData d;
        d.transform = wall;
        d.startValue = {0, -2, 0};
        d.destValue = {0, 1, 0};
        script->animations.push_back(d);
        return script;
    }
    // Frames as the game runs them, the walls ticked by the frame's time as the game's tick does.
    void Run(float seconds, const std::function<void(float)>& each) {
        // The scene's frame comes first, then the walls' ticks, then the observer, so each sees
        // the positions and flags as they stand at the end of the step.
        for (float t = 0; t < seconds; t += kDt) {
            scene.Frame(kDt);
            for (auto* w : walls->GetComponentsInChildren<AnimationScript>()) w->Tick(kDt);
            each(Time::time());
        }
    }
    GameObject* walls = nullptr;
};

TEST_F(WallTest, EachWallIdlesTwoToFiveSecondsRunsOnceSnapsBackAndRepeats) {
    AnimationScript* a = AddWall("WallA", ToolScripts::LoopType::Once);
    AnimationScript* b = AddWall("WallB", ToolScripts::LoopType::PingPong);
    auto* random = walls->AddComponent<TLX_RandomWallScript>();
    random->wallAnimationScripts = {a, b};
    scene.EndBuild();
    // Per-wall record: since is the time of the last change of state, and highest is the greatest
    // y seen after it.
    struct Track {
        AnimationScript* w;
        bool running = false;
        float since = 0;
        float highest = -10;
        std::vector<float> idles, runs;
    };
    std::vector<Track> tracks{{a}, {b}};
    // Even the slowest cycle, 5 s idle and 0.5 s of running, fits seven times into 40 s, so at
    // least five idles and five runs can be asked of each wall.
    Run(40, [&](float now) {
        for (Track& t : tracks) {
            const float y = t.w->transform().localPosition().y;
            // A change of the flag closes the period just left, so its length goes to runs if the
            // wall was running and to idles if it was waiting.
            if (t.w->_animationStarted != t.running) {
                (t.running ? t.runs : t.idles).push_back(now - t.since);
                if (t.running) {
                    EXPECT_GT(t.highest, 0.85f);  // up to a frame's step below the top
                    EXPECT_FLOAT_EQ(y, -2);      // and snapped back in the update that reached it
                }
                t.running = t.w->_animationStarted;
                t.since = now;
                // Below the wall's lowest position of -2, so the next maximum owes nothing to the
                // run before.
                t.highest = -10;
            }
            t.highest = std::max(t.highest, y);
        }
    });
    for (const Track& t : tracks) {
        ASSERT_GE(t.idles.size(), 5u);
        ASSERT_GE(t.runs.size(), 5u);
        for (float idle : t.idles) {
            // Changes are noticed only once per frame, hence the allowance of two frames on either
            // side.
            EXPECT_GE(idle, 2.0f - 2 * kDt);
            EXPECT_LE(idle, 5.0f + 2 * kDt);
        }
        for (float run : t.runs) EXPECT_NEAR(run, 0.5f, 3 * kDt);  // the update that starts a run does not move it
    }
    // Drawn independently: the two walls do not rise together.
    EXPECT_NE(tracks[0].idles.front(), tracks[1].idles.front());
}

TEST_F(WallTest, ALoopingOrSelfStartingWallIsNamedInAWarning) {
    AnimationScript* looping = AddWall("LoopingWall", ToolScripts::LoopType::Loop);
    AnimationScript* eager = AddWall("EagerWall", ToolScripts::LoopType::Once);
    eager->autoStart = true;
    auto* random = walls->AddComponent<TLX_RandomWallScript>();
    random->wallAnimationScripts = {looping, eager};
    walls->AddComponent<TLX_RandomWallScript>();  // one with no walls at all
    scene.EndBuild();
    // Longer than the longest idle of 5 s, so the looping wall has certainly had its start before
    // the checks.
    Run(8, [](float) {});
    EXPECT_TRUE(Warned({"TLX_RandomWallScript on 'Walls'", "'LoopingWall'", "loopType", "Loop"}));
    EXPECT_TRUE(Warned({"TLX_RandomWallScript on 'Walls'", "'EagerWall'", "autoStart"}));
    EXPECT_TRUE(Warned({"TLX_RandomWallScript", "no walls"}));
    // The looping wall runs on as a loop; nothing stalls.
    EXPECT_TRUE(looping->_animationStarted);
}

// ---- crumbling road ----------------------------------------------------------------

struct RoadTest : RoadHazardScene {
    // Builds a road whose children stand one unit apart along z. The listener records the name of
    // each fallen part in order, and one frame runs before the road is returned.
    TLX_FallingRoadScript* Make(int children) {
        scene.BeginBuild();
        GameObject* go = scene.CreateGameObject("Road");
        for (int i = 0; i < children; ++i) {
            GameObject* c = scene.CreateGameObject("Child" + std::to_string(i));
            c->transform().SetParent(&go->transform(), false);
            c->transform().SetLocalPosition({0, 0, static_cast<float>(i)});
        }
        auto* road = go->AddComponent<TLX_FallingRoadScript>();
        scene.EndBuild();
        road->onStageFallen.Add([this](GameObject* part, TLX_ActorControllerBase*) { fallen.push_back(part->name); });
        scene.Frame(kDt);
        return road;
    }
    // The road's drops are driven by its own animation script, which is ticked here by hand after
    // each frame, as with the walls.
    void Run(float seconds, TLX_FallingRoadScript* road) {
        for (float t = 0; t < seconds; t += kDt) {
            scene.Frame(kDt);
            road->_animationScript->Tick(kDt);
        }
    }
    std::vector<std::string> fallen;
};

TEST_F(RoadTest, PartsFromTheFourthChildTrembleThenDropInTurn) {
    TLX_FallingRoadScript* road = Make(6);
    // The first three children stay fixed, so six children leave indices 3, 4 and 5 as parts that
    // can fall.
    ASSERT_EQ(road->PartCount(), 3);
    GameObject* first = road->transform().GetChild(0)->gameObject();
    EXPECT_EQ(first->GetComponent<ToolScripts::Shake>(), nullptr);
    for (int i = 3; i < 6; ++i) EXPECT_TRUE(road->transform().GetChild(i)->gameObject()->GetComponent<ToolScripts::Shake>()->IsActive());
    Run(0.4f, road);
    EXPECT_TRUE(fallen.empty());  // nothing falls before a racer sets it off
    road->StartFalling(nullptr);
    // Parts go at 0.45, 0.65 and 0.85 s after the start. Stopping at about 0.5 s catches the first
    // alone, and the later 0.4 s takes the clock past the third.
    Run(0.5f, road);  // 0.45 s: the first part
    EXPECT_EQ(fallen, (std::vector<std::string>{"Child3"}));
    // A part stops trembling once it drops, while the next one in turn still shakes.
    EXPECT_FALSE(road->transform().GetChild(3)->gameObject()->GetComponent<ToolScripts::Shake>()->IsActive());
    EXPECT_TRUE(road->transform().GetChild(4)->gameObject()->GetComponent<ToolScripts::Shake>()->IsActive());
    Run(0.4f, road);  // 0.65 and 0.85 s
    EXPECT_EQ(fallen, (std::vector<std::string>{"Child3", "Child4", "Child5"}));
    Run(1.2f, road);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(road->transform().GetChild(i)->localPosition().y, -5, 1e-3f) << i;
    EXPECT_NEAR(road->transform().GetChild(2)->localPosition().y, 0, 1e-6f);

    road->ResetRoad();
    // The parts tremble again after the reset, so the tolerance is wider than for the resting
    // positions above.
    for (int i = 3; i < 6; ++i) {
        EXPECT_NEAR(road->transform().GetChild(i)->localPosition().y, 0, 0.006f) << i;
        EXPECT_TRUE(road->transform().GetChild(i)->gameObject()->GetComponent<ToolScripts::Shake>()->IsActive());
    }
    EXPECT_FALSE(road->_startedToFall);
}

TEST_F(RoadTest, ThreeOrFewerChildrenMakeARoadThatNeverFalls) {
    // No children at all, and the largest number that still leaves no part to fall.
    for (int children : {0, 3}) {
        // The list is shared by both roads of this test, so it is emptied for each.
        fallen.clear();
        TLX_FallingRoadScript* road = Make(children);
        EXPECT_EQ(road->PartCount(), 0);
        road->StartFalling(nullptr);
        // Well past 0.85 s, by which time a road with three parts would have dropped them all.
        Run(3, road);
        EXPECT_TRUE(fallen.empty()) << children;
    }
}

// ---- broken templates ----------------------------------------------------------------

using Json = nlohmann::json;

// A stage file that cannot be opened reads as empty input, on which parse throws, so the test
// fails there instead of going on with an empty stage.
Json LoadStage(const std::string& file) {
    std::ifstream in(std::string(DD_ASSET_DIR) + "/stages/" + file);
    return Json::parse(in);
}

// The object at a template path ("Obstacle/Row1/WallL").
Json& At(Json& node, const std::string& path) {
    // The result points into the given document, so an edit through it changes the stage that is
    // loaded later. An empty path gives the node itself.
    Json* at = &node;
    std::size_t from = 0;
    while (from < path.size()) {
        // Takes one name per pass. For "Obstacle/Row1" the slash is at 8, so the name is
        // "Obstacle" and from becomes 9; the next search finds no slash, the name is "Row1", and
        // from jumps to the length, 13, which ends the loop.
        const std::size_t slash = path.find('/', from);
        const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        Json* next = nullptr;
        // Indexing an object without children adds a null entry, which iterates as empty, so the
        // search falls through to the throw. If siblings share a name, the last one is taken.
        for (auto& child : (*at)["children"])
            if (child["name"] == name) next = &child;
        if (!next) throw std::runtime_error("no " + path);
        at = next;
        from = slash == std::string::npos ? path.size() : slash + 1;
    }
    return *at;
}

// Gives a reference to the first component of the type, so that a case can change or erase its
// fields in place. A missing type throws, so a case cannot pass without having made its edit.
Json& ComponentOf(Json& object, const std::string& type) {
    for (auto& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no " + type);
}

TEST_F(RoadHazardScene, BrokenHazardFieldsLoadWithAWarningAndHarmNothing) {
    // The base fixture does not register the stage component types, and this is the one test here
    // that loads templates.
    Course::RegisterStageComponents();
    struct Case {
        const char* file;
        std::function<void(Json&)> edit;
        std::vector<std::string> warning;
    };
    // Each case spoils one field of a real stage file and lists the fragments that must appear
    // together in one warning, such as the object's path and the field's name.
    const Case cases[] = {
        {"08-pop-up-walls.json", [](Json& j) { ComponentOf(At(j, "Obstacle/Row1/WallL"), "AnimationScript")["loopType"] = 0; },
         {"stage 8 'Pop-up walls'", "'Obstacle/Row1/WallL'", "AnimationScript.loopType"}},
        {"08-pop-up-walls.json",
         [](Json& j) { ComponentOf(At(j, "Obstacle"), "TLX_RandomWallScript")["wallAnimationScripts"][0] = "Obstacle/Row1/SlotL"; },
         {"08-pop-up-walls.json", "wallAnimationScripts", "'Obstacle/Row1/SlotL' has no AnimationScript"}},
        {"09-saw-patrol.json", [](Json& j) { ComponentOf(At(j, "Obstacle/SawA/Saw"), "CircularSaw").erase("minMaxX"); },
         {"09-saw-patrol.json", "'Obstacle/SawA/Saw'", "CircularSaw.minMaxX", "missing"}},
        {"09-saw-patrol.json", [](Json& j) { ComponentOf(At(j, "Obstacle/SawA/Saw"), "CircularSaw")["patrolDuration"] = 0; },
         {"'Obstacle/SawA/Saw'", "CircularSaw.patrolDuration"}},
        {"09-saw-patrol.json", [](Json& j) { ComponentOf(At(j, "Obstacle/SawB/Saw"), "CircularSaw").erase("renderer"); },
         {"'Obstacle/SawB/Saw'", "CircularSaw.renderer"}},
        {"07-crumbling-road.json", [](Json& j) { ComponentOf(j, "qo_stage").erase("meshParent"); },
         {"qo_stage 7", "'LaneL' is not under meshParent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning.back());
        // Two cases may expect similar text, so warnings from the former case must not satisfy
        // this one.
        logged.clear();
        // Parsed anew for each case, since the edit changes the document and several cases use the
        // same file.
        Json j = LoadStage(c.file);
        c.edit(j);
        const PrefabRef prefab = Course::TemplateLoader::LoadJson(j, c.file);
        ASSERT_TRUE(prefab);
        Scene s;
        Scene::SetCurrent(&s);
        GameObject* root = s.Instantiate(prefab);
        // Two seconds of frames, so the broken hazard is also run and not only loaded.
        for (int i = 0; i < 120; ++i) s.Frame(kDt);
        EXPECT_TRUE(Warned(c.warning));
        EXPECT_NE(root->GetComponent<qo_stage>(), nullptr);
        // The local scene ends with this iteration, so the fixture's scene is made current again
        // first.
        Scene::SetCurrent(&scene);
    }
}

}  // namespace
