// Stage templates, placement, movement sampling and the level builder, on small fixture stages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/course/LevelManager.h"
#include "game/course/StageComponents.h"
#include "game/course/StageLibrary.h"
#include "game/course/TemplateLoader.h"
#include "game/course/qo_stage.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/qo_D_Point.h"
#include "game/tools/DataFile.h"
#include "game/traversal/TLX_LevelEndParticleScript.h"
#include "integration/GameHarness.h"
#include "BuildPaths.h"

using namespace engine;

namespace {

// Captures warnings and errors, keeps stderr quiet.
struct LogCapture {
    // The sink keeps this object's address, so a capture must stay where it was built until its
    // destructor removes the sink.
    LogCapture() {
        Log::SetStderr(false);
        token = Log::AddSink([this](LogLevel l, const std::string& m) {
            if (l != LogLevel::Log) lines.push_back(m);
        });
    }
    // Removing the sink first means no later message can reach lines once it is gone. stderr is
    // switched back on whatever its state was before, so an inner capture that ends would also end
    // the quiet of an outer one.
    ~LogCapture() {
        Log::RemoveSink(token);
        Log::SetStderr(true);
    }
    // Matches a part of a line, so a test can name just the stable words of a message.
    bool Has(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    int token;
    std::vector<std::string> lines;
};

// A racer as the stage sees it.
struct FixtureRacer : TLX_ActorControllerBase {
    // Scales the step: at 1 the racer covers speed times deltaTime, at 0 it stays where it is.
    float forward = 1;
    int completions = 0;
    // Set by the tests that read lastLook, which need a racer that is running.
    bool runReady = false;
    // The last argument of SetTurn. It starts at zero, so a value other than zero shows that the
    // stage did pass a point to look at.
    Vector3 lastLook{};
    float GetAnimForward() const override { return forward; }
    bool IsRunReady() const override { return runReady; }
    void SetTurn(const Vector3& look) override { lastLook = look; }
    void StageCompleted() override { ++completions; }
};

// Gives each test a fresh scene, the fixture stages loaded from disk and a level builder that
// borrows the library by pointer. Single stages are set down with PlaceOne; whole courses go
// through MakeLevel and builder->CreateLevel.
struct CourseTest : ::testing::Test {
    void SetUp() override {
        // Statics outlive a single test, so they are put back before anything of this test is
        // built.
        StaticResets::RunAll();
        Time::Reset();
        // The loader refuses a template that names an unknown component type, so the types are
        // registered before the directory is read.
        Course::RegisterStageComponents();
        library = StageLibrary::LoadDirectory(std::string(DD_TEST_FIXTURES) + "/stages");
        builder = scene.CreateGameObject("LevelManager")->AddComponent<LevelManager>();
        builder->library = &library;
    }
    // Instantiates one stage outside any level. SetPositionAndRotation overwrites its two
    // arguments with the exit point and exit direction, which are then kept in lastExit and
    // lastDirection: stage 1 entered at (2,0,3) along +X leaves (12,0,3). The id must exist in the
    // library, since the template is used without a check.
    qo_stage* PlaceOne(int id, Vector3 position, Vector3 direction) {
        const StageTemplate* t = library.FindObstacle(id);
        GameObject* go = scene.Instantiate(t->prefab);
        qo_stage* stage = go->GetComponent<qo_stage>();
        stage->SetPositionAndRotation(position, direction);
        lastExit = position;
        lastDirection = direction;
        return stage;
    }
    // Sets only the id and the stage list; the other fields of the level keep their defaults. The
    // id matters, as CreateLevel keeps the present course when it is given the same one again.
    LevelRef MakeLevel(int id, std::vector<int> stages) {
        auto l = std::make_shared<Level>();
        l->levelId = id;
        l->obstacleIds = std::move(stages);
        return l;
    }
    // Object names in course order, start stage first; empty until a level has been created.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& s : builder->_stages) out.push_back(s->gameObject()->name);
        return out;
    }
    // Declared before the scene, so it is built first and destroyed last and still catches what
    // the scene logs while it is torn down.
    LogCapture log;
    Scene scene;
    StageLibrary library;
    LevelManager* builder = nullptr;
    Vector3 lastExit, lastDirection;
};

TEST_F(CourseTest, LibrarySortsTemplatesByTheirIds) {
    EXPECT_EQ(library.startStage.stageId, 0);
    EXPECT_EQ(library.finishStage.stageId, 99);
    // The start and the finish have their own slots and are not counted among these three.
    ASSERT_EQ(library.stages.size(), 3u);
    EXPECT_EQ(library.funStages.size(), 1u);
    EXPECT_EQ(library.FindObstacle(3)->stageDirection, StageDirection::Left);
    // The message after << is evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(CourseTest, PlacementTurnsByTheEntryDirection) {
    struct Case {
        Vector3 direction;
        float yaw;
        Vector3 exit;
    };
    // The straight fixture runs 10 along +Z from the origin.
    for (const Case& c : {Case{{1, 0, 0}, 90, {12, 0, 3}}, Case{{-1, 0, 0}, -90, {-8, 0, 3}}, Case{{0, 0, 1}, 0, {2, 0, 13}}}) {
        qo_stage* stage = PlaceOne(1, {2, 0, 3}, c.direction);
        // eulerAngles gives angles from 0 to 360, so a turn of -90 is compared as 270.
        EXPECT_NEAR(stage->Rotation.eulerAngles().y, c.yaw < 0 ? 360 + c.yaw : c.yaw, 1e-3);
        // The exit is the entry plus 10 along the entry direction, as in (2,0,3) + 10 * (-1,0,0) =
        // (-8,0,3).
        EXPECT_EQ(lastExit, c.exit);
        EXPECT_EQ(lastDirection, c.direction);
        EXPECT_EQ(stage->transform().position(), Vector3(2, 0, 3));
        // The obstacle turned with the stage: its offset (1,0,5) now points along the entry direction.
        const Vector3 offset = stage->obstacle->transform().localPosition();
        // The turn shows in the obstacle's own local position and rotation. For a yaw of 90 the
        // offset (1,0,5) becomes (5,0,-1).
        EXPECT_EQ(offset, Quaternion::AngleAxis(c.yaw, Vector3::up()) * Vector3(1, 0, 5));
        EXPECT_EQ(stage->obstacle->transform().localRotation(), Quaternion::AngleAxis(c.yaw, Vector3::up()));
    }
}

TEST_F(CourseTest, MovementFollowsThePathAndReportsTheEnd) {
    qo_stage* stage = PlaceOne(1, {}, {0, 0, 1});
    GameObject* go = scene.CreateGameObject("racer");
    auto* racer = go->AddComponent<FixtureRacer>();
    // No other frame runs in this test, so every evaluation below uses the same 0.25 s and a full
    // step is 2 * 0.25 = 0.5.
    scene.Frame(0.25f);  // deltaTime 0.25
    EXPECT_FLOAT_EQ(stage->StageLength(), 10);
    EXPECT_FLOAT_EQ(stage->CalculateSpeedForActor(racer), 2);  // base 2, no entries: run at 1

    MovementData m = stage->EvaluateMovementVector(racer);
    EXPECT_FLOAT_EQ(racer->CurrentDistanceInStage, 0.5f);
    EXPECT_EQ(m.MoveDistance, Vector3(0, 0, 0.5f));
    EXPECT_EQ(m.MoveDirection, Vector3(0, 0, 1));
    EXPECT_EQ(m.moveType, MoveType::run);

    racer->forward = 0;  // standing still: no displacement, same distance
    m = stage->EvaluateMovementVector(racer);
    EXPECT_EQ(m.MoveDistance, Vector3::zero());
    EXPECT_FLOAT_EQ(racer->CurrentDistanceInStage, 0.5f);
    EXPECT_EQ(racer->completions, 0);

    racer->forward = 1;
    racer->CurrentDistanceInStage = 9.75f;  // the last step overshoots: clamped, completed
    // 9.75 + 0.5 would be 10.25, but the path ends at 10, so only the remaining 0.25 is handed out
    // as displacement.
    m = stage->EvaluateMovementVector(racer);
    EXPECT_FLOAT_EQ(racer->CurrentDistanceInStage, 10);
    EXPECT_EQ(m.MoveDistance, Vector3(0, 0, 0.25f));
    // Still 0 after the standing move above, so this single completion comes from reaching the
    // end.
    EXPECT_EQ(racer->completions, 1);
}

// A move starts from the racer's last point on the path; that point must be the path's as it
// is now, on the stage the racer is on now.
TEST_F(CourseTest, AMoveStartsFromThePathAsItIsNow) {
    qo_stage* stage = PlaceOne(1, {}, {0, 0, 1});
    auto* racer = scene.CreateGameObject("racer")->AddComponent<FixtureRacer>();
    racer->runReady = true;
    scene.Frame(0.25f);  // 2 m/s for 0.25 s: 0.5 m a move
    // The look ahead and the heading are the path's at the new distance, as a fresh reading gives.
    auto expectFresh = [&](qo_stage* on, const MovementData& m, float ahead) {
        // Compares with a new reading of the spline at the racer's present distance, so a heading
        // kept from an earlier state of the path would show up here.
        EXPECT_EQ(m.MoveDirection, on->GetSplineResultForDistance(racer->CurrentDistanceInStage).forward);
        EXPECT_EQ(racer->lastLook, on->GetSplineResultForDistance(ahead).position);
    };
    MovementData m = stage->EvaluateMovementVector(racer);
    EXPECT_EQ(m.MoveDistance, Vector3(0, 0, 0.5f));
    // One move is 0.5, so the look ahead is 0.5 + 40 * 0.5 = 20.5, cut to the path length of 10.
    expectFresh(stage, m, 10);  // 40 moves ahead, clamped to the end

    // Changes the path between two moves. A start point remembered from before the lift would put
    // the 1 unit of height into MoveDistance.
    stage->SetSplineYPositionOffset(1);  // the road raised under the racer: no jump up
    m = stage->EvaluateMovementVector(racer);
    EXPECT_EQ(m.MoveDistance, Vector3(0, 0, 0.5f));
    expectFresh(stage, m, 10);

    racer->forward = 0;  // standing: every reading is the kept point
    m = stage->EvaluateMovementVector(racer);
    EXPECT_EQ(m.MoveDistance, Vector3::zero());
    // Two moves of 0.5 have brought the racer to distance 1. With no speed the look ahead adds
    // nothing, so the point looked at is the one it stands on.
    expectFresh(stage, m, 1);

    // The same distance on another stage, 5 m to the side: its own path, not the last one.
    qo_stage* next = PlaceOne(1, {5, 0, 0}, {0, 0, 1});
    racer->forward = 1;
    // The racer still has distance 1, now read on the new stage: from (5,0,1) to (5,0,1.5).
    // Starting from the point kept for the old stage would add the 5 units sideways to the move.
    m = next->EvaluateMovementVector(racer);
    EXPECT_EQ(m.MoveDistance, Vector3(0, 0, 0.5f));
    expectFresh(next, m, 10);
}

TEST_F(CourseTest, SegmentsCarryTheirMoveTypeAndSpeed) {
    qo_stage* stage = PlaceOne(3, {}, {0, 0, 1});
    auto* racer = scene.CreateGameObject("racer")->AddComponent<FixtureRacer>();
    racer->runReady = true;
    scene.Frame(0.1f);
    EXPECT_EQ(stage->GetAnimationDataForDistance(2).moveType, MoveType::run);
    EXPECT_EQ(stage->GetAnimationDataForDistance(5).moveType, MoveType::unbalancedRun);
    // Distance 5 lies past the corner: the path runs 4 along +Z and then turns to -X, into the
    // segment with its own move type.
    racer->CurrentDistanceInStage = 5;
    // The base speed of 2 times the segment's factor of 0.5.
    EXPECT_FLOAT_EQ(stage->CalculateSpeedForActor(racer), 1);  // speed factor 0.5
    const MovementData m = stage->EvaluateMovementVector(racer);
    EXPECT_EQ(m.moveType, MoveType::unbalancedRun);
    EXPECT_EQ(m.MoveDirection, Vector3(-1, 0, 0));  // linear path: along the segment
    EXPECT_NE(racer->lastLook, Vector3::zero());    // a running racer leans toward a point ahead
    // A racer put back on the path by position gets its distance from the projection.
    racer->transform().SetPosition({-2, 0.5f, 4.3f});
    // The position is off the path in height and to the side; the nearest path point drops the 0.5
    // of height and the 0.3 beyond the corner line.
    EXPECT_EQ(stage->ReCalculateCurrentPosition(racer), Vector3(-2, 0, 4));
    // 4 units up to the corner plus 2 along -X give 6. The call writes this distance into the
    // racer as well as returning the point.
    EXPECT_NEAR(racer->CurrentDistanceInStage, 6, 1e-3);
    // A null racer is accepted and gives the zero vector.
    EXPECT_EQ(stage->ReCalculateCurrentPosition(nullptr), Vector3::zero());
}

TEST_F(CourseTest, HeightAndAnimationQueries) {
    qo_stage* flat = PlaceOne(1, {0, 2, 0}, {0, 0, 1});
    // The whole path lies at height 2, yet the result does not rise above 0; only depths below 0
    // come through.
    EXPECT_FLOAT_EQ(flat->GetMinYPosition(), 0);  // above 0: reported as 0
    qo_stage* dip = PlaceOne(5, {}, {0, 0, 1});
    EXPECT_FLOAT_EQ(dip->GetMinYPosition(), -3);
    // The offset counts in the minimum: -3 + 3 = 0.
    dip->SetSplineYPositionOffset(3);
    EXPECT_FLOAT_EQ(dip->GetMinYPosition(), 0);
    // -2 is the answer for a stage that has no obstacle animation to ask.
    EXPECT_FLOAT_EQ(dip->GetCurrentAnimTime(), -2);  // no obstacle animation
}

TEST_F(CourseTest, NormalLevelChainsLiftsAndMeasures) {
    // With fun stages possible, the list of names below would depend on the random draws.
    TLX_FirebaseController::FunStageFrequency = 0;
    builder->CreateLevel(MakeLevel(7, {1, 5, 1, 3}), false);
    // Obstacles are numbered by their place in the course and not by stage id, so the ids 1, 5, 1,
    // 3 become Obstacle1 to Obstacle4.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Initial Stage", "Obstacle1", "Obstacle2", "Obstacle3", "Obstacle4",
                                                 "Final Stage"}));
    // Chained: every entry is the previous exit.
    float total = 0, lowest = 1e9f;
    for (std::size_t i = 0; i < builder->_stages.size(); ++i) {
        qo_stage* s = builder->_stages[i].get();
        const auto& pts = s->splineComputer->GetPoints();
        if (i > 0) {
            EXPECT_EQ(pts.front().position, builder->_stages[i - 1]->splineComputer->GetPoints().back().position);
        }
        // Spline points are gathered over the entire course, so the lift is checked against its
        // lowest point, wherever that is.
        for (const auto& p : pts) lowest = std::min(lowest, p.position.y);
        total += s->StageLength();
    }
    EXPECT_NEAR(lowest, 0, 1e-4);  // the dip's -3 was lifted to 0
    EXPECT_NEAR(builder->TotalLevelLength, total, 1e-3);
    // The builder itself carries the lift, by the depth of the dip, so all stages rise together
    // and stay joined.
    EXPECT_NEAR(builder->transform().position().y, 3, 1e-4);
    // Two copies of stage 1, and the finish effect was found.
    EXPECT_NE(builder->_stages[1].get(), builder->_stages[3].get());
    EXPECT_TRUE(builder->LevelEndParticle);
    EXPECT_TRUE(builder->_stages.back()->finalStage);
    // The course has six stages, so neither 99 nor -4 is a position in it; the answers are the two
    // ends, not null.
    EXPECT_EQ(builder->GetStage(99), builder->_stages.back().get());
    EXPECT_EQ(builder->GetStage(-4), builder->_stages.front().get());
}

