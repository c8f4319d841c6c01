/*
 * Checks spline paths, keyframe curves and tweens against values worked out by hand or measured a
 * second way. Spline tests build a path with the fixture's Make and play Evaluate, Project, Travel
 * and CalculateLength off against each other: percent is shared out equally per segment, while
 * travel and length are in metres. Tween tests start a tween on a scene object and step the scene
 * by fixed frame times, so their expected values depend on the exact number of frames run. The
 * fixtures reset the global Time before each test and hold a log catcher, which lets bad input be
 * checked by counting warnings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/spline/Spline.h"

using namespace engine;

namespace {

// Counts warnings and errors so bad input is seen to be reported, and keeps stderr quiet.
struct LogCatcher {
    // Handle from AddSink, needed to take the same sink out again.
    int token;
    int lines = 0;
    LogCatcher() {
        Log::SetStderr(false);
        // The sink captures this, so the catcher must stay where it was built until its destructor
        // has run. The comparison adds 1 for Warning and above and 0 below, which relies on
        // LogLevel being ordered by severity.
        token = Log::AddSink([this](LogLevel level, const std::string&) { lines += level >= LogLevel::Warning; });
    }
    ~LogCatcher() {
        // Must happen before the object goes away, or a later log line would write through a
        // dangling pointer.
        Log::RemoveSink(token);
        Log::SetStderr(true);
    }
};

// The tolerance applies to each axis by itself, not to the distance between the points.
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A frame is sane when it is finite, unit and orthogonal, right handed the engine's way.
void ExpectSaneFrame(const SplineSample& s) {
    // Position and size need their own finite check; a NaN in forward, up or percent already fails
    // the comparisons below.
    for (float v : {s.position.x, s.position.y, s.position.z, s.size}) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(s.forward.magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR(s.up.magnitude(), 1.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Dot(s.forward, s.up), 0.0f, 1e-4f);
    // Right is up cross forward: with up +Y and forward +Z that gives +X. Swapping the operands
    // would flip the sign.
    ExpectNear(s.right, Vector3::Cross(s.up, s.forward));
    EXPECT_GE(s.percent, 0.0);
    EXPECT_LE(s.percent, 1.0);
}

// Sets positions alone; normal and size keep the defaults of SplinePoint.
std::vector<SplinePoint> Points(std::initializer_list<Vector3> positions) {
    std::vector<SplinePoint> out;
    for (const Vector3& p : positions) out.push_back(SplinePoint{p});
    return out;
}

// Five points on a circle of radius 20 about (20, 0, 0): a gentle curve to the right.
std::vector<SplinePoint> Arc() {
    std::vector<SplinePoint> out;
    for (int i = 0; i < 5; ++i) {
        // Runs from 0 to 90 degrees: i = 0 gives (0, 0, 0), heading along +Z, and i = 4 gives (20,
        // 0, 20).
        const float a = static_cast<float>(i) * 22.5f * Mathf::Deg2Rad;
        out.push_back(SplinePoint{Vector3(20.0f - 20.0f * std::cos(a), 0.0f, 20.0f * std::sin(a))});
    }
    return out;
}

// Arc length measured independently of the spline's table.
double DenseLength(const SplineComputer& s, double from, double to) {
    constexpr int kSteps = 20000;
    double sum = 0;
    Vector3 prev = s.EvaluatePosition(from);
    for (int i = 1; i <= kSteps; ++i) {
        // Multiplying by the double span before dividing keeps i / kSteps from becoming an integer
        // division, which would give 0 until the last step.
        const Vector3 p = s.EvaluatePosition(from + (to - from) * i / kSteps);
        sum += Vector3::Distance(prev, p);
        prev = p;
    }
    return sum;
}

struct SplineTest : ::testing::Test {
    void SetUp() override { Time::Reset(); }
    // Each call adds a new object to the scene, so a test can hold several paths at once. The
    // component belongs to the scene, and the returned reference is good for as long as that
    // object lives.
    SplineComputer& Make(std::vector<SplinePoint> points, SplineType type = SplineType::CatmullRom) {
        auto* s = scene.CreateGameObject("road")->AddComponent<SplineComputer>();
        s->SetType(type);
        s->SetPoints(std::move(points));
        return *s;
    }
    // Members are destroyed in reverse order, so the catcher outlives the scene and still catches
    // what is logged during its teardown.
    LogCatcher log;
    Scene scene;
};

// ---- evaluation -------------------------------------------------------------

TEST_F(SplineTest, LinearPolylineLengthEvaluateAndTravel) {
    // 3 m along +Z, then 4 m along +X.
    auto& s = Make(Points({{0, 0, 0}, {0, 0, 3}, {4, 0, 3}}), SplineType::Linear);
    // 3 + 4 = 7. The first half by percent is the first of two segments, hence 3 m and not 3.5 m.
    EXPECT_DOUBLE_EQ(s.CalculateLength(), 7.0);
    EXPECT_NEAR(s.CalculateLength(0.0, 0.5), 3.0, 1e-6);

    // 0.25 is the middle of the first segment, 1.5 m along +Z; 0.75 is the middle of the second, 2
    // m along +X.
    const SplineSample a = s.Evaluate(0.25);
    ExpectNear(a.position, {0, 0, 1.5f});
    ExpectNear(a.forward, Vector3::forward());
    const SplineSample b = s.Evaluate(0.75);
    ExpectNear(b.position, {2, 0, 3});
    ExpectNear(b.forward, Vector3::right());

    // 5 m in is 2 m past the corner, which by segment percent is 0.75.
    EXPECT_NEAR(s.Travel(0.0, 5.0f), 0.75, 1e-6);
}

TEST_F(SplineTest, CatmullRomPassesThroughEveryPoint) {
    // The gaps run from 1 m to about 18 m on purpose: point i must sit at percent i / (n - 1)
    // however uneven the spacing, so index 3 of these 6 points is at 0.6.
    const auto pts = Points({{0, 0, 0}, {1, 0, 4}, {-2, 1, 9}, {-2, 1, 10}, {6, 0, 12}, {7, -1, 30}});
    auto& s = Make(pts);
    for (std::size_t i = 0; i < pts.size(); ++i)
        ExpectNear(s.Evaluate(static_cast<double>(i) / (pts.size() - 1)).position, pts[i].position);
}

TEST_F(SplineTest, CatmullRomTangentsOnLineAndRightAngle) {
    // Each component of the unit vector halfway between +Z and +X. The corner's two neighbours are
    // both 5 m away, so its tangent splits the turn evenly; the end points follow their own end
    // segment.
    const float d = 1.0f / std::sqrt(2.0f);
    struct Case {
        const char* name;
        std::vector<SplinePoint> points;
        double percent;
        Vector3 forward;
    };
    const std::vector<Case> cases = {
        {"line start", Points({{0, 0, 0}, {0, 0, 5}, {0, 0, 10}}), 0.0, {0, 0, 1}},
        {"line middle point", Points({{0, 0, 0}, {0, 0, 5}, {0, 0, 10}}), 0.5, {0, 0, 1}},
        {"line end", Points({{0, 0, 0}, {0, 0, 5}, {0, 0, 10}}), 1.0, {0, 0, 1}},
        {"turn start", Points({{0, 0, 0}, {0, 0, 5}, {5, 0, 5}}), 0.0, {0, 0, 1}},
        {"turn corner", Points({{0, 0, 0}, {0, 0, 5}, {5, 0, 5}}), 0.5, {d, 0, d}},
        {"turn end", Points({{0, 0, 0}, {0, 0, 5}, {5, 0, 5}}), 1.0, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(Make(c.points).Evaluate(c.percent).forward, c.forward);
    }
}

TEST_F(SplineTest, UnevenlySpacedLineNeverDoublesBack) {
    // The uniform kind overshoots past z = 1 here and comes back; the centripetal kind must not.
    auto& s = Make(Points({{0, 0, 0}, {0, 0, 1}, {0, 0, 10}, {0, 0, 10.5f}}));
    // Starts below the first point's z of 0 so that the first comparison passes.
    float lastZ = -1;
    // 300 steps over three segments is 100 per segment, so steps 100 and 200 land on the inner
    // points, where the spacing jumps from 1 to 9 and from 9 to 0.5.
    for (int i = 0; i <= 300; ++i) {
        const SplineSample x = s.Evaluate(i / 300.0);
        EXPECT_GT(x.forward.z, 0.99f) << "at " << x.percent;
        EXPECT_GE(x.position.z, lastZ);
        lastZ = x.position.z;
    }
}

TEST_F(SplineTest, FrameConventionAndBankedNormals) {
    struct Case {
        const char* name;
        std::vector<SplinePoint> points;
        Vector3 up, right;
    };
    const Vector3 tilted = Vector3(1, 1, 0).normalized();
    // Expected right is up cross forward. For the bank, (a, a, 0) cross (0, 0, 1) is (a, -a, 0).
    // For the lean, taking the part along +Z out of (0, 1, 1) leaves (0, 1, 0); that normal isn't
    // of unit length either, so the frame has to normalise too.
    const std::vector<Case> cases = {
        {"+Z path, up +Y", Points({{0, 0, 0}, {0, 0, 10}}), {0, 1, 0}, {1, 0, 0}},
        {"+X path, up +Y", Points({{0, 0, 0}, {10, 0, 0}}), {0, 1, 0}, {0, 0, -1}},
        // A normal with a forward lean is straightened to be orthogonal to the path.
        {"lean", {{{0, 0, 0}, {0, 1, 1}}, {{0, 0, 10}, {0, 1, 1}}}, {0, 1, 0}, {1, 0, 0}},
        {"bank", {{{0, 0, 0}, tilted}, {{0, 0, 10}, tilted}}, tilted, {tilted.y, -tilted.x, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SplineSample x = Make(c.points).Evaluate(0.5);
        ExpectSaneFrame(x);
        ExpectNear(x.up, c.up);
        ExpectNear(x.right, c.right);
    }
    // Normals and sizes blend between points.
    auto& s = Make({{{0, 0, 0}, Vector3::up(), 1.0f}, {{0, 0, 10}, Vector3::right(), 3.0f}});
    // Halfway, the normals (0, 1, 0) and (1, 0, 0) mix to the diagonal, which has to be brought
    // back to unit length, and the size is (1 + 3) / 2 = 2.
    const SplineSample mid = s.Evaluate(0.5);
    ExpectNear(mid.up, Vector3(1, 1, 0).normalized());
    EXPECT_NEAR(mid.size, 2.0f, 1e-5f);
}

// ---- project, travel, length ------------------------------------------------

TEST_F(SplineTest, ProjectBesideBeforeAndAfterTheLine) {
    auto& s = Make(Points({{0, 0, 0}, {0, 0, 5}, {0, 0, 10}}));
    struct Case {
        const char* name;
        Vector3 point;
        double from, to;
        Vector3 expected;
    };
    // Each half of the percent range covers 5 m. With the range 0 to 0.5 the point at z = 8 is
    // held at z = 5, the range's end, not the path's. The backwards range 1 to 0.5 has to act as
    // 0.5 to 1: if it were ignored, the last case would give z = 2.
    const std::vector<Case> cases = {
        {"beside", {2, 0, 4}, 0, 1, {0, 0, 4}},
        {"above", {0, 3, 7.5f}, 0, 1, {0, 0, 7.5f}},
        {"before the start", {0, 1, -3}, 0, 1, {0, 0, 0}},
        {"after the end", {1, 0, 14}, 0, 1, {0, 0, 10}},
        {"past the range end", {0, 0, 8}, 0, 0.5, {0, 0, 5}},
        {"before the range start", {0, 0, 2}, 0.5, 1, {0, 0, 5}},
        {"range given backwards", {0, 0, 2}, 1, 0.5, {0, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(s.Project(c.point, c.from, c.to).position, c.expected, 1e-3f);
    }
}

TEST_F(SplineTest, ProjectFindsTheFootOnACurve) {
    auto& s = Make(Arc());
    for (double p : {0.03, 0.1, 0.37, 0.5, 0.61, 0.83, 0.97}) {
        // A 2 m offset is far less than the 20 m radius, so on either side the nearest point of
        // the path is the one the offset started from.
        for (float side : {-2.0f, 2.0f}) {
            // Stepping sideways along right leaves the path at a right angle, which is what makes
            // this sample the expected answer of Project.
            const SplineSample foot = s.Evaluate(p);
            const SplineSample got = s.Project(foot.position + foot.right * side);
            EXPECT_NEAR(got.percent, p, 1e-4) << "side " << side;
            ExpectNear(got.position, foot.position, 2e-3f);
        }
    }
}

TEST_F(SplineTest, TravelMovesTrueDistanceBothWaysAndClamps) {
    // By segment percent 0.5 sits at z = 1; true distance must still be honoured.
    auto& s = Make(Points({{0, 0, 0}, {0, 0, 1}, {0, 0, 10}}));
    struct Case {
        double from;
        float distance;
        Direction dir;
        float z;
    };
    // Distances past an end stop at that end: 100 m from the middle gives z = 10 or z = 0. A
    // negative distance reverses the direction, so -0.5 forward from z = 1 gives 0.5. From the
    // end, 3 m backward gives 10 - 3 = 7.
    const std::vector<Case> cases = {
        {0.0, 5.0f, Direction::Forward, 5.0f},   {1.0, 3.0f, Direction::Backward, 7.0f},
        {0.5, 100.0f, Direction::Forward, 10.f}, {0.5, 100.0f, Direction::Backward, 0.0f},
        {0.5, -0.5f, Direction::Forward, 0.5f},  {0.3, 0.0f, Direction::Forward, -1.0f},
    };
    for (const Case& c : cases) {
        const double p = s.Travel(c.from, c.distance, c.dir);
        const float expectZ = c.z < 0 ? s.EvaluatePosition(c.from).z : c.z;  // -1: stays put
        EXPECT_NEAR(s.EvaluatePosition(p).z, expectZ, 2e-3f) << c.from << " by " << c.distance;
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
    }
}

TEST_F(SplineTest, LengthsAreTrueAndAdditive) {
    auto& s = Make(Arc());
    EXPECT_NEAR(s.CalculateLength(), DenseLength(s, 0, 1), 5e-3);
    // A quarter circle of radius 20 is about 31.4 m; the spline is close to it.
    EXPECT_NEAR(s.CalculateLength(), 10.0 * Mathf::PI, 0.1);
    // One range inside the path, one nearly all of it, and one of about 3 mm that lies within a
    // single segment.
    for (auto [a, b] : std::vector<std::pair<double, double>>{{0.2, 0.7}, {0.01, 0.99}, {0.5, 0.5001}}) {
        // The tight 1e-9 demands that the three parts come from the same measure as the whole;
        // lengths estimated separately for each range would drift further apart than that.
        EXPECT_NEAR(s.CalculateLength(0, a) + s.CalculateLength(a, b) + s.CalculateLength(b, 1), s.CalculateLength(),
                    1e-9);
        EXPECT_DOUBLE_EQ(s.CalculateLength(a, b), s.CalculateLength(b, a));
        EXPECT_NEAR(s.CalculateLength(a, b), DenseLength(s, a, b), 5e-3);
        // Travel is the inverse of the length.
        EXPECT_NEAR(s.Travel(a, static_cast<float>(s.CalculateLength(a, b))), b, 1e-6);
    }
}

TEST_F(SplineTest, ChangesNotifyAndTheTableFollows) {
    auto& s = Make(Points({{0, 0, 0}, {0, 0, 10}}), SplineType::Linear);
    int rebuilds = 0;
    // Subscribed after Make, so building the first path isn't counted.
    s.onRebuild += [&] { ++rebuilds; };

    // One event for the whole set, not one per point.
    s.SetPoints(Points({{0, 0, 0}, {0, 0, 10}, {0, 0, 30}}));
    EXPECT_EQ(rebuilds, 1);
    // A table left over from the old points would still give 10 here.
    EXPECT_DOUBLE_EQ(s.length(), 30.0);
    // 20 m is 10 m into the second segment of 20 m, so Travel gives 0.75 and the position comes
    // out at z = 20.
    EXPECT_NEAR(s.EvaluatePosition(s.Travel(0, 20)).z, 20.0f, 1e-4f);

    s.SetPoint(2, SplinePoint{{0, 0, 50}});
    EXPECT_EQ(rebuilds, 2);
    EXPECT_DOUBLE_EQ(s.length(), 50.0);
    EXPECT_EQ(s.GetPoints()[2].position, Vector3(0, 0, 50));

    // A real change of kind, since this path was made Linear; setting the kind it already has
    // leaves the version alone, as a later test shows.
    s.SetType(SplineType::CatmullRom);
    EXPECT_EQ(rebuilds, 3);

    const int before = log.lines;
    // Index 7 is past the three points: the call is refused with a warning, and listeners aren't
    // told of a change that didn't happen.
    s.SetPoint(7, SplinePoint{});
    EXPECT_EQ(rebuilds, 3);
    EXPECT_GT(log.lines, before);
}

TEST_F(SplineTest, PoseIsEvaluatesPositionAndForwardBitForBit) {
    // Curves, a corner, coincident points (borrowed tangents), a single point and no point.
    std::vector<SplineComputer*> splines = {
        &Make(Arc()),
        &Make(Points({{0, 0, 0}, {0, 0, 3}, {4, 0, 3}}), SplineType::Linear),
        &Make(Points({{0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 10}})),
        &Make(Points({{0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 10}}), SplineType::Linear),
        &Make(Points({{1, 2, 3}})),
        scene.CreateGameObject("empty")->AddComponent<SplineComputer>(),
    };
    // A path without points answers with its object's position, so the object is moved off the
    // origin to tell that apart from a zero result.
    splines.back()->transform().SetPosition({3, 4, 5});
    for (std::size_t k = 0; k < splines.size(); ++k)
        for (int i = 0; i <= 64; ++i) {
            // Steps of 1/64 are exact in binary, so 0.25, 0.5 and 0.75 are hit exactly, and with
            // them the joints of the paths of three and five points.
            const double p = i / 64.0;
            const SplineSample full = splines[k]->Evaluate(p);
            const SplinePose pose = splines[k]->EvaluatePose(p);
            EXPECT_EQ(pose.position, full.position) << "spline " << k << " at " << p;
            EXPECT_EQ(pose.forward, full.forward) << "spline " << k << " at " << p;
        }
}

TEST_F(SplineTest, AVersionNamesOneShapeOfOnePath) {
    auto& a = Make(Points({{0, 0, 0}, {0, 0, 10}}));
    auto& b = Make(Points({{0, 0, 0}, {0, 0, 10}}));
    EXPECT_NE(a.version(), 0u);
    // Both paths have had the same calls, so a counter kept separately in each component would
    // give equal numbers and fail here.
    EXPECT_NE(a.version(), b.version());  // the same points on two paths
    std::uint64_t seen = a.version();
    // Reading leaves it; every reshaping (points, kind, table) moves it on.
    a.Evaluate(0.5);
    a.Travel(0, 3.0f);
    a.Project({1, 0, 4});
    // Make's default is CatmullRom, so this changes nothing and mustn't count as a reshaping.
    a.SetType(SplineType::CatmullRom);  // already that kind
    EXPECT_EQ(a.version(), seen);
    // The first change sets the very same points again and still has to move the version on: it
    // marks the call, not a difference in the data.
    const std::vector<std::function<void()>> changes = {
        [&] { a.SetPoints(Points({{0, 0, 0}, {0, 0, 10}})); },
        [&] { a.SetPoint(1, SplinePoint{{0, 0, 12}}); },
        [&] { a.SetType(SplineType::Linear); },
        [&] { a.SetSamplesPerSegment(4); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        EXPECT_NE(a.version(), seen) << "change " << i;
        EXPECT_NE(a.version(), b.version()) << "change " << i;
        // Moves the reference along, so each change is compared with the state just before it.
        seen = a.version();
    }
}

TEST_F(SplineTest, SampleEvenlyStepsEqualArcLengths) {
    auto& s = Make(Arc());
    const auto frames = SampleEvenly(s, 1.0f);
    // Rounding 31.4 up gives 32 steps, which need 33 frames.
    ASSERT_GE(frames.size(), 33u);  // 31.4 m in steps of at most 1 m, both ends included
    EXPECT_DOUBLE_EQ(frames.front().percent, 0.0);
    EXPECT_DOUBLE_EQ(frames.back().percent, 1.0);
    // The spacing is the length shared out equally, about 0.98 m, so there is no short step left
    // at the end.
    const double step = s.length() / static_cast<double>(frames.size() - 1);
    EXPECT_LE(step, 1.0);
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_NEAR(s.CalculateLength(frames[i - 1].percent, frames[i].percent), step, 1e-6);
        // The straight distance falls short of the arc by about step cubed / (24 * 20 * 20),
        // roughly 0.0001 m, well inside this tolerance.
        EXPECT_NEAR(Vector3::Distance(frames[i - 1].position, frames[i].position), step, 1e-3);
    }
}

// ---- bad input --------------------------------------------------------------

TEST_F(SplineTest, DegenerateSplinesAnswerSanely) {
    auto* empty = scene.CreateGameObject("empty")->AddComponent<SplineComputer>();
    empty->transform().SetPosition({3, 4, 5});
    ExpectNear(empty->Evaluate(0.5).position, {3, 4, 5});
    ExpectSaneFrame(empty->Evaluate(0.5));
    ExpectNear(empty->Project({9, 9, 9}).position, {3, 4, 5});
    EXPECT_EQ(empty->length(), 0.0);
    // With no length to travel along, the starting percent comes back unchanged.
    EXPECT_EQ(empty->Travel(0.4, 3.0f), 0.4);
    EXPECT_TRUE(SampleEvenly(*empty, 1.0f).empty());
    EXPECT_GT(log.lines, 0);

    auto& one = Make(Points({{1, 2, 3}}));
    for (double p : {0.0, 0.6, 1.0}) ExpectNear(one.Evaluate(p).position, {1, 2, 3});
    ExpectNear(one.Project({7, 7, 7}).position, {1, 2, 3});
    ExpectSaneFrame(one.Evaluate(0.5));
    // A path of zero length yields one frame, while a path with no points yields none.
    EXPECT_EQ(SampleEvenly(one, 1.0f).size(), 1u);

    // Repeated points: no loops, no NaN, the path still runs +Z through them.
    for (SplineType type : {SplineType::CatmullRom, SplineType::Linear}) {
        // Of the four segments the first and third have no length, so percents 0 to 0.25 and 0.5
        // to 0.75 stand still and have no direction of their own.
        auto& dup = Make(Points({{0, 0, 0}, {0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 10}}), type);
        EXPECT_NEAR(dup.length(), 10.0, 1e-4);
        for (int i = 0; i <= 40; ++i) {
            const SplineSample x = dup.Evaluate(i / 40.0);
            ExpectSaneFrame(x);
            EXPECT_GT(x.forward.z, 0.99f);
        }
        ExpectNear(dup.Project({1, 0, 5}).position, {0, 0, 5}, 1e-3f);
        // 7 m is 5 m through the second segment, past the third, which has no length, and 2 m into
        // the fourth.
        EXPECT_NEAR(dup.EvaluatePosition(dup.Travel(0, 7)).z, 7.0f, 1e-3f);
    }

    // All points coincide, so there is no neighbouring direction to borrow, yet the frame must
    // still be unit and orthogonal.
    auto& all = Make(Points({{2, 0, 2}, {2, 0, 2}, {2, 0, 2}}));
    ExpectSaneFrame(all.Evaluate(0.3));
    EXPECT_EQ(all.length(), 0.0);
    EXPECT_EQ(SampleEvenly(all, 1.0f).size(), 1u);
}

TEST_F(SplineTest, BadNumbersAreReportedAndFallBack) {
    const float nan = std::nan("");
    auto& s = Make(Points({{0, 0, 0}, {0, 0, 10}}));

    struct Case {
        const char* name;
        double percent;
        float z;
    };
    // NaN falls back to the start, while values out of range, infinity included, go to the nearer
    // end.
    for (const Case& c : {Case{"NaN", nan, 0.0f}, Case{"below 0", -3.0, 0.0f}, Case{"above 1", 7.0, 10.0f},
                          Case{"infinite", INFINITY, 10.0f}}) {
        SCOPED_TRACE(c.name);
        const SplineSample x = s.Evaluate(c.percent);
        ExpectSaneFrame(x);
        EXPECT_NEAR(x.position.z, c.z, 1e-5f);
    }
    int before = log.lines;
    s.Evaluate(nan);
    EXPECT_GT(log.lines, before);

    // An unusable distance means no movement.
    EXPECT_EQ(s.Travel(0.25, nan), 0.25);
    ExpectSaneFrame(s.Project({nan, 0, 0}));
    // 10 m in steps of 1 m makes 10 steps and 11 frames.
    EXPECT_EQ(SampleEvenly(s, 0.0f).size(), 11u);  // falls back to 1 m steps
    EXPECT_EQ(SampleEvenly(s, nan).size(), 11u);

    // A NaN point is dropped; a zero normal becomes up; a NaN size becomes 1.
    before = log.lines;
    // Three faults in one call: the first point has both a zero normal and a NaN size, the second
    // a NaN position. Each must be reported, hence at least three new log lines.
    s.SetPoints({{{0, 0, 0}, {0, 0, 0}, nan}, {{nan, 0, 1}}, {{0, 0, 4}}});
    EXPECT_EQ(s.pointCount(), 2u);
    EXPECT_GE(log.lines, before + 3);
    EXPECT_EQ(s.GetPoints()[0].normal, Vector3::up());
    EXPECT_EQ(s.GetPoints()[0].size, 1.0f);
    // Once the middle point is dropped, the path runs straight from z = 0 to z = 4.
    EXPECT_DOUBLE_EQ(s.length(), 4.0);
}

// ---- animation curves --------------------------------------------------------

struct AnimationCurveTest : ::testing::Test {
    void SetUp() override { Time::Reset(); }
    LogCatcher log;
};

TEST_F(AnimationCurveTest, HermiteMatchesHandValuesAndClamps) {
    // Keyframe takes time, value, in tangent, out tangent. Between these keys the first one's out
    // tangent 2 and the second one's in tangent -1 shape the curve.
    const AnimationCurve c({Keyframe(0, 0, 0, 2), Keyframe(2, 4, -1, 0)});
    // s = (t - 0) / 2; v = h10*2*2 + h01*4 + h11*2*(-1).
    struct Case {
        float t, v;
    };
    // At t = 0.5, s = 0.25: h10 = 0.140625, h01 = 0.15625 and h11 = -0.046875, so v = 0.5625 +
    // 0.625 + 0.09375 = 1.28125. Times -1 and 9 lie outside the keys and hold the first and last
    // value.
    for (const Case& k : {Case{-1, 0}, Case{0, 0}, Case{0.5f, 1.28125f}, Case{1, 2.75f}, Case{1.5f, 3.84375f},
                          Case{2, 4}, Case{9, 4}})
        EXPECT_NEAR(c.Evaluate(k.t), k.v, 1e-5f) << "t = " << k.t;
}

TEST_F(AnimationCurveTest, PresetsAndTrivialCurves) {
    struct Case {
        const char* name;
        AnimationCurve curve;
        float t, v;
    };
    // The line through (1, 2) and (3, 6) has slope 2, so 1.5 gives 3. The ease at a quarter is
    // 3/16 - 2/64 = 0.15625 of 10. An infinite out tangent holds the key's value until the next
    // key, so 0.99 still gives 1.
    const std::vector<Case> cases = {
        {"linear mid", AnimationCurve::Linear(1, 2, 3, 6), 2, 4},
        {"linear quarter", AnimationCurve::Linear(1, 2, 3, 6), 1.5f, 3},
        {"linear before", AnimationCurve::Linear(1, 2, 3, 6), 0, 2},
        {"ease mid", AnimationCurve::EaseInOut(0, 0, 1, 10), 0.5f, 5},
        {"ease quarter", AnimationCurve::EaseInOut(0, 0, 1, 10), 0.25f, 1.5625f},
        {"ease after", AnimationCurve::EaseInOut(0, 0, 1, 10), 3, 10},
        {"constant", AnimationCurve::Constant(0, 1, 3), 0.7f, 3},
        {"empty", AnimationCurve(), 0.5f, 0},
        {"single key", AnimationCurve({Keyframe(2, 7)}), -5, 7},
        {"stepped", AnimationCurve({Keyframe(0, 1, 0, INFINITY), Keyframe(1, 5)}), 0.99f, 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.v, 1e-5f) << c.name;
    // Both ends share time 1, and a curve holds one key per time, so a single key remains.
    EXPECT_EQ(AnimationCurve::Linear(1, 2, 1, 6).length(), 1);
    EXPECT_EQ(AnimationCurve().Evaluate(std::nan("")), 0.0f);
}

TEST_F(AnimationCurveTest, KeysStaySortedThroughEdits) {
    AnimationCurve c;
    // The result is the key's index after sorting, which is why the second key, at an earlier
    // time, gets 0 as well.
    EXPECT_EQ(c.AddKey(Keyframe(2, 20)), 0);
    EXPECT_EQ(c.AddKey(Keyframe(0, 0)), 0);
    EXPECT_EQ(c.AddKey(Keyframe(1, 10)), 1);
    EXPECT_EQ(c.AddKey(Keyframe(1, 99)), -1);  // time taken
    EXPECT_EQ(c.AddKey(Keyframe(std::nan(""), 1)), -1);
    ASSERT_EQ(c.length(), 3);

    // The key at time 0 moves to time 3 and so to the end, leaving times 1, 2 and 3.
    EXPECT_EQ(c.MoveKey(0, Keyframe(3, 30)), 2);
    EXPECT_EQ(c.keys()[0].time, 1.0f);
    EXPECT_EQ(c.keys()[2].time, 3.0f);
    // Time 2 is taken by another key, so the key stays as it was and its old index comes back;
    // AddKey answers a clash with -1 instead.
    EXPECT_EQ(c.MoveKey(0, Keyframe(2, 0)), 0);  // onto another key: refused
    EXPECT_EQ(c.keys()[0].value, 10.0f);

    const int before = log.lines;
    c.RemoveKey(5);
    c.MoveKey(-1, Keyframe(9, 9));
    EXPECT_EQ(c.length(), 3);
    EXPECT_GE(log.lines, before + 2);
    // Takes out the key at time 2, so the one at time 3 moves down to index 1.
    c.RemoveKey(1);
    EXPECT_EQ(c.length(), 2);
    EXPECT_EQ(c.keys()[1].time, 3.0f);
}

TEST_F(AnimationCurveTest, AddKeyByValueIsSmoothThroughNeighbours) {
    AnimationCurve c({Keyframe(0, 0), Keyframe(4, 8)});
    // The value 5 lies well off the straight line, which is 2 at time 1. The tangent must come
    // from the neighbours alone, (8 - 0) / (4 - 0) = 2, whatever the new value is.
    const int i = c.AddKey(1, 5);
    ASSERT_EQ(i, 1);
    EXPECT_FLOAT_EQ(c.keys()[1].inTangent, 2.0f);  // secant of (0,0) and (4,8)
    EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 2.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(1), 5.0f);
}

// ---- tweens -----------------------------------------------------------------

struct TweenTest : ::testing::Test {
    void SetUp() override {
        Time::Reset();
        box = scene.CreateGameObject("box");
    }
    // The default step is 1/60 s, so 30 frames make half a second.
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) scene.Frame(dt);
    }
    LogCatcher log;
    Scene scene;
    // Owned by the scene; a test that destroys it must not use this pointer afterwards.
    GameObject* box = nullptr;
    int completed = 0;
};

TEST(TweenEase, EndpointsAndMidpoints) {
    struct Case {
        Ease ease;
        float mid;
    };
    // OutBack is above 1 at its middle, so ApplyEase may clamp its input but not its result, or
    // the overshoot would be lost.
    const std::vector<Case> cases = {
        {Ease::Linear, 0.5f},     {Ease::InQuad, 0.25f},     {Ease::OutQuad, 0.75f},        {Ease::InOutQuad, 0.5f},
        {Ease::InCubic, 0.125f},  {Ease::OutCubic, 0.875f},  {Ease::InOutCubic, 0.5f},      {Ease::OutBack, 1.0876975f},
        {Ease::OutBounce, 0.765625f}, {Ease::InOutSine, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(ApplyEase(c.ease, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(ApplyEase(c.ease, 1.0f), 1.0f, 1e-6f);
        EXPECT_NEAR(ApplyEase(c.ease, 0.5f), c.mid, 1e-5f);
        EXPECT_NEAR(ApplyEase(c.ease, 2.0f), 1.0f, 1e-6f);  // clamped
    }
}

TEST_F(TweenTest, ReachesTargetExactlyAtDurationAndCompletesOnce) {
    box->transform().SetPosition({1, 0, 0});
    Vector3 atCallback;
    Tween::Move(box->transform(), {10, 2, 0}, 0.5f, Ease::Linear, [&] {
        ++completed;
        // Reads the position inside the callback, which proves that the final value is written
        // before completion is announced.
        atCallback = box->transform().position();
    });
    Frames(15);  // 0.25 s of 0.5: half way
    ExpectNear(box->transform().position(), {5.5f, 1, 0}, 1e-3f);
    Frames(14);  // 29 frames: one short
    EXPECT_EQ(completed, 0);
    Frames(1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(box->transform().position().x, 10.0f);  // exact, not nearly
    EXPECT_EQ(box->transform().position().y, 2.0f);
    EXPECT_EQ(atCallback, Vector3(10, 2, 0));
    // Runs on well past the end to show that a finished tween neither moves nor calls back again.
    Frames(30);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, CompletesInTheFrameTheDurationIsReachedAtCommonRates) {
    // Float frame times sum to a hair under or over the duration depending on the rate.
    for (int rate : {30, 50, 60, 120}) {
        SCOPED_TRACE(rate);
        Time::Reset();
        int done = 0;
        Tween::Value(scene, 0, 1, 0.5f, [](float) {}, Ease::Linear, [&] { ++done; });
        // Half a second is rate / 2 frames, for example 25 at 50 per second. One frame fewer must
        // not complete the tween, and the next one must, however the float sum has rounded.
        Frames(rate / 2 - 1, 1.0f / static_cast<float>(rate));
        EXPECT_EQ(done, 0);
        Frames(1, 1.0f / static_cast<float>(rate));
        EXPECT_EQ(done, 1);
    }
}

// Starts a tween from its own Update, in a given frame.
struct Starter : Component {
    long frame = 0;
    void Update() override {
        if (Time::frameCount() == frame) Tween::Move(transform(), {6, 0, 0}, 0.1f, Ease::Linear);
    }
};

TEST_F(TweenTest, StartedMidFrameCountsFromTheNextFrame) {
    // The starter updates before the runner, which must not advance the tween in that frame.
    auto* starter = box->AddComponent<Starter>();
    // Starts the tween in the second frame run below.
    starter->frame = 2;
    // Creates the runner up front, so that it is already there when the starter updates.
    TweenRunner::For(scene);
    Frames(2);
    EXPECT_EQ(box->transform().position(), Vector3::zero());
    // 0.1 s is six frames, so each moves x by 1 and three give 3. If the starting frame counted
    // too, x would already be 1 after the second frame and 4 here.
    Frames(3);
    EXPECT_NEAR(box->transform().position().x, 3.0f, 1e-3f);
}

TEST_F(TweenTest, EachKindEasesFromItsStartValue) {
    box->transform().SetLocalScale({1, 1, 1});
    float value = -1;
    const Quaternion turn = Quaternion::Euler(0, 90, 0);
    Tween::Scale(box->transform(), {3, 3, 3}, 1.0f, Ease::OutQuad);
    Tween::Rotate(box->transform(), turn, 1.0f, Ease::Linear);
    // At half time OutQuad is at 0.75 and InQuad at 0.25, so the scale is 1 + 2 * 0.75 = 2.5 and
    // the value 10 + 10 * 0.25 = 12.5.
    Tween::Value(scene, 10, 20, 1.0f, [&](float v) { value = v; }, Ease::InQuad);
    Frames(5, 0.1f);  // half way
    EXPECT_NEAR(box->transform().localScale().x, 1 + 2 * 0.75f, 1e-4f);
    EXPECT_NEAR(box->transform().eulerAngles().y, 45.0f, 1e-2f);
    EXPECT_NEAR(value, 12.5f, 1e-4f);
    Frames(5, 0.1f);
    EXPECT_EQ(box->transform().localScale(), Vector3(3, 3, 3));
    EXPECT_EQ(box->transform().rotation(), turn);
    EXPECT_EQ(value, 20.0f);
}

TEST_F(TweenTest, TimeScaleZeroHoldsUnlessIgnored) {
    auto* other = scene.CreateGameObject("other");
    int realCompleted = 0;
    Tween::Move(box->transform(), {4, 0, 0}, 0.2f, Ease::Linear, [&] { ++completed; });
    // SetUpdate(true) makes this tween run on unscaled time, so it goes on while the time scale is
    // 0.
    Tween::Move(other->transform(), {4, 0, 0}, 0.2f, Ease::Linear, [&] { ++realCompleted; })->SetUpdate(true);
    Time::SetTimeScale(0);
    // 20 frames are more than the 12 that 0.2 s needs, so a tween that wasn't held would have
    // finished.
    Frames(20);
    EXPECT_EQ(box->transform().position(), Vector3::zero());
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(realCompleted, 1);
    EXPECT_EQ(other->transform().position(), Vector3(4, 0, 0));
    Time::SetTimeScale(1);
    Frames(12);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, DelayWaitsAndStartsFromWhereTheTargetThenIs) {
    Tween::Move(box->transform(), {10, 0, 0}, 0.5f, Ease::Linear, [&] { ++completed; })->SetDelay(0.5f);
    Frames(15);
    EXPECT_EQ(box->transform().position(), Vector3::zero());
    // Moved during the delay, at frame 15 of 30. The start value is read when the delay ends: 6 +
    // (10 - 6) * 0.5 = 8. Read at creation, it would give 5.
    box->transform().SetPosition({6, 0, 0});
    Frames(30);  // the delay ends at frame 30, then half the move from x = 6
    ExpectNear(box->transform().position(), {8, 0, 0}, 1e-3f);
    Frames(15);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, StopsSafelyWhenTargetDestroyedOrInactive) {
    auto* hidden = scene.CreateGameObject("hidden");
    // The Ref is kept to see it turn false once the tween is gone.
    Ref<Tween> gone = Tween::Move(box->transform(), {5, 0, 0}, 0.5f, Ease::Linear, [&] { ++completed; });
    Tween::Move(hidden->transform(), {5, 0, 0}, 0.5f, Ease::Linear, [&] { ++completed; });
    float value = 0;
    // A value tween has no target object of its own; the link makes it stop along with hidden.
    Tween::Value(scene, 0, 1, 0.5f, [&](float v) { value = v; })->SetLink(*hidden);
    Frames(6);
    const float heldAt = hidden->transform().position().x;
    const float valueAt = value;
    scene.Destroy(box);
    // Switching the object off ends its tweens instead of pausing them: the runner is empty
    // afterwards, and switching it on again resumes nothing.
    hidden->SetActive(false);
    Frames(60);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(gone);
    EXPECT_EQ(TweenRunner::For(scene).activeCount(), 0u);
    hidden->SetActive(true);
    Frames(60);
    EXPECT_EQ(hidden->transform().position().x, heldAt);
    EXPECT_EQ(value, valueAt);
}

TEST_F(TweenTest, KillCompletesOnlyWhenAsked) {
    auto* other = scene.CreateGameObject("other");
    Tween* t = Tween::Move(box->transform(), {5, 0, 0}, 1.0f, Ease::Linear, [&] { ++completed; });
    Tween* u = Tween::Move(other->transform(), {5, 0, 0}, 1.0f, Ease::Linear, [&] { ++completed; });
    Frames(6);
    // Kill(true) jumps to the end value and calls back at once, without waiting for a frame.
    t->Kill(true);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(box->transform().position(), Vector3(5, 0, 0));
    // The tween has already ended, so killing it again must not call back a second time.
    t->Kill(true);
    const float heldAt = other->transform().position().x;
    // A plain Kill leaves the object where it is and skips the callback.
    u->Kill();
    Frames(120);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(other->transform().position().x, heldAt);
    // The result is the number of tweens stopped, and box has none left.
    EXPECT_EQ(Tween::KillAll(*box), 0);
}

TEST_F(TweenTest, CompletionCanChainTheNextTween) {
    Tween::Move(box->transform(), {1, 0, 0}, 0.1f, Ease::Linear, [&] {
        ++completed;
        // Starts a tween from within the completion of another on the same transform. It first
        // advances in the next frame, so the position read after six frames is still the first
        // tween's exact end.
        Tween::Move(box->transform(), {0, 0, 0}, 0.1f, Ease::Linear, [&] { ++completed; });
    });
    Frames(6);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(box->transform().position(), Vector3(1, 0, 0));  // the new one waits a frame
    Frames(6);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(box->transform().position(), Vector3::zero());
}

TEST_F(TweenTest, BadDurationsCompleteNextFrameWithAWarning) {
    Tween::Move(box->transform(), {2, 0, 0}, std::nan(""), Ease::Linear, [&] { ++completed; });
    Tween::Move(box->transform(), {2, 0, 0}, -1.0f, Ease::Linear, [&] { ++completed; })->SetDelay(-5);
    // One warning for each bad duration and one for the negative delay, all logged by the calls
    // themselves before any frame runs.
    EXPECT_GE(log.lines, 3);
    Frames(1);
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(box->transform().position(), Vector3(2, 0, 0));
}

}  // namespace
