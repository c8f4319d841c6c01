// The path traversals end to end: zipline, ramp replay, rope, ladder and climbs on their shipped
// stages, and stages missing what their scripts read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "game/course/LevelManager.h"
#include "game/course/PhysicsSimulation.h"
#include "game/course/TemplateLoader.h"
#include "game/course/qo_stage.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/traversal/ClimbAnims.h"
#include "game/traversal/RampAnim.h"
#include "game/traversal/RopeSpawn.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/traversal/qo_z_anim.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

using engine::Vector3;
using testing_support::GameHarness;

namespace {

// Most tests here build a short course around one shipped stage, hold the pointer so the player
// runs, wait until the racer is in the stage's move and then compare its position, animator flags,
// failures and log lines with what the move should give. The fixture's Race does the boot, the
// building and the start in that order, with hooks for changing the stage library or the built
// course. A typical check ends with the racer running again on the path and leaving the stage
// without a failure. Tests that loop over stages shut the game down between cases and clear the
// failure count themselves. The stored ramp flight is checked apart from any race, by running the
// recorder program.
const std::string kStages = std::string(DD_ASSET_DIR) + "/stages/";

// A missing or malformed file makes the parser throw, which fails the test rather than handing
// back an empty stage.
nlohmann::json ReadStage(const std::string& file) {
    std::ifstream in(kStages + file);
    return nlohmann::json::parse(in);
}

// Holds one game and the failure count that its player's callback raises. Tests call Race first,
// because the accessors below dereference singletons and scripts that need a booted game.
struct PathTraversal : ::testing::Test {
    // Booted, a course of start, the given stages and finish built, the race started with
    // `bots` bots; nobody has moved yet. `beforeStart` may change the built course.
    void Race(const std::vector<int>& ids, int bots = 0, const std::function<void()>& beforeStart = {},
              const std::function<void()>& afterBoot = {}) {
        game.BootToInitialized([bots] { GamePlayManager::OpponentCount = bots; });
        game.Seconds(0.5f);
        // This hook runs before the level is built, so a stage added to the library here can be
        // named in ids.
        if (afterBoot) afterBoot();
        auto level = std::make_shared<Level>();
        level->levelId = 950;
        level->obstacleIds = ids;
        race().InitializeLevel(0, level);
        // The course now exists but no racer has started, so a stage's data can be altered here
        // before any move script reads it.
        if (beforeStart) beforeStart();
        race().StartSearching(false);
        race().StartGame();
        game.Frames(12);
        // Failures are counted only from here on, after the first twelve frames. The callback
        // belongs to this game's player, so a test that boots again gets a new one through Race
        // and must set fails back to 0.
        player().onStageFailed += [this](qo_stage*) { ++fails; };
    }
    GamePlayManager& race() { return *GamePlayManager::Instance; }
    PlayerController& player() { return *PlayerController::Instance; }
    qo_Anim_Manager& anim(TLX_ActorControllerBase& r) { return *r.animController(); }
    qo_Anim_Manager& anim() { return anim(player()); }
    // T has to be the class that serves the given move type, since the result of the cast is
    // dereferenced unchecked. Without a racer the player's script is returned.
    template <class T>
    T& Script(MoveType type, TLX_ActorControllerBase* r = nullptr) {
        return *dynamic_cast<T*>(anim(r ? *r : player()).FindAnim(type));
    }
    // Searches the built course, not the library, and gives the first stage with the id, or null
    // when the course has none.
    static qo_stage* Stage(int id) {
        for (const auto& s : LevelManager::Instance->_stages)
            if (s && s->stageId == id) return s.get();
        return nullptr;
    }
    bool OnStage(const TLX_ActorControllerBase& r, int id) {
        const qo_stage* s = r.CurrentStage();
        return s && s->stageId == id;
    }
    // The current script of the racer is the move type's and takes input.
    bool InMove(TLX_ActorControllerBase& r, MoveType type) {
        const qo_Anim_M* c = anim(r).currentAnim.get();
        return c && c->moveType == type && c->isReady;
    }
    bool Flag(const char* name) { return anim().anim->GetBool(name); }
    // Distance in all three axes between the racer and the path point at its own travelled
    // distance, so a racer that is level with the path but above it still shows a gap. The racer
    // must be on a stage.
    float PathGap(TLX_ActorControllerBase& r) {
        const qo_stage* s = r.CurrentStage();
        return (r.transform().position() - s->GetSplineResultForDistance(r.CurrentDistanceInStage).position).magnitude();
    }
    // Counts lines, not occurrences, and only those of exactly the given level. It looks through
    // everything the current game has logged.
    int CountContaining(engine::LogLevel level, const std::string& part) const {
        int n = 0;
        for (const auto& l : game.logLines())
            if (l.level == level && l.text.find(part) != std::string::npos) ++n;
        return n;
    }
    bool NoMissingScript() const {
        return CountContaining(engine::LogLevel::Error, "no move script for move type") == 0;
    }
    GameHarness game;
    int fails = 0;
};

// ---- zipline -------------------------------------------------------------------------------

TEST_F(PathTraversal, TheZiplineCarriesAtTheLinesSpeedAndDropsOntoTheLandingRoad) {
    Race({17});
    qo_stage* stage = Stage(17);
    ASSERT_NE(stage, nullptr);
    const qo_data& line = *stage->GetZiplineData();
    const Vector3 d = line.GetZiplineDirection();
    // The script object is fetched before the run so that the waits below can poll it each frame.
    auto& zip = Script<qo_z_anim>(MoveType::zipline);
    game.PressPointer();
    ASSERT_TRUE(game.RunUntil([&] { return OnStage(player(), 17) && zip.riding(); }, 20));
    EXPECT_TRUE(Flag("OnZipline"));
    const Vector3 rideStart = player().transform().position();
    game.Seconds(1.0f);
    const Vector3 travelled = player().transform().position() - rideStart;
    // One second at the line's speed should cover exactly that many units; the small tolerance
    // takes up rounding.
    EXPECT_NEAR(travelled.magnitude(), line.speed * 1.0f, 0.02f);
    EXPECT_GT(Vector3::Dot(travelled.normalized(), d.normalized()), 0.9999f);  // along the line
    ASSERT_TRUE(game.RunUntil([&] { return !zip.riding(); }, 5));
    // The whole ride covers the line, up to one frame's travel more (the first pass was
    // before the position above was taken).
    const float rode = (player().transform().position() - rideStart).magnitude() + line.speed / 60.0f;
    EXPECT_NEAR(rode, d.magnitude(), line.speed / 60.0f + 1e-3f);
    EXPECT_FALSE(Flag("OnZipline"));
    // After the finish wait the racer is on the landing road and runs on.
    const float landing = stage->splineComputer->GetPoints().back().position.y;
    ASSERT_TRUE(game.RunUntil([&] { return InMove(player(), MoveType::run); }, 3));
    EXPECT_LT(PathGap(player()), 1e-3f);
    EXPECT_NEAR(player().transform().position().y, landing, 1e-3f);
    game.Seconds(3.0f);
    EXPECT_FALSE(OnStage(player(), 17));  // ran off the stage's end
    EXPECT_EQ(fails, 0);
    // A normal ride ends far enough along the path that the racer never has to be pushed past the
    // stretch; the zero-length case below is the one that does.
    EXPECT_EQ(CountContaining(engine::LogLevel::Warning, "short of its stretch's end"), 0);
    EXPECT_TRUE(NoMissingScript());
}

TEST_F(PathTraversal, AZiplineOfZeroLengthArrivesOnTheFirstPassAndTheRacerGoesOn) {
    Race({17}, 0, [] {
        // With both ends in one place the direction has length zero and there is no distance to
        // travel.
        qo_data* line = Stage(17)->GetZiplineData();
        line->finishPosition = line->startPosition;
    });
    auto& zip = Script<qo_z_anim>(MoveType::zipline);
    game.PressPointer();
    // The wait is for the script to become current, not for riding: a ride that ends in the pass
    // that starts it would never be seen as riding from here.
    ASSERT_TRUE(game.RunUntil([&] { return OnStage(player(), 17) && anim().currentAnim.get() == &zip; }, 20));
    const Vector3 before = player().transform().position();
    ASSERT_TRUE(game.RunUntil([&] { return zip.isReady; }, 2));
    EXPECT_FALSE(zip.riding());  // arrived in the pass that started the ride
    EXPECT_LT((player().transform().position() - before).magnitude(), 1e-4f);
    // Put back short of a stretch the path does not advance on, the racer is set past its end.
    ASSERT_TRUE(game.RunUntil([&] { return InMove(player(), MoveType::run); }, 3));
    EXPECT_EQ(CountContaining(engine::LogLevel::Warning, "short of its stretch's end"), 1);
    game.Seconds(3.0f);
    EXPECT_FALSE(OnStage(player(), 17));
    EXPECT_EQ(fails, 0);
}

TEST_F(PathTraversal, AResetMidRideStopsTheRideWhereTheResetPutTheRacer) {
    Race({17});
    auto& zip = Script<qo_z_anim>(MoveType::zipline);
    game.PressPointer();
    ASSERT_TRUE(game.RunUntil([&] { return OnStage(player(), 17) && zip.riding(); }, 20));
    // The pointer is let go so that the racer cannot run off by itself, and any later movement
    // must come from the ride.
    game.ReleasePointer();
    game.Seconds(0.5f);
    player().ResetActor();  // as a new level does for every racer
    game.Frames(1);
    // Taken one frame after the reset, this is the resting place that the next three seconds must
    // not change.
    const Vector3 placed = player().transform().position();
    game.Seconds(3.0f);  // longer than the rest of the ride and its finish wait
    EXPECT_FALSE(zip.riding());
    EXPECT_LT((player().transform().position() - placed).magnitude(), 1e-4f);
    EXPECT_FLOAT_EQ(player().CurrentDistanceInStage, 0);
}

// ---- ramp ----------------------------------------------------------------------------------

// Writes down, once per physics step, where every racer replaying the ramp is.
class ReplayProbe : public engine::Component {
public:
    // Each racer is paired with its own ramp script, so that one racer's replay does not start or
    // stop the recording of another.
    std::vector<std::pair<RampAnim*, TLX_ActorControllerBase*>> racers;
    std::map<TLX_ActorControllerBase*, std::vector<Vector3>> paths;
    // Sampling in the physics step matches the replay's own pace of one recorded point a step.
    // Sampling per drawn frame could skip or repeat points, and the sample count would no longer
    // equal the point count.
    void FixedUpdate() override {
        for (auto [ramp, racer] : racers)
            if (ramp->replaying()) paths[racer].push_back(racer->transform().position());
    }
};

TEST_F(PathTraversal, EveryRacerReplaysTheRecordedFlightAlike) {
    Race({18}, 2);
    qo_stage* stage = Stage(18);
    auto* sim = dynamic_cast<PhysicsSimulation*>(stage->GetSimulationData());
    ASSERT_NE(sim, nullptr);
    const auto& points = sim->GetRampData()->movePoints;
    // Guards against a flight so short that the comparison below would prove little.
    ASSERT_GT(points.size(), 50u);
    ASSERT_EQ(points.back()->state, PointState::finished);
    // The probe is added before the pointer goes down, so it is in place when the first racer
    // reaches the ramp.
    auto* probe = game.scene().CreateGameObject("Probe")->AddComponent<ReplayProbe>();
    const auto racers = race().GetActiveActors();
    ASSERT_EQ(racers.size(), 3u);
    for (const auto& r : racers) probe->racers.emplace_back(&Script<RampAnim>(MoveType::ramp, r.get()), r.get());
    game.PressPointer();
    // Every racer through its whole replay.
    ASSERT_TRUE(game.RunUntil(
        [&] {
            // Not replaying is true both before and after the flight, so the sample count is
            // needed to tell them apart. Looking up a racer that has not started yet simply
            // creates an empty path.
            for (const auto& [ramp, racer] : probe->racers)
                if (ramp->replaying() || probe->paths[racer].size() < points.size()) return false;
            return true;
        },
        30));
    game.Seconds(1.0f);
    for (const auto& r : racers) {
        const auto& path = probe->paths[r.get()];
        // Equal lengths come first, since the loop indexes both lists with one counter.
        ASSERT_EQ(path.size(), points.size()) << r->name();
        // Recorded points are local to the simulation object and are turned into world positions
        // before comparing. Two frames of 1.1 units/s at 60 frames a second are about 0.037, just
        // under the limit.
        for (std::size_t i = 0; i < points.size(); ++i)
            // Between steps the slide's root motion adds up to two frames of 1.1 units/s.
            ASSERT_LT((path[i] - sim->transform().TransformPoint(points[i]->point)).magnitude(), 0.04f) << i;
    }
    EXPECT_EQ(fails, 0);
    EXPECT_EQ(CountContaining(engine::LogLevel::Warning, "short of its stretch's end"), 0);
    EXPECT_TRUE(NoMissingScript());
}

// The stored flight is what the recorder makes of the stage as it is: a ramp moved or reshaped
// since must be recorded again.
TEST(ShippedRamp, TheStoredFlightMatchesAFreshRecordingAndLands) {
    testing_support::TempDir dir;
    const std::string out = dir.path() + "/18.json";
    const std::string cmd = std::string(DD_BINARY_DIR) + "/dd_ramp_recorder --stage " + kStages +
                            "18-ramp-launch.json --out " + out + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);  // 0: the body landed
    // Looks only at the stage's direct children and returns the first simulation's points. If
    // there is none it returns a null value, whose size is 0.
    auto points = [](const nlohmann::json& stage) {
        for (const auto& child : stage["children"])
            for (const auto& c : child.value("components", nlohmann::json::array()))
                if (c.value("type", "") == "PhysicsSimulation") return c["movePoints"];
        return nlohmann::json();
    };
    std::ifstream fresh(out);
    const nlohmann::json recorded = points(nlohmann::json::parse(fresh));
    const nlohmann::json stored = points(ReadStage("18-ramp-launch.json"));
    ASSERT_EQ(stored.size(), recorded.size());
    // Two stages without any points would pass the size comparison, so emptiness is ruled out
    // separately.
    ASSERT_FALSE(recorded.empty());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // The first three numbers of a point are its coordinates, compared with a tolerance; the
        // fourth is its state and must match exactly.
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(stored[i][k].get<float>(), recorded[i][k].get<float>(), 1e-3f) << i;
        ASSERT_EQ(stored[i][3], recorded[i][3]) << i;
    }
    EXPECT_EQ(recorded.back()[3], static_cast<int>(PointState::finished));
}