TEST_F(CourseTest, SameLevelTwiceKeepsTheFirstCourse) {
    builder->CreateLevel(MakeLevel(7, {1, 1}), false);
    // A copy of the references, kept to compare with the later course and to see the old stages
    // go.
    const auto first = builder->_stages;
    int created = 0;
    // Subscribed after the first course was built, so only later creations are counted.
    builder->onLevelCreated += [&] { ++created; };
    builder->CreateLevel(MakeLevel(7, {1, 1}), false);
    EXPECT_EQ(builder->_stages, first);
    // The level id is the one already built, so the call neither rebuilds the course nor raises
    // the event.
    EXPECT_EQ(created, 0);
    builder->CreateLevel(MakeLevel(8, {1}), false);
    EXPECT_EQ(created, 1);
    scene.Frame(0.1f);  // the old course goes at the end of the frame
    // A reference to a destroyed object tests false; right after CreateLevel the old stage would
    // still exist.
    EXPECT_FALSE(first[1]);
}

TEST_F(CourseTest, UnknownStageIdIsSkippedWithAnError) {
    builder->CreateLevel(MakeLevel(12, {1, 77, 3}), false);
    EXPECT_TRUE(log.Has("level 12 names stage 77"));
    EXPECT_EQ(builder->_stages.size(), 4u);  // start, 1, 3, finish
}

