// The shipped stage templates: they load cleanly, match the stage catalogue, their decision
// windows survive the simulation, and the built-in levels made of them chain without gaps or
// overlaps.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/spline/SplineComputer.h"
#include "game/course/LevelManager.h"
#include "game/course/StageComponents.h"
#include "game/course/StageLibrary.h"
#include "game/course/TemplateLoader.h"
#include "game/course/qo_stage.h"
#include "game/progression/LevelStrings.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/qo_D_Point.h"
#include "game/course/qo_road.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/TLX_CannonScript.h"
#include "game/traversal/CircularSaw.h"
#include "game/traversal/TLX_LevelEndParticleScript.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

using namespace engine;

namespace {

// The shipped folder is only read. Tests that need altered templates write copies into a TempDir
// and point the checker there.
const std::string kStages = std::string(DD_ASSET_DIR) + "/stages";
// Used for the clearance between centre lines: half a road on each side, 1.8 + 1.8, is the least
// distance at which two parallel roads do not overlap.
constexpr float kRoadWidth = 3.6f;

// Gathers error-level log messages for as long as it lives, with the log's stderr output off
// meanwhile. Lower levels are dropped, so a non-empty list means something really was reported as
// an error.
struct ErrorCapture {
    ErrorCapture() {
        Log::SetStderr(false);
        // The sink holds a pointer to this object, so the object must stay where it was built and
        // must remove the sink before its list of lines goes.
        token = Log::AddSink([this](LogLevel l, const std::string& m) {
            if (l == LogLevel::Error) lines.push_back(m);
        });
    }
    ~ErrorCapture() {
        Log::RemoveSink(token);
        Log::SetStderr(true);
    }
    int token;
    std::vector<std::string> lines;
};

// Expected values kept apart from the JSON files, so that a template edited by mistake disagrees
// with something.
struct Catalogued {
    int id;
    const char* name;
    StageDirection direction;
    // Compared with whether the built stage holds at least one qo_D_Point, not with how many.
    bool decisionPoints;  // "DP" in the catalogue
};

// The rows of the stage catalogue that have templates.
const Catalogued kCatalogue[] = {
    {1, "Warm-up", StageDirection::Straight, false},       {2, "Pendulum alley", StageDirection::Straight, true},
    {3, "Easy left", StageDirection::Left, false},         {4, "Easy right", StageDirection::Right, false},
    {5, "Hammer row", StageDirection::Straight, true},     {6, "Cannon crossfire", StageDirection::Straight, true},
    {24, "Hammer bend", StageDirection::Right, true},      {26, "Cannon bend", StageDirection::Right, true},
    {7, "Crumbling road", StageDirection::Straight, false}, {8, "Pop-up walls", StageDirection::Straight, true},
    {9, "Saw patrol", StageDirection::Straight, true},     {11, "Slider gaps", StageDirection::Straight, true},
    {32, "Saw bend", StageDirection::Right, true},
    {10, "Balance beam", StageDirection::Straight, false}, {12, "Sweeper bend", StageDirection::Left, true},
    {15, "Rope bridge", StageDirection::Straight, false},  {17, "Zipline drop", StageDirection::Straight, false},
    {18, "Ramp launch", StageDirection::Straight, false},  {19, "Ladder tower", StageDirection::Straight, false},
    {20, "Wall climb", StageDirection::Straight, false},   {23, "Monkey bars", StageDirection::Straight, false},
    {21, "Sliding doors", StageDirection::Straight, true}, {22, "Rotating bar", StageDirection::Straight, true},
    {25, "Pendulum bend", StageDirection::Left, true},     {27, "Sweeper turn", StageDirection::Right, true},
    {28, "Log beam", StageDirection::Straight, true},      {29, "Crusher gates", StageDirection::Straight, true},
    {30, "Piston floor", StageDirection::Straight, true},  {31, "Zigzag left", StageDirection::Left, false},
    {33, "Spinning discs", StageDirection::Straight, true},
};

// Gives each test a fresh scene and a freshly loaded library. The member order matters: the error
// capture is built before the library loads and destroyed after scene and library, so errors
// logged at either end still reach a live sink.
struct StagesTest : ::testing::Test {
    void SetUp() override {
        // Statics and the clock outlive a single test in the same process. They are reset before
        // the scene becomes current and the stages load, so no test depends on which ran before
        // it.
        StaticResets::RunAll();
        Time::Reset();
        Scene::SetCurrent(&scene);
        library = StageLibrary::LoadDirectory(kStages);
    }
    // The scene is a member and is destroyed after TearDown, so the current-scene pointer must be
    // cleared here or it would be left pointing at a dead object.
    void TearDown() override { Scene::SetCurrent(nullptr); }
    // Start, finish, ordinary and fun stages, without the bonus course. The pointers lead into the
    // library's own members and vectors, so they hold only while the library is left unchanged.
    std::vector<const StageTemplate*> All() const {
        std::vector<const StageTemplate*> out{&library.startStage, &library.finishStage};
        for (const auto& t : library.stages) out.push_back(&t);
        for (const auto& t : library.funStages) out.push_back(&t);
        return out;
    }
    // Puts a new copy of the prefab into the fixture's scene. Nothing removes it, so a loop over
    // All() leaves the earlier stages standing beside the newest one.
    qo_stage* Build(const StageTemplate& t) {
        GameObject* go = scene.Instantiate(t.prefab);
        return go->GetComponent<qo_stage>();
    }
    ErrorCapture errors;
    Scene scene;
    StageLibrary library;
};

// Compares the number of JSON files on disk with the number of templates loaded, so a file that
// was silently passed over is noticed as well as one that logged an error. All() counts start and
// finish even if they never loaded, which is why their ids are checked separately.
TEST_F(StagesTest, EveryTemplateLoadsWithoutAnErrorLine) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(kStages))
        if (e.path().extension() == ".json") ++files;
    // The bonus course's templates are the crowd's, raced by no bot: counted, not in All().
    EXPECT_EQ(static_cast<int>(All().size() + library.bonusStages.size()) + (library.bonusFinalStage.prefab ? 1 : 0), files);
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
    EXPECT_EQ(library.startStage.stageId, 0);
    EXPECT_EQ(library.finishStage.stageId, 99);
    EXPECT_EQ(library.funStages.size(), 3u);
    EXPECT_EQ(library.bonusFinalStage.stageId, 98);
    EXPECT_EQ(library.bonusStages.size(), 4u);
}