TEST_F(PathTraversal, AnEmptyRecordingEndsTheReplayAtOnceAndTheRacerGoesOn) {
    Race({18}, 0, [] {
        // Only the built stage's copy of the flight is emptied; the stage file stays as it is.
        auto* sim = dynamic_cast<PhysicsSimulation*>(Stage(18)->GetSimulationData());
        sim->GetRampData()->movePoints.clear();
        sim->UpdateMovePoints();
    });
    auto& ramp = Script<RampAnim>(MoveType::ramp);
    game.PressPointer();
    // An empty flight is never seen replaying, so the wait is for the script to report ready.
    ASSERT_TRUE(game.RunUntil([&] { return OnStage(player(), 18) && ramp.isReady; }, 20));
    EXPECT_FALSE(ramp.replaying());
    EXPECT_FALSE(Flag("OnRamp"));
    EXPECT_FALSE(Flag("IsFalling"));
    // The short way out must also leave the flags down and the capsule on, as after a full replay,
    // or the racer would run on in the wrong state.
    EXPECT_TRUE(anim().innerCapsule->enabled());
    ASSERT_TRUE(game.RunUntil([&] { return InMove(player(), MoveType::run); }, 3));
    EXPECT_LT(PathGap(player()), 1e-3f);
    game.Seconds(6.0f);
    EXPECT_FALSE(OnStage(player(), 18));
    EXPECT_EQ(fails, 0);
}