TEST_F(CourseTest, FunStagesNeverFollowTheLastObstacle) {
    TLX_FirebaseController::FunStageFrequency = 100;
    builder->CreateLevel(MakeLevel(20, {1}), false);  // one obstacle: never
    // Start, one obstacle and finish: even at a frequency of 100 no fun stage is added.
    EXPECT_EQ(builder->_stages.size(), 3u);
    for (int seed = 0; seed < 20; ++seed) {
        // Twenty seeds give the placement different draws, so a fun stage after the last obstacle
        // would not go unseen through one lucky draw.
        Random::InitState(static_cast<std::uint64_t>(seed));
        // Every round needs a new level id, as a repeated one would keep the course of the round
        // before.
        builder->CreateLevel(MakeLevel(100 + seed, {1, 3}), false);
        const auto names = Names();
        // Start, obstacle, fun stage, obstacle, finish. The assert also keeps names[2] below
        // within range.
        ASSERT_EQ(names.size(), 5u);
        EXPECT_EQ(names[2], "FunStage");  // f can only be 0 with two obstacles
    }
}

TEST_F(CourseTest, TestAndBonusLevels) {
    // With this off the builder ignores the level it is handed, here with just stage 5, and makes
    // its own level -1 from all the library's ordinary stages.
    builder->useLevelStages = false;
    builder->CreateLevel(MakeLevel(1, {5}), false);
    EXPECT_EQ(builder->CurrentLevel->levelId, -1);
    EXPECT_EQ(builder->CurrentLevel->levelType, LevelType::TestLevel);
    EXPECT_EQ(builder->_stages.size(), library.stages.size() + 2);
    // The bonus id varies within 1000 to 1499, so several are made to check the range.
    for (int i = 0; i < 10; ++i) {
        // The bonus flag needs no level, and it takes precedence over useLevelStages, which is
        // still off.
        builder->CreateLevel(nullptr, true);
        EXPECT_GE(builder->CurrentLevel->levelId, 1000);
        EXPECT_LT(builder->CurrentLevel->levelId, 1500);
        EXPECT_EQ(builder->CurrentLevel->levelType, LevelType::BonusLevel);
    }
}

