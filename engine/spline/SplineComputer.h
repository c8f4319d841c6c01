#pragma once
// A path through world-space control points: stage roads, bot lines, camera rails.
//
// Percent runs 0..1 over the whole path and is spread evenly over the segments: with n points,
// segment i covers percent [i/(n-1), (i+1)/(n-1)] and inside it the curve parameter goes
// uniformly from 0 to 1. So percent is NOT proportional to distance when points are unevenly
// spaced. Anything that needs true distance (CalculateLength, Travel, the percent/distance
// helpers, SampleEvenly) goes through an arc-length table rebuilt whenever the points change.
//
// Catmull-Rom is the centripetal kind (alpha 0.5): it passes through every point and, unlike the
// uniform kind, never loops or overshoots when neighbouring points are spaced very differently,
// which matters for roads. The ends use mirrored phantom points, so the path leaves the first
// point heading at the second one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine {

struct SplinePoint {
    Vector3 position{};
    Vector3 normal = Vector3::up();  // the path's up at this point
    float size = 1.0f;               // width scale of whatever is built along it
    Color color{1, 1, 1, 1};
};

struct SplineSample {
    Vector3 position{};
    Vector3 forward = Vector3::forward();  // unit tangent
    Vector3 up = Vector3::up();            // unit, orthogonal to forward
    Vector3 right = Vector3::right();      // Cross(up, forward): +X for +Z with up +Y
    float size = 1.0f;
    Color color{1, 1, 1, 1};
    double percent = 0.0;
};

// Where the path is and where it heads at a percent: the part of a sample a mover needs.
struct SplinePose {
    Vector3 position{};
    Vector3 forward = Vector3::forward();
};

enum class SplineType { CatmullRom, Linear };

enum class Direction { Forward, Backward };

class SplineComputer : public Component {
public:
    SplineComputer() = default;

    // Raised after the points (or anything that reshapes the path) changed and the tables were
    // rebuilt; meshes built along the path rebuild here.
    Event<> onRebuild;

    SplineType type() const { return type_; }
    void SetType(SplineType type);

    // Table samples per segment; more gives truer lengths and a finer Project search.
    int samplesPerSegment() const { return samplesPerSegment_; }
    void SetSamplesPerSegment(int samples);

    // Points with a non-finite position are dropped, bad normals and sizes replaced, each with a
    // log line.
    void SetPoints(std::vector<SplinePoint> points);
    const std::vector<SplinePoint>& GetPoints() const { return points_; }
    void SetPoint(std::size_t index, const SplinePoint& point);
    std::size_t pointCount() const { return points_.size(); }
    int segmentCount() const { return points_.size() < 2 ? 0 : static_cast<int>(points_.size()) - 1; }

    // Percent is clamped to 0..1 (NaN reads as 0 with a warning). An empty spline answers with
    // its object's position and a warning.
    SplineSample Evaluate(double percent) const;
    Vector3 EvaluatePosition(double percent) const;
    // Evaluate's position and forward, without the rest of its frame.
    SplinePose EvaluatePose(double percent) const;

    // Changes whenever the path's shape or tables do, and is never the same for two splines
    // (0 before the first points): a result worked out at one version holds while it stands.
    std::uint64_t version() const { return version_; }

    // The nearest point of the path between from and to; a point off either end gets that end.
    SplineSample Project(const Vector3& point, double from = 0.0, double to = 1.0) const;

    // Arc length between two percents, order does not matter.
    double CalculateLength(double from = 0.0, double to = 1.0) const;
    // Percent reached after moving distance along the path from `from`, clamped to 0..1.
    double Travel(double from, float distance, Direction direction = Direction::Forward) const;

    double PercentToDistance(double percent) const;
    double DistanceToPercent(double distance) const;
    double length() const { return table_.empty() ? 0.0 : table_.back().distance; }

private:
    // Position on segment i is a + b u + c u^2 + d u^3 for u in 0..1.
    struct Segment {
        Vector3 a, b, c, d;
    };
    struct TableEntry {
        Vector3 position;
        double distance;
    };

    void Rebuild();
    void BuildSegment(std::size_t i);
    double CleanPercent(double percent, const char* what) const;
    // Segment and local parameter of a percent already in 0..1.
    void Locate(double percent, int& segment, double& u) const;
    Vector3 SegmentPosition(int segment, double u) const;
    Vector3 SegmentTangent(int segment, double u) const;
    // The unit tangent at u, borrowed from the nearest real segment where the tangent is zero.
    Vector3 SegmentForward(int segment, double u) const;
    Vector3 FallbackPosition() const;
    void WarnEmpty() const;

    std::vector<SplinePoint> points_;
    std::vector<Segment> segments_;
    std::vector<TableEntry> table_;  // segmentCount * samplesPerSegment + 1 entries, even in percent
    SplineType type_ = SplineType::CatmullRom;
    int samplesPerSegment_ = 16;
    std::uint64_t version_ = 0;
    mutable bool warnedEmpty_ = false;
};

// Frames at both ends and at equal arc-length steps in between; the step is the largest that is
// no longer than `spacing` and fits the path a whole number of times (for road meshes).
std::vector<SplineSample> SampleEvenly(const SplineComputer& spline, float spacing);

}  // namespace engine