// ---- rope ----------------------------------------------------------------------------------

TEST_F(PathTraversal, TheRopeBridgeHangsJointedSwayingRopesAndTheRacerCrossesInTheRopePose) {
    Race({15});
    qo_stage* stage = Stage(15);
    const auto ropes = stage->gameObject()->GetComponentsInChildren<RopeSpawn>();
    ASSERT_EQ(ropes.size(), 3u);
    for (RopeSpawn* rope : ropes) {
        // 2.15 / 0.6 is about 3.6, which makes four segments. The first is the fixed anchor and
        // the other three hang from it, each jointed to the one before.
        ASSERT_EQ(rope->rigids.size(), 4u);  // 2.15 apart, segments 0.6 long
        EXPECT_TRUE(rope->rigids.front()->isKinematic());
        for (std::size_t i = 1; i < rope->rigids.size(); ++i) {
            engine::Rigidbody* body = rope->rigids[i].get();
            EXPECT_FALSE(body->isKinematic());
            EXPECT_FALSE(body->useGravity());
            auto* joint = body->GetComponent<engine::CharacterJoint>();
            ASSERT_NE(joint, nullptr);
            EXPECT_EQ(joint->connectedBody(), rope->rigids[i - 1].get());
            EXPECT_TRUE(joint->isBuilt());
        }
    }
    // The push at spawn swings each rope out to the right of its anchor while it keeps hanging.
    std::vector<float> reach(ropes.size(), 0.0f);
    // The largest reach over 90 frames is kept because a rope may be swinging back at whichever
    // single frame is looked at. The height check runs in every frame, so a rope that flips up or
    // comes apart even briefly fails.
    for (int f = 0; f < 90; ++f) {
        game.Frames(1);
        for (std::size_t k = 0; k < ropes.size(); ++k) {
            const Vector3 top = ropes[k]->rigids.front()->position(), bottom = ropes[k]->rigids.back()->position();
            reach[k] = std::max(reach[k], bottom.x - top.x);
            ASSERT_LT(bottom.y, top.y - 1.5f);
        }
    }
    for (std::size_t k = 0; k < ropes.size(); ++k) EXPECT_GT(reach[k], 0.05f) << "rope " << k;

    game.PressPointer();
    ASSERT_TRUE(game.RunUntil([&] { return OnStage(player(), 15) && InMove(player(), MoveType::rope); }, 20));
    EXPECT_TRUE(Flag("OnRope"));
    // Direction and distance are taken once the rope script accepts input, so the entry does not
    // count towards the second measured below.
    const Vector3 facing = player().transform().forward();
    const float from = player().CurrentDistanceInStage;
    game.Seconds(1.0f);
    EXPECT_GT(player().CurrentDistanceInStage - from, 0.8f);  // the path carries it
    EXPECT_GT(Vector3::Dot(player().transform().forward(), facing), 0.9999f);
    ASSERT_TRUE(game.RunUntil([&] { return InMove(player(), MoveType::run); }, 10));
    EXPECT_FALSE(Flag("OnRope"));
    EXPECT_LT(PathGap(player()), 0.05f);
    EXPECT_EQ(fails, 0);
}