TEST_F(CourseTest, DecisionPointsKnowTheirStageAndDepth) {
    qo_stage* stage = PlaceOne(1, {}, {1, 0, 0});
    auto* point = stage->gameObject()->GetComponentInChildren<AI::qo_D_Point>();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetStage(), stage);
    EXPECT_FLOAT_EQ(point->Length, 1.5f);
    // The stage was entered along +X, so a point set 3 ahead along +Z in the template ends up at
    // (3,0,0).
    EXPECT_EQ(point->transform().localPosition(), Vector3(3, 0, 0));  // turned with the stage
}

struct BrokenCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from case to case.
    const char* name;
    const char* json;
    // A part of the single line the loader must log: where the fault lies and what is wrong or
    // which limit was passed.
    const char* expect;
};

class BrokenTemplateTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenTemplateTest, IsReportedOnceAndLeftOut) {
    Course::RegisterStageComponents();
    LogCapture log;
    const auto& c = GetParam();
    // With exceptions off, a typing slip in a case gives a discarded value instead of ending the
    // test with a throw.
    auto json = nlohmann::json::parse(c.json, nullptr, false);
    EXPECT_EQ(Course::TemplateLoader::LoadJson(json, "fixture.json"), nullptr);
    // Asserted, not just expected, because the checks below index the first line.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("fixture.json"), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(c.expect), std::string::npos) << log.lines[0];
}

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of BrokenCase.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Each case has one fault. Some sit just past what a type can hold: 4294967297 is 2^32 + 1 and
// would wrap to 1 in 32 bits, and 1e39 is beyond the largest float. PathTooLong goes 4000 out and
// 4000 back, so it is the length along the path, 8000, that counts and not the distance between
// its ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenTemplateTest,
    ::testing::Values(
        BrokenCase{"UnknownComponent", R"({"name":"S","components":[{"type":"Teleporter"}]})", "Teleporter: unknown component"},
        BrokenCase{"MissingField", R"({"name":"S","components":[{"type":"qo_stage","spline":""}]})", "qo_stage.stageId: missing"},
        BrokenCase{"MistypedField",
                   R"({"name":"S","components":[{"type":"BoxCollider","size":"big"}]})", "BoxCollider.size: expected [x, y, z]"},
        BrokenCase{"DanglingPath", R"({"name":"S","components":[{"type":"qo_stage","stageId":1,"spline":"Nope"}]})",
                   "no object at path \"Nope\""},
        BrokenCase{"BadChild", R"({"name":"S","children":[{"name":"A","colour":1}]})", "A.colour: unknown object field"},
        BrokenCase{"DuplicateNames", R"({"name":"S","children":[{"name":"A"},{"name":"A"}]})", "two children named"},
        BrokenCase{"NoWindows", R"({"name":"S","components":[{"type":"qo_D_Point","windows":[]}]})", "at least one"},
        // Bounded input: what would stall a load or overflow a number is refused with its limit.
        BrokenCase{"PathTooLong",
                   R"({"name":"S","components":[{"type":"SplineComputer","points":[[0,0,0],[0,0,4000],[0,0,0]]}]})",
                   "SplineComputer.points: the path is 8000 units long, more than the limit of 1000"},
        BrokenCase{"CoordinateOutOfRange",
                   R"({"name":"S","components":[{"type":"SplineComputer","points":[[0,0,0],[0,0,1e9]]}]})",
                   "numbers must lie within +-1000000"},
        BrokenCase{"NumberBeyondFloat", R"({"name":"S","components":[{"type":"SphereCollider","radius":1e300}]})",
                   "SphereCollider.radius: numbers must lie within +-1000000"},
        BrokenCase{"IntegerBeyond32Bits", R"({"name":"S","layer":4294967297})", "layer: outside the range of a 32-bit integer"},
        BrokenCase{"TooManySegments",
                   R"({"name":"S","components":[{"type":"MeshRenderer","mesh":{"shape":"cylinder","segments":100000000}}]})",
                   "mesh.segments: must be 3..256"},
        BrokenCase{"CurveKeyBeyondFloat",
                   R"({"name":"S","components":[{"type":"AnimationScript","curve":[[0,0,0,0],[1,1e39,0,0]]}]})",
                   "AnimationScript.curve[1]: expected [time, value, inTangent, outTangent] of numbers within +-1000000"},
        BrokenCase{"RampSampleBeyondFloat",
                   R"({"name":"S","components":[{"type":"PhysicsSimulation","movePoints":[[0,0,1e300,0]]}]})",
                   "PhysicsSimulation.movePoints[0]: expected [x, y, z, state 0..3]"},
        BrokenCase{"TooManyParticles", R"({"name":"S","components":[{"type":"ParticleSystem","maxParticles":2000000000}]})",
                   "maxParticles: must be 0..10000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateFiles, BadJsonAndMissingFilesAreReported) {
    LogCapture log;
    EXPECT_EQ(Course::TemplateLoader::LoadFile("/nonexistent/stage.json"), nullptr);
    EXPECT_TRUE(log.Has("cannot open"));
}

// Sizes no stage reaches: each is refused with one line naming its limit, quickly.
TEST(TemplateFiles, TreesAndListsPastTheLimitsAreRefused) {
    Course::RegisterStageComponents();
    // Builds a chain of single children below the root: nested(1) is a root with one child. The
    // root does not count as a level, so nested(32) loads and nested(33) is refused.
    auto nested = [](int depth) {
        std::string text = R"({"name":"S")";
        for (int i = 0; i < depth; ++i) text += R"(,"children":[{"name":"c")";
        for (int i = 0; i < depth; ++i) text += "}]";
        return text + "}";
    };
    // Makes the root plus that many children, so 4096 children are 4097 objects and 4095 just fit.
    // The names are numbered because two children with the same name are a fault of their own.
    auto wide = [](int children) {
        std::string text = R"({"name":"S","children":[)";
        for (int i = 0; i < children; ++i) text += (i ? "," : "") + std::string(R"({"name":"c)") + std::to_string(i) + "\"}";
        return text + "]}";
    };
    // Points stand 0.01 apart, so even 5000 of them make a path of about 50 units, well under the
    // length limit of 1000, and only their count is at fault.
    auto points = [](int n) {
        std::string text = R"({"name":"S","components":[{"type":"SplineComputer","points":[)";
        for (int i = 0; i < n; ++i) text += (i ? "," : "") + std::string("[0,0,") + std::to_string(i * 0.01) + "]";
        return text + "]}]}";
    };
    auto components = [](int n) {
        std::string text = R"({"name":"S","components":[)";
        for (int i = 0; i < n; ++i) text += (i ? "," : "") + std::string(R"({"type":"BoxCollider"})");
        return text + "]}";
    };
    // Sizes come partly from the constants while the texts spell the numbers out, so changing a
    // limit means changing its text here. The two point lists meet different limits: 300 passes
    // the general list limit of 4096 and fails the spline's 256, while 5000 fails the general one
    // first.
    const std::pair<std::string, const char*> cases[] = {
        {nested(Course::TemplateLimits::kMaxDepth + 1), "nested deeper than the limit of 32 levels"},
        {wide(Course::TemplateLimits::kMaxObjects), "more objects than the limit of 4096"},
        {points(300), "300 points, more than the limit of 256"},
        {points(5000), "holds 5000 entries, more than the limit of 4096"},
        {components(65), "holds 65 components, more than the limit of 64"},
    };
    for (const auto& [text, expect] : cases) {
        SCOPED_TRACE(expect);
        // A new capture for every case, so the count of one line below belongs to this case alone.
        LogCapture log;
        auto json = nlohmann::json::parse(text, nullptr, false);
        // Makes sure the generated text is valid JSON, so that the refusal comes from the limit
        // and not from bad syntax.
        ASSERT_FALSE(json.is_discarded());
        EXPECT_EQ(Course::TemplateLoader::LoadJson(json, "big.json"), nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(expect), std::string::npos) << log.lines[0].substr(0, 300);
    }
    // The deepest and widest trees within the limits still load.
    LogCapture log;
    EXPECT_NE(Course::TemplateLoader::LoadJson(nlohmann::json::parse(nested(Course::TemplateLimits::kMaxDepth)), "deep.json"), nullptr);
    EXPECT_NE(Course::TemplateLoader::LoadJson(nlohmann::json::parse(wide(Course::TemplateLimits::kMaxObjects - 1)), "wide.json"), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.lines[0];
}

// A directory, an oversized file or a file nested past the parser's limit where a stage file
// should be: one line each, the other stages still load, nothing throws.
TEST(TemplateFiles, WhatIsNotAStageFileIsReportedAndSkipped) {
    testing_support::TempDir dir;
    // Creates the target directory and fills it with copies, so the faulty files never touch the
    // shared fixtures.
    std::filesystem::copy(std::string(DD_TEST_FIXTURES) + "/stages", dir.path() + "/stages");
    const std::string stages = dir.path() + "/stages";
    // Counted before the bad files are added and before the log is captured, as the figure the
    // later load has to match.
    const std::size_t shipped = StageLibrary::LoadDirectory(stages).stages.size();
    ASSERT_GT(shipped, 0u);
    std::filesystem::create_directory(stages + "/50-a-directory.json");
    // One byte over the limit. The file is only blanks, so a loader that parsed before checking
    // the size would report bad JSON instead. The temporary stream closes at the end of the
    // statement, so the file is complete before the load.
    std::ofstream(stages + "/51-huge.json") << std::string(ToolScripts::kMaxDataFileBytes + 1, ' ');
    // The brackets balance, so depth is the only fault: 100 levels against 64.
    std::ofstream(stages + "/52-deep.json") << std::string(100, '[') << std::string(100, ']');
    LogCapture log;
    const StageLibrary lib = StageLibrary::LoadDirectory(stages);
    EXPECT_EQ(lib.stages.size(), shipped);
    EXPECT_TRUE(log.Has("50-a-directory.json left out: not a regular file"));
    EXPECT_TRUE(log.Has("51-huge.json left out: larger than the limit of 4194304 bytes"));
    EXPECT_TRUE(log.Has("52-deep.json left out: nested deeper than the limit of 64 levels"));
    EXPECT_EQ(log.lines.size(), 3u);
}

}  // namespace

namespace {

// Drops every object of a template tree (below the root) tagged `tag`.
void DropObjects(nlohmann::json& node, const std::string& tag) {
    // Leaves a node without children as it is; indexing the missing key below would add a null
    // entry to it.
    if (!node.contains("children")) return;
    auto& kids = node["children"];
    for (auto it = kids.begin(); it != kids.end();) {
        if (it->value("tag", "") == tag) {
            // erase returns the element after the removed one, so the iterator moves on by itself
            // here and by ++it in the other branch. The object's whole subtree goes with it.
            it = kids.erase(it);
        } else {
            DropObjects(*it, tag);
            ++it;
        }
    }
}

// Writes a copy of a stage file that lacks the objects with the tag, replacing any file already at
// the target. The source is only read.
void CopyWithout(const std::string& from, const std::string& to, const std::string& tag) {
    std::ifstream in(from);
    nlohmann::json j = nlohmann::json::parse(in);
    DropObjects(j, tag);
    std::ofstream(to) << j.dump();
}

// Each file is read once and its tree shared by the loader and the checks after it: every kind
// of fault still gives its one line, in file order, and leaves out exactly what it did.
TEST(TemplateFiles, EveryFaultIsReportedOnceInFileOrder) {
    testing_support::TempDir dir;
    std::filesystem::copy(std::string(DD_TEST_FIXTURES) + "/stages", dir.path() + "/stages");
    const std::string stages = dir.path() + "/stages";
    const std::size_t shipped = StageLibrary::LoadDirectory(stages).stages.size();
    std::ofstream(stages + "/02-broken.json") << "{\"name\": \"Broken\", ";
    std::ofstream(stages + "/04-unknown.json") << R"({"name": "Odd", "components": [{"type": "NoSuchThing"}]})";
    std::ofstream(stages + "/06-no-id.json") << R"({"name": "Plain"})";
    // Uses the game's real stage 13, without its landing. This fault is only a warning, so the
    // stage still joins the library.
    CopyWithout(std::string(DD_ASSET_DIR) + "/stages/13-swing-gap.json", stages + "/13-swing-gap.json", "Ground");
    // A bonus stage without its trigger is refused, unlike the swing stage above.
    CopyWithout(std::string(DD_ASSET_DIR) + "/stages/50-bonus-saw-run.json", stages + "/50-bonus-saw-run.json", "MovePoint");
    LogCapture log;
    const StageLibrary lib = StageLibrary::LoadDirectory(stages);
    // In order of file name, as the number prefixes set it. The second entry stops before the
    // reason, which is checked on its own below.
    const std::vector<std::string> expected = {
        "02-broken.json left out: not valid JSON",
        "04-unknown.json left out: ",
        "06-no-id.json left out: its root has no qo_stage with an integer stageId",
        "13-swing-gap.json (stage 13 \"Swing gap\"): no landing tagged \"Ground\" with a collider; racers reaching it will fall and respawn",
        "50-bonus-saw-run.json left out: a bonus stage needs a trigger tagged \"MovePoint\"",
    };
    ASSERT_EQ(log.lines.size(), expected.size()) << ::testing::PrintToString(log.lines);
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NE(log.lines[i].find(expected[i]), std::string::npos) << log.lines[i];
    EXPECT_NE(log.lines[1].find("unknown component type"), std::string::npos) << log.lines[1];
    // The swing stage still loads (its racers fall); the bonus stage and the bad files do not.
    EXPECT_EQ(lib.stages.size(), shipped + 1);
    EXPECT_NE(lib.FindObstacle(13), nullptr);
    EXPECT_TRUE(lib.bonusStages.empty());
}

}  // namespace