// Goes from catalogue to templates only: every row must have its template, but a template without
// a row, such as 13-swing-gap, is not reported here.
TEST_F(StagesTest, IdsNamesAndDirectionsMatchTheCatalogue) {
    for (const Catalogued& c : kCatalogue) {
        SCOPED_TRACE(c.name);
        const StageTemplate* t = library.FindObstacle(c.id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->name, c.name);
        EXPECT_EQ(t->stageDirection, c.direction);
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "%02d-", c.id);
        // rfind with position 0 can match only at the start, so this is a "starts with" test. Id 7
        // gives the prefix "07-", which 07-crumbling-road.json would meet and
        // 7-crumbling-road.json would not.
        EXPECT_EQ(std::filesystem::path(t->file).filename().string().rfind(prefix, 0), 0u) << t->file;
    }
}

// Which animation scripts move something harmful.
bool MovesAHazard(const ToolScripts::AnimationScript& script) {
    // The tag is looked for on the colliders at or below the moved transform, not on the transform
    // alone, so an untagged pivot that swings a tagged hammer still counts. Entries without a
    // transform are skipped.
    for (const auto& e : script.animations)
        if (e.transform)
            for (auto* c : e.transform->GetComponentsInChildren<Collider>(true))
                if (c->gameObject()->tag == "Obstacle") return true;
    return false;
}

// Road pieces that come and go under the racers must be timed too.
bool MovesARoadPiece(const ToolScripts::AnimationScript& script) {
    // Only the moved transform itself is examined here, unlike the hazard search, which goes down
    // through its children.
    for (const auto& e : script.animations)
        if (e.transform && e.transform->GetComponent<qo_road>()) return true;
    return false;
}