// Ropes built from a stage file: the segment count and where the drag starts to fall.
TEST_F(PathTraversal, RopeSegmentCountAndDragFollowTheAnchorsDistance) {
    // One rope per case: the anchors' gap, the number of segments expected and the index of the
    // first segment whose drag is lowered.
    struct Case {
        float anchorsApart;
        int segments;
        int firstLoweredDrag;
    };
    const Case cases[] = {{0.2f, 1, 0}, {5.84f, 20, 14}, {8.84f, 30, 23}, {2.1f, 8, 5}};
    // All four ropes are built in this one game, without a race.
    game.BootToInitialized();
    constexpr float kDrag = 0.6f;
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segments);
        // In this library a braced list made only of pairs that begin with a string becomes an
        // object, and other lists become arrays. The extra braces around children and components
        // are what make them arrays. Each case sits 10 units further along x so that the ropes
        // keep clear of each other.
        nlohmann::json t = {
            {"name", "Rope test"},
            {"children",
             {{{"name", "Top"}, {"position", {100.0f + 10.0f * k, 20.0f, 0.0f}}},
              {{"name", "Bottom"}, {"position", {100.0f + 10.0f * k, 20.0f - c.anchorsApart, 0.0f}}},
              {{"name", "Spawner"},
               {"components",
                {{{"type", "RopeSpawn"},
                  {"startPosition", "Top"},
                  {"ropeFinishPosition", "Bottom"},
                  {"segment", {{"scale", {0.1f, 0.15f, 0.1f}}, {"drag", kDrag}, {"mass", 1.0f}}}}}}}}}};
        ++k;
        engine::PrefabRef prefab = Course::TemplateLoader::LoadJson(t, "rope-test");
        ASSERT_NE(prefab, nullptr);
        RopeSpawn* rope = game.scene().Instantiate(prefab)->GetComponentInChildren<RopeSpawn>();
        // One frame passes between creating the rope and reading its segments.
        game.Frames(1);
        ASSERT_EQ(static_cast<int>(rope->rigids.size()), c.segments);
        EXPECT_EQ(RopeSpawn::FirstFreeSegment(c.segments), c.firstLoweredDrag);
        // The drop uses the segment's index in the whole rope, not its place after the first
        // lowered one. With 20 segments, number 13 keeps 0.6, number 14 falls to 0.6 - 0.35 = 0.25
        // and number 19 to 0.125. With 30 segments the sum would go below zero from number 25, so
        // it is held at 0.
        for (int i = 0; i < c.segments; ++i) {
            const float expected = i < c.firstLoweredDrag ? kDrag : std::max(0.0f, kDrag - 0.025f * static_cast<float>(i));
            EXPECT_NEAR(rope->rigids[static_cast<std::size_t>(i)]->drag(), expected, 1e-5f) << i;
        }
        const Vector3 bottom = rope->rigids.back()->position();
        game.Seconds(0.5f);
        const float moved = (rope->rigids.back()->position() - bottom).magnitude();
        // A rope of one segment is all anchor, so it must stay still where longer ropes have to
        // swing.
        if (c.segments == 1) {
            EXPECT_TRUE(rope->rigids.front()->isKinematic());
            EXPECT_LT(moved, 1e-5f);  // the lone anchor segment never swings
        } else {
            EXPECT_GT(moved, 0.01f);
        }
    }
}

// ---- ladder and climbs ---------------------------------------------------------------------

TEST_F(PathTraversal, LadderAndClimbsHoldThePoseWhileThePathCarriesAndRejoinThePath) {
    struct Case {
        int stage;
        MoveType type;
        const char* flag;
        float rejoin;  // how close to the path the racer is when it runs again
    };
    // The climb up eases back over 0.2 s rather than snapping.
    const Case cases[] = {{19, MoveType::ladder, "OnLadder", 1e-3f},
                          {20, MoveType::climbUp, "IsUpClimb", 0.1f},
                          {23, MoveType::climbForward, "IsForwardClimb", 1e-3f}};
    // The three stages share one set of checks; only the move type, its flag and the closeness on
    // rejoining differ.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        game.ReleasePointer();
        game.Shutdown();  // each case boots a game of its own
        // The count lives in the fixture and not in the game, so shutting the game down does not
        // clear it.
        fails = 0;
        Race({c.stage});
        game.PressPointer();
        ASSERT_TRUE(game.RunUntil([&] { return OnStage(player(), c.stage) && InMove(player(), c.type); }, 20));
        EXPECT_TRUE(Flag(c.flag));
        const qo_stage* stage = player().CurrentStage();
        const float d0 = player().CurrentDistanceInStage;
        const Vector3 p0 = player().transform().position();
        const Vector3 facing = player().transform().forward();
        game.Seconds(0.5f);
        // If the move had already ended, the step measured below would mix two scripts, so the
        // racer must still be in it after the half second.
        ASSERT_TRUE(InMove(player(), c.type));
        const float d1 = player().CurrentDistanceInStage;
        EXPECT_GT(d1 - d0, 0.3f);
        // Moved exactly as the path moved (the entry's offset stays, the pose adds nothing).
        const Vector3 pathStep =
            stage->GetSplineResultForDistance(d1).position - stage->GetSplineResultForDistance(d0).position;
        // Two displacements are compared and not two positions, so a constant offset from the
        // entry cancels out and only movement added by the pose would show.
        EXPECT_LT((player().transform().position() - p0 - pathStep).magnitude(), 1e-3f);
        // Facing is held to the entry direction for the ladder and the climb up only.
        if (c.type != MoveType::climbForward) {
            EXPECT_GT(Vector3::Dot(player().transform().forward(), facing), 0.9999f);
        }
        ASSERT_TRUE(game.RunUntil([&] { return InMove(player(), MoveType::run); }, 10));
        EXPECT_FALSE(Flag(c.flag));
        EXPECT_LT(PathGap(player()), c.rejoin);
        game.Seconds(8.0f);
        EXPECT_FALSE(OnStage(player(), c.stage)) << player().CurrentDistanceInStage << " of " << stage->_stageLength;
        EXPECT_EQ(fails, 0);
        EXPECT_TRUE(NoMissingScript());
    }
}