// Builds each stage, notes whether anything in it needs timing, and requires decision points
// exactly where something does. It also holds the length of hazard cycles to between 1.5 and 4
// seconds.
TEST_F(StagesTest, TimedObstaclesHaveDecisionPointsWithWindows) {
    std::map<int, bool> timed;
    for (const StageTemplate* t : All()) {
        SCOPED_TRACE(t->file);
        qo_stage* stage = Build(*t);
        scene.Frame(0);
        bool hazard = false;
        for (auto* s : stage->gameObject()->GetComponentsInChildren<ToolScripts::AnimationScript>(true))
            if (MovesAHazard(*s)) {
                hazard = true;
                EXPECT_TRUE(s->animatePhysics) << "a harmful mover must push racers";
                // One pass takes 1 / speedFactor seconds, and a ping-pong needs two passes to come
                // back to its start. At a speedFactor of 0.8 a ping-pong lasts 2.5 s and is
                // accepted, while a plain loop lasts 1.25 s and is refused.
                const float cycle = (s->loopType == ToolScripts::LoopType::PingPong ? 2.0f : 1.0f) / s->speedFactor;
                EXPECT_GE(cycle, 1.5f);
                EXPECT_LE(cycle, 4.0f);
            } else if (MovesARoadPiece(*s)) {
                // A moving road piece makes decision points necessary, but the cycle limits and
                // the animatePhysics demand are not applied to it. A script that moves both a
                // hazard and a road piece is judged as a hazard by the branch above.
                hazard = true;
            }
        // Cannon balls fly on physics; the barrels' animation is what times them.
        for (auto* c : stage->gameObject()->GetComponentsInChildren<ToolScripts::TLX_CannonScript>(true)) {
            // These are fatal because cannonAnimation is dereferenced below, and because an empty
            // list of balls would let the tag check pass without looking at one.
            ASSERT_TRUE(c->cannonAnimation);
            ASSERT_FALSE(c->balls.empty());
            hazard = true;
            for (const auto& ball : c->balls) {
                ASSERT_TRUE(ball);
                EXPECT_EQ(ball->tag, "Obstacle");
            }
            // The barrels' cycle is taken as a single pass, with no doubling. The limits below
            // therefore allow a speedFactor from 0.25 up to about 0.67.
            const float cycle = 1.0f / c->cannonAnimation->speedFactor;
            EXPECT_GE(cycle, 1.5f);
            EXPECT_LE(cycle, 4.0f);
        }
        for (auto* saw : stage->gameObject()->GetComponentsInChildren<CircularSaw>(true)) {
            hazard = true;
            EXPECT_EQ(saw->gameObject()->tag, "Obstacle");
            // patrolDuration covers one way, so the full cycle is there and back: 0.75 to 2
            // seconds each way is accepted.
            EXPECT_GE(2 * saw->patrolDuration, 1.5f);
            EXPECT_LE(2 * saw->patrolDuration, 4.0f);
        }
        const auto points = stage->gameObject()->GetComponentsInChildren<AI::qo_D_Point>(true);
        // Remembered by stage id, because the catalogue is compared only after every stage has
        // been built.
        timed[stage->stageId] = !points.empty();
        // A swing or trampoline is timed too: its jumps have decision points, its movers no harm.
        bool traversal = false;
        for (const auto& e : stage->animationTypeData)
            traversal = traversal || e.moveType == MoveType::swing || e.moveType == MoveType::trampoline;
        // An equality, so it fails both ways: for a timed stage without decision points, and for
        // points placed on a stage where nothing needs timing.
        EXPECT_EQ(hazard || traversal, !points.empty());
        for (auto* p : points) {
            EXPECT_FALSE(p->properTimeIntervalToMove.empty());
            EXPECT_EQ(p->gameObject()->tag, "AiDecisionPoint");
            auto* box = p->GetComponent<BoxCollider>();
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isTrigger());
            // Stages built earlier in the loop are still in the scene, so this also shows that a
            // point finds its own stage and not another one.
            EXPECT_EQ(p->GetStage(), stage);
        }
    }
    // An id that was never built reads as false from the map and so looks like a stage without
    // points. The test of ids and names is what catches a missing template.
    for (const Catalogued& c : kCatalogue) EXPECT_EQ(timed[c.id], c.decisionPoints) << c.name;
}