TEST_F(PathTraversal, AClimbEndedBeforeItTookInputStillExitsOntoThePath) {
    Race({23});
    // This test ends the climb in the gap between becoming the current script and taking input.
    auto& climb = Script<ClimbForwardAnim>(MoveType::climbForward);
    game.PressPointer();
    ASSERT_TRUE(game.RunUntil([&] { return anim().currentAnim.get() == &climb; }, 20));
    // Without this the test could pass by ending an ordinary climb that was already under way.
    ASSERT_FALSE(climb.isReady);
    game.ReleasePointer();
    game.Frames(6);  // the entry's root motion lifts the racer off the path
    // The racer has to be off the path at this point, otherwise the closing check would hold even
    // if the exit did nothing.
    ASSERT_GT(PathGap(player()), 0.01f);
    // The change is asked for directly instead of waiting for the path to do it, and the flag must
    // drop within this same call, as no frame runs before it is read.
    anim().SetMoveType(MoveType::run, Vector3::forward());
    EXPECT_FALSE(Flag("IsForwardClimb"));
    ASSERT_TRUE(game.RunUntil([&] { return InMove(player(), MoveType::run); }, 2));
    game.Seconds(0.3f);
    EXPECT_LT(PathGap(player()), 1e-3f);  // the exit's re-projection ran
    EXPECT_TRUE(InMove(player(), MoveType::run));
}

// ---- bad stage files -----------------------------------------------------------------------

TEST_F(PathTraversal, AStageMissingWhatItsMoveReadsLoadsWithOneErrorAndRacersThereFallAndRespawn) {
    // Each case takes a shipped stage file, removes one reference from the parsed copy and names
    // the words the load error must contain.
    struct Case {
        const char* file;
        const char* missing;  // part of the error line
        std::function<void(nlohmann::json&)> breakIt;
    };
    const Case cases[] = {
        {"18-ramp-launch.json", "without its recorded flight",
         [](nlohmann::json& j) { j["components"][0].erase("simulationData"); }},
        {"17-zipline-drop.json", "without its anchor record",
         [](nlohmann::json& j) { j["components"][0].erase("ziplineData"); }},
        {"15-rope-bridge.json", "without its startPosition anchor",
         [](nlohmann::json& j) {
             // The loops go by reference so that the erase reaches the stage itself. Children
             // without parts of their own, and parts without components, are passed over.
             for (auto& rope : j["children"][1]["children"])
                 if (rope.contains("children"))
                     for (auto& part : rope["children"])
                         if (part.contains("components")) part["components"][0].erase("startPosition");
         }},
    };
    // The altered stages take ids 70, 71 and 72, so that looking one up does not return the
    // shipped stage it was made from.
    int id = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        game.ReleasePointer();
        game.Shutdown();  // each case boots a game of its own
        fails = 0;
        nlohmann::json j = ReadStage(c.file);
        c.breakIt(j);
        j["components"][0]["stageId"] = id;
        const std::string name = "broken-" + std::to_string(id);
        // The counter moves on only after the stage data and the name have used it, so all three
        // carry the same id.
        const int stageId = id++;
        // The stage joins the library after the boot and before the level is built, the only point
        // at which Race can still find it by id. A failed assertion in here leaves just this
        // function, not the test.
        Race({stageId}, 0, {}, [&] {
            engine::PrefabRef prefab = Course::TemplateLoader::LoadJson(j, name);
            ASSERT_NE(prefab, nullptr);
            race().stageLibrary.stages.push_back({prefab, stageId, StageDirection::Straight, name, name});
        });
        int errors = 0;
        // Every error line naming this template is counted and must also name the missing piece,
        // so a single fault may not set off a string of further errors.
        for (const auto& l : game.logLines())
            if (l.level == engine::LogLevel::Error && l.text.find("Stage template " + name) != std::string::npos) {
                ++errors;
                EXPECT_NE(l.text.find(c.missing), std::string::npos) << l.text;
            }
        EXPECT_EQ(errors, 1);
        // The error does not stop the stage from being built into the course.
        ASSERT_NE(Stage(stageId), nullptr);
        game.PressPointer();
        // The racer is expected to fail on reaching the stage, not to get stuck there, so the wait
        // is for the failure callback.
        ASSERT_TRUE(game.RunUntil([&] { return fails > 0; }, 20));
        EXPECT_TRUE(OnStage(player(), stageId));
        EXPECT_TRUE(anim().isRagdollActive);
        ASSERT_TRUE(game.RunUntil([&] { return player().IsActive; }, 3));  // respawned
        EXPECT_TRUE(OnStage(player(), stageId));
        // The respawn puts the racer back at the start of the same stage, with the ragdoll off
        // again.
        EXPECT_LT(player().CurrentDistanceInStage, 0.5f);
        EXPECT_FALSE(anim().isRagdollActive);
    }
}

}  // namespace