// Runs the checker on the shipped folder, which must pass, then on altered copies of single
// stages, which must be refused. The second half shows that a pass means something.
TEST_F(StagesTest, WindowCheckerPassesOnTheShippedStagesAndCatchesABadWindow) {
    const std::string tool = std::string(DD_BINARY_DIR) + "/dd_window_check ";
    EXPECT_EQ(std::system((tool + kStages + " >/dev/null 2>&1").c_str()), 0);

    struct Case {
        const char* file;
        const char* why;
        // Outer list by decision point, then the windows of that point, each as a start and an
        // end. If the stage has more points than the list has entries, the list is used again from
        // its beginning.
        std::vector<std::vector<std::array<double, 2>>> windows;  // by decision point, in file order
        double delayOnStart;                         // of every animated entry; < 0 keeps it
    };
    const Case cases[] = {
        {"22-rotating-bar", "a window over the bar's whole turn", {{{0.0, 1.0}}}, -1},
        // The doors' former timing and window: safe for a runner leaving at full pace from the
        // point, hit by a bot that starts from a stand somewhere in the volume.
        {"21-sliding-doors", "windows only a runner at full pace survives", {{{0.0, 0.383}}, {{-1.0, -0.684}}}, 0.45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        testing_support::TempDir dir;
        std::ifstream in(kStages + "/" + c.file + ".json");
        auto root = nlohmann::json::parse(in);
        // Serves both as the count of altered points and as the index into the case's windows.
        // With the two entries of the sliding doors, the first, third and fifth points get the
        // first entry and the second and fourth get the other.
        int changed = 0;
        // A std::function because the walk calls itself by name. It handles a node's components
        // before its children, which gives the file order that the case's windows rely on.
        std::function<void(nlohmann::json&)> walk = [&](nlohmann::json& node) {
            if (node.contains("components"))
                for (auto& comp : node["components"]) {
                    if (comp.value("type", "") == "qo_D_Point") {
                        comp["windows"] = c.windows[static_cast<std::size_t>(changed++) % c.windows.size()];
                    }
                    if (comp.value("type", "") == "AnimationScript" && c.delayOnStart >= 0)
                        for (auto& a : comp["animations"]) a["delayOnStart"] = c.delayOnStart;
                }
            if (node.contains("children"))
                for (auto& child : node["children"]) walk(child);
        };
        walk(root);
        // If no point was found the copy would equal the shipped stage, and the failure would seem
        // to lie with the checker instead of with this test's search.
        ASSERT_GT(changed, 0);
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the tool starts.
        std::ofstream(dir.path() + "/" + c.file + ".json") << root.dump();
        const int status = std::system((tool + dir.path() + " >/dev/null 2>&1").c_str());
        // system() returns a wait status, so the exit code has to be extracted. Asking for exactly
        // 1 tells a refused window from a tool that could not be started, for which the shell
        // reports 127.
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

// Where no moment of the cycle lies just outside a window a bot cannot make its planned
// mistake; that is allowed (it gives the mistake up after two cycles), and the checker says so.
TEST_F(StagesTest, WindowCheckerSaysWherePlannedMistakesCannotHappen) {
    // Only two stages go into the folder: one where mistakes are possible and one with a planted
    // point where they are not. Both answers are then read from a single report.
    testing_support::TempDir dir;
    std::filesystem::copy_file(kStages + "/22-rotating-bar.json", dir.path() + "/22-rotating-bar.json");
    // A plain straight with a point whose window holds every moment: nothing lies outside it.
    std::ifstream in(kStages + "/01-warm-up.json");
    auto root = nlohmann::json::parse(in);
    // The planted point carries what a shipped one must have: the AiDecisionPoint tag, a trigger
    // box and a qo_D_Point with a window. The box is as wide as the road, so it covers all the
    // lanes.
    root["children"].push_back(nlohmann::json::parse(R"({"name": "PlantedPoint", "tag": "AiDecisionPoint", "position": [0, 0, 5],
        "components": [{"type": "BoxCollider", "center": [0, 0.6, 0], "size": [3.6, 1.2, 0.4], "isTrigger": true},
                       {"type": "qo_D_Point", "windows": [[-3, -1]]}]})"));
    std::ofstream(dir.path() + "/01-warm-up.json") << root.dump();
    const std::string command = std::string(DD_BINARY_DIR) + "/dd_window_check " + dir.path() + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out, point;
    std::map<std::string, std::string> mistakes;  // by point
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        const std::string l = line;
        out += l;
        // A line indented by exactly two spaces names the point that the following lines belong
        // to. From "  PlantedPoint ..." the next space is found at index 14, so 12 characters are
        // taken from index 2.
        if (l.rfind("  ", 0) == 0 && l.rfind("   ", 0) != 0) point = l.substr(2, l.find(' ', 2) - 2);
        const std::string key = "    planned mistakes: ";
        // Details are indented deeper and belong to the point named last. The extra - 1 drops the
        // newline that fgets leaves at the end of the line.
        if (l.rfind(key, 0) == 0) mistakes[point] = l.substr(key.size(), l.size() - key.size() - 1);
    }
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0) << out;  // not an error
    EXPECT_EQ(mistakes["PlantedPoint"], "never possible; a bot that plans one waits two cycles, then goes without it") << out;
    // The upper end comes from the game's own constant, so changing the highest AI power does not
    // break the expected text.
    EXPECT_EQ(mistakes["DecisionPoint"], "possible at AI power 1-" + std::to_string(TLX_FirebaseController::MaxAiPower)) << out;
}

// The balls fly on physics, not on the animation: only a checker that simulates them can see
// that a window over the whole cycle runs into one.
TEST_F(StagesTest, WindowCheckerFliesTheCannonBalls) {
    const std::string tool = std::string(DD_BINARY_DIR) + "/dd_window_check ";
    testing_support::TempDir dir;
    std::ifstream in(kStages + "/06-cannon-crossfire.json");
    // The copy is first written unaltered and must pass. Parsing and dumping are thereby ruled out
    // as the cause when the changed copy is refused later.
    auto root = nlohmann::json::parse(in);
    std::ofstream(dir.path() + "/06-cannon-crossfire.json") << root.dump();
    EXPECT_EQ(std::system((tool + dir.path() + " >/dev/null 2>&1").c_str()), 0);
    int points = 0;
    for (auto& child : root["children"])
        if (child.contains("components"))
            for (auto& c : child["components"])
                if (c.value("type", "") == "qo_D_Point") {
                    // Becomes [[0.0, 1.0]], a list holding one window. Both arrays are spelled out
                    // because nlohmann::json may take a braced list with a single element for the
                    // element itself.
                    c["windows"] = nlohmann::json::array({nlohmann::json::array({0.0, 1.0})});
                    ++points;
                }
    // Only direct children of the root are searched, so the exact count also shows that no point
    // has moved deeper into the file and kept its old window.
    ASSERT_EQ(points, 9);  // three cannons, a point per lane
    // Replaces the passing copy under the same name, so the folder still holds just one stage.
    std::ofstream(dir.path() + "/06-cannon-crossfire.json", std::ios::trunc) << root.dump();
    const int status = std::system((tool + dir.path() + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Hazards outside the animation scripts (saws on tweens, walls on the scheduler) and missing
// footing on a slide run: a window over the whole cycle must be refused for each.
TEST_F(StagesTest, WindowCheckerRefusesWindowsIntoSawsWallsAndGaps) {
    const std::string tool = std::string(DD_BINARY_DIR) + "/dd_window_check ";
    struct Case {
        const char* file;
        const char* point;
    };
    // One named point per stage is altered and the others keep their shipped windows, so a refusal
    // can come only from the hazard or gap at that point.
    for (const Case& c : {Case{"09-saw-patrol.json", "DecisionPointAM"}, Case{"08-pop-up-walls.json", "DecisionPoint2R"},
                          Case{"11-slider-gaps.json", "DecisionPointB"}}) {
        SCOPED_TRACE(c.file);
        testing_support::TempDir dir;
        std::ifstream in(kStages + "/" + c.file);
        auto root = nlohmann::json::parse(in);
        std::ofstream(dir.path() + "/" + c.file) << root.dump();
        EXPECT_EQ(std::system((tool + dir.path() + " >/dev/null 2>&1").c_str()), 0);
        bool changed = false;
        for (auto& child : root["children"])
            if (child.value("name", "") == c.point)
                for (auto& comp : child["components"])
                    if (comp.value("type", "") == "qo_D_Point") {
                        comp["windows"] = nlohmann::json::array({nlohmann::json::array({-1.0, 1.0})});
                        changed = true;
                    }
        // A renamed point would leave the copy as it was. Stopping here reports that, where going
        // on would only show a checker that passed the stage.
        ASSERT_TRUE(changed);
        std::ofstream(dir.path() + "/" + c.file, std::ios::trunc) << root.dump();
        const int status = std::system((tool + dir.path() + " >/dev/null 2>&1").c_str());
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

// Each case swaps all the windows of one point for a single one that is wrong for the jump. There
// is no run on the unaltered file here, because the check of the whole shipped folder already
// covers it.
TEST_F(StagesTest, WindowCheckerRefusesTraversalWindowsThatDoNotCarryTheRacerAcross) {
    const std::string tool = std::string(DD_BINARY_DIR) + "/dd_window_check ";
    struct Case {
        const char* file;
        const char* point;
        // The ends of the one window that replaces the point's own, in the same units as the
        // templates' windows.
        double from, to;
    } cases[] = {
        {"13-swing-gap.json", "DecisionPoint2", -0.3, -0.1},      // jump off while the bar hangs back at the edge
        {"16-trampoline-jump.json", "DecisionPoint", 0.3, 0.6},  // jump while the trampoline is far out
        // Only the jump off on the way back: the wide landing run on the way out has no window.
        {"13-swing-gap.json", "DecisionPoint2", 0.827, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testing_support::TempDir dir;
        std::ifstream in(kStages + "/" + c.file);
        auto root = nlohmann::json::parse(in);
        bool changed = false;
        for (auto& child : root["children"])
            if (child.value("name", "") == c.point)
                for (auto& comp : child["components"])
                    if (comp.value("type", "") == "qo_D_Point") {
                        comp["windows"] = nlohmann::json::array({nlohmann::json::array({c.from, c.to})});
                        changed = true;
                    }
        ASSERT_TRUE(changed);
        std::ofstream(dir.path() + "/" + c.file) << root.dump();
        const int status = std::system((tool + dir.path() + " >/dev/null 2>&1").c_str());
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

// The swing's jump on has a short landing run beside its main one: too short for a bot to
// find a window in it, so it gets none, and a landing press there is not held against the
// windows. The jump off lands either side of the turning point: its two windows run to it.
TEST_F(StagesTest, WindowCheckerLeavesNarrowTraversalRunsWithoutAWindow) {
    testing_support::TempDir dir;
    std::filesystem::copy_file(kStages + "/13-swing-gap.json", dir.path() + "/13-swing-gap.json");
    const std::string suggest = dir.path() + "/suggest.json";
    const std::string command = std::string(DD_BINARY_DIR) + "/dd_window_check --suggest " + suggest + " " + dir.path() + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char line[512];
    while (std::fgets(line, sizeof line, p)) out += line;
    // pclose waits for the tool to end, so the suggestions file is complete before it is opened
    // below.
    ASSERT_EQ(WEXITSTATUS(pclose(p)), 0) << out;
    EXPECT_NE(out.find("(too narrow for a window)"), std::string::npos) << out;
    std::ifstream in(suggest);
    const auto s = nlohmann::json::parse(in);
    // The keys are the file name without its extension, a slash and the point's name. at() throws
    // on a missing key, which fails the test instead of yielding an empty value.
    const auto& on = s.at("13-swing-gap/DecisionPoint1");
    // One window for two landing runs: the short run is named in the report but adds nothing to
    // the suggestions.
    ASSERT_EQ(on.size(), 1u) << s.dump();
    // The main run is about 0.4 wide: the window keeps half of it.
    EXPECT_GE(on[0][1].get<double>() - on[0][0].get<double>(), 0.15) << s.dump();
    const auto& off = s.at("13-swing-gap/DecisionPoint2");
    ASSERT_EQ(off.size(), 2u) << s.dump();
    // Compared exactly, without a tolerance: the first window must begin and the second must end
    // at the turning point itself. A margin kept at these ends would fail.
    EXPECT_EQ(off[0][0].get<double>(), -1.0);
    EXPECT_EQ(off[1][1].get<double>(), 1.0);
}

TEST_F(StagesTest, StartGridHasTwoRowsOfThreeLanes) {
    qo_stage* start = Build(library.startStage);
    std::map<int, int> perLane;
    for (const auto& anchor : start->GetPositionFinders()) {
        ASSERT_TRUE(anchor);
        const Vector3 p = anchor->transform().position();
        // Rounding chooses the lane and the next check keeps the anchor close to it. An anchor at
        // x = 0.4 would count for lane 0 but fail there for being 0.4 off.
        perLane[static_cast<int>(std::lround(p.x))]++;
        EXPECT_NEAR(p.x, std::round(p.x), 1e-4);
        EXPECT_GT(p.z, 0);
        EXPECT_LT(p.z, start->StageLength());
    }
    EXPECT_GE(start->GetPositionFinders().size(), 6u);
    // Read before the loop below, because indexing the map with a missing lane adds it and would
    // raise the size.
    EXPECT_EQ(perLane.size(), 3u);
    for (int lane : {-1, 0, 1}) EXPECT_GE(perLane[lane], 2) << lane;
}

// The confetti must neither start by itself nor loop, so that it waits until it is set off and
// then goes off once. An empty burst list would leave nothing to see.
TEST_F(StagesTest, FinishCarriesALevelEndBurst) {
    qo_stage* finish = Build(library.finishStage);
    auto* effect = finish->gameObject()->GetComponentInChildren<TLX_LevelEndParticleScript>(true);
    ASSERT_NE(effect, nullptr);
    ParticleSystem* confetti = effect->particleObject.get();
    ASSERT_NE(confetti, nullptr);
    EXPECT_EQ(confetti->gameObject()->transform().parent(), &finish->transform());  // turned by placement
    EXPECT_FALSE(confetti->playOnAwake);
    EXPECT_FALSE(confetti->looping);
    EXPECT_FALSE(confetti->bursts.empty());
}

// Stages are chained by placing each one's start on the previous one's end, so every path must
// begin at its own origin heading along +z. A bend must leave exactly along the x axis, so that
// headings stay at right angles however many bends follow one another.
TEST_F(StagesTest, PathsStartAtTheOriginAndBendsTurnAQuarterWithRoomToSpare) {
    for (const StageTemplate* t : All()) {
        SCOPED_TRACE(t->file);
        qo_stage* stage = Build(*t);
        const auto& pts = stage->splineComputer->GetPoints();
        ASSERT_GE(pts.size(), 2u);
        EXPECT_EQ(pts[0].position, Vector3::zero());
        const Vector3 first = (pts[1].position - pts[0].position).normalized();
        EXPECT_NEAR(first.z, 1, 1e-4);
        // The exit heading comes from the last two control points, as the entry heading came from
        // the first two. With only two points both are the same segment.
        const Vector3 exit = (pts.back().position - pts[pts.size() - 2].position).normalized();
        // The path starts at x = 0, so the last point's x is the whole sideways shift: about 0 for
        // a straight, at least 12 units to the proper side for a bend.
        const float side = pts.back().position.x;
        switch (t->stageDirection) {
            case StageDirection::Straight:
                EXPECT_NEAR(exit.z, 1, 1e-4);
                EXPECT_NEAR(side, 0, 1e-3);
                break;
            case StageDirection::Left:
                EXPECT_NEAR(exit.x, -1, 1e-4);
                EXPECT_LE(side, -12);
                break;
            case StageDirection::Right:
                EXPECT_NEAR(exit.x, 1, 1e-4);
                EXPECT_GE(side, 12);
                break;
        }
        // Start, finish and ids 40 to 49 are exempt from the length limits. Every other stage in
        // All() must be 12 to 24 units long.
        if (t->stageId != 0 && t->stageId != 99 && (t->stageId < 40 || t->stageId > 49)) {
            EXPECT_GE(stage->StageLength(), 12);
            EXPECT_LE(stage->StageLength(), 24);
        }
    }
}

// Parses the built-in level text anew on each call and returns the first level with this id, or
// null when there is none. Callers check for null before use.
LevelRef BuiltInLevel(int id) {
    for (const auto& l : DataScripts::LevelStrings::ParseLevelInfo(TLX_FirebaseController::kBuiltInLevelInfo))
        if (l->levelId == id) return l;
    return nullptr;
}

// Builds real courses and checks the joints between stages, the total length, the lowest height
// and the distance between stages that do not touch. Level 112 is the hard case: two left bends in
// a row turn the course right round, so its end runs back beside its start.
TEST_F(StagesTest, BuiltInLevelsChainWithoutGapsOrOverlaps) {
    struct Case {
        int level;
        std::vector<int> ids;
    };
    auto* builder = scene.CreateGameObject("LevelManager")->AddComponent<LevelManager>();
    builder->library = &library;
    for (const Case& c : {Case{101, {21, 22}}, Case{112, {25, 25}}, Case{113, {29, 29}}}) {
        const LevelRef level = BuiltInLevel(c.level);
        ASSERT_NE(level, nullptr);
        // The choice of levels depends on which stages they hold. If the built-in text changes,
        // this stops the test before it measures some other course.
        ASSERT_EQ(level->obstacleIds, c.ids);
        // Without and with a fun stage slipped in between.
        for (int fun : {0, 100}) {
            SCOPED_TRACE("level " + std::to_string(c.level) + (fun ? " with a fun stage" : ""));
            TLX_FirebaseController::FunStageFrequency = fun;
            // A fixed seed makes the choice of fun stage and its place the same on each run, so a
            // failure can be repeated.
            Random::InitState(static_cast<std::uint64_t>(c.level));
            auto copy = std::make_shared<Level>(*level);
            // Level 101 is built as 1010 without and 1011 with a fun stage. Working on a copy
            // keeps the parsed level's own id intact for the second round.
            copy->levelId = c.level * 10 + (fun ? 1 : 0);  // the builder keeps a course it already built
            builder->CreateLevel(copy, false);
            scene.Frame(0);  // the previous course goes
            const auto& stages = builder->_stages;
            // Two obstacles with start and finish make four stages, and a fun stage makes five.
            ASSERT_EQ(stages.size(), c.ids.size() + 2 + (fun ? 1 : 0));
            EXPECT_EQ(stages.front()->stageId, 0);
            EXPECT_EQ(stages.back()->stageId, 99);
            float total = 0, lowest = 1e9f;
            std::vector<std::vector<Vector3>> samples;
            for (std::size_t i = 0; i < stages.size(); ++i) {
                const auto& pts = stages[i]->splineComputer->GetPoints();
                if (i > 0) {
                    // Measured between control points: the first of this stage against the last of
                    // the one before, in world space.
                    const Vector3 gap = pts.front().position - stages[i - 1]->splineComputer->GetPoints().back().position;
                    EXPECT_LT(gap.magnitude(), 1e-3f) << "stage " << i;
                }
                for (const auto& p : pts) lowest = std::min(lowest, p.position.y);
                total += stages[i]->StageLength();
                std::vector<Vector3> s;
                for (const auto& sample : SampleEvenly(*stages[i]->splineComputer, 0.5f)) s.push_back(sample.position);
                samples.push_back(std::move(s));
            }
            EXPECT_NEAR(builder->TotalLevelLength, total, 1e-3);
            // The course as a whole must rest on height 0, whatever climbs or drops its stages
            // contain. Only control points are considered, not the curve between them.
            EXPECT_NEAR(lowest, 0, 1e-4);
            float closest = 1e9f;
            for (std::size_t a = 0; a < samples.size(); ++a)
                for (std::size_t b = a + 2; b < samples.size(); ++b)
                    for (const Vector3& p : samples[a])
                        for (const Vector3& q : samples[b]) closest = std::min(closest, (p - q).magnitude());
            // 3.6 + 0.5 = 4.1 units between centre lines, which leaves half a unit between the
            // edges of two roads running side by side.
            EXPECT_GE(closest, kRoadWidth + 0.5f);
        }
    }
    // The setting is static and outlives the builder and the scene, so it is put back to no fun
    // stages.
    TLX_FirebaseController::FunStageFrequency = 0;
}

}  // namespace
