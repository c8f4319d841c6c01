/*
 * Turns control points into cubic segments plus a table of running distances, and answers
 * questions about the path from those two. A change of points, type or sampling ends in Rebuild,
 * which takes a new version, fits the segments and then samples them into the table, so the three
 * stay in step. Position and direction queries clean the percent, find its segment with Locate and
 * evaluate the cubic there. Distance queries interpolate in the table, while Project searches the
 * table first and then refines on the cubics.
 */
#include "engine/spline/SplineComputer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr float kSamePoint = 1e-5f;  // closer than this counts as the same point

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Color LerpColor(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Up made orthogonal to forward; a path running along its own normal (a ladder) borrows a world
// axis instead of collapsing to zero.
Vector3 OrthogonalUp(const Vector3& normal, const Vector3& forward) {
    // Subtracting the part along forward leaves the sideways part: forward (0, 0, 1) and normal
    // (0, 0.7, 0.7) leave (0, 0.7, 0), which normalizes to (0, 1, 0). This holds only for a unit
    // forward.
    Vector3 up = (normal - forward * Vector3::Dot(normal, forward)).normalized();
    // A unit vector has squared length 1 and a collapsed one about 0, so 0.5 tells them apart with
    // room for rounding.
    if (up.sqrMagnitude() > 0.5f) return up;
    const Vector3 axis = std::fabs(forward.y) < 0.99f ? Vector3::up() : Vector3::back();
    return (axis - forward * Vector3::Dot(axis, forward)).normalized();
}

// Shared by every spline, so a version names one path's state among all of them.
std::uint64_t gNextVersion = 0;

std::string SplineLabel(const SplineComputer& s) {
    return s.gameObject() ? "spline '" + s.gameObject()->name + "'" : std::string("spline");
}

}  // namespace

// Setting the type already in use returns early, which keeps the version and with it the results
// others hold for it.
void SplineComputer::SetType(SplineType type) {
    if (type == type_) return;
    type_ = type;
    Rebuild();
    onRebuild.Raise();
}

// Rebuild still takes a new version here, because lengths measured on a table of another density
// change slightly even though positions at a percent do not.
void SplineComputer::SetSamplesPerSegment(int samples) {
    constexpr int kMax = 1000;
    if (samples < 1 || samples > kMax) {
        Log::Warning(SplineLabel(*this) + ": samples per segment " + std::to_string(samples) +
                     " out of 1.." + std::to_string(kMax) + ", clamped");
        samples = std::clamp(samples, 1, kMax);
    }
    if (samples == samplesPerSegment_) return;
    samplesPerSegment_ = samples;
    Rebuild();  // same shape, so no notification
}

// Filters into a fresh list, so points_ keeps the old path until all input is checked. Log lines
// name the index in the caller's list; each dropped point moves the later ones down by one in
// points_. An empty or wholly dropped list leaves an empty path.
void SplineComputer::SetPoints(std::vector<SplinePoint> points) {
    std::vector<SplinePoint> clean;
    clean.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SplinePoint p = points[i];
        if (!Finite(p.position)) {
            Log::Error(SplineLabel(*this) + ": point " + std::to_string(i) + " has a non-finite position, dropped");
            continue;
        }
        const Vector3 n = Finite(p.normal) ? p.normal.normalized() : Vector3::zero();
        if (n.sqrMagnitude() < 0.5f) {
            Log::Warning(SplineLabel(*this) + ": point " + std::to_string(i) + " has no usable normal, using up");
            p.normal = Vector3::up();
        } else {
            p.normal = n;
        }
        if (!std::isfinite(p.size)) {
            Log::Warning(SplineLabel(*this) + ": point " + std::to_string(i) + " has a non-finite size, using 1");
            p.size = 1.0f;
        }
        clean.push_back(p);
    }
    points_ = std::move(clean);
    warnedEmpty_ = false;
    Rebuild();
    onRebuild.Raise();
}

void SplineComputer::SetPoint(std::size_t index, const SplinePoint& point) {
    if (index >= points_.size()) {
        Log::Error(SplineLabel(*this) + ": SetPoint index " + std::to_string(index) + " out of range (" +
                   std::to_string(points_.size()) + " points), ignored");
        return;
    }
    // SetPoints would drop such a point and shift the ones after it, so it is refused here and the
    // indices stay as they were.
    if (!Finite(point.position)) {
        Log::Error(SplineLabel(*this) + ": SetPoint " + std::to_string(index) + " with a non-finite position, ignored");
        return;
    }
    // Going through SetPoints gives the new point the same normal and size repair. Each call
    // refits the whole path, so many edits are cheaper in one SetPoints call.
    std::vector<SplinePoint> copy = points_;
    copy[index] = point;
    SetPoints(std::move(copy));
}

// Needs points_[i + 1], which Rebuild ensures by asking for segmentCount() segments. It reads one
// point beyond each end as well, so in Catmull-Rom mode moving a point can reshape up to four
// segments.
void SplineComputer::BuildSegment(std::size_t i) {
    const Vector3 p1 = points_[i].position;
    const Vector3 p2 = points_[i + 1].position;
    Segment& s = segments_[i];
    // The divisions by d1 below would blow up here. A constant segment has a zero tangent, which
    // SegmentForward replaces with a neighbour's direction.
    if (Vector3::Distance(p1, p2) < kSamePoint) {
        s = {p1, {}, {}, {}};
        return;
    }
    if (type_ == SplineType::Linear) {
        s = {p1, p2 - p1, {}, {}};
        return;
    }
    // Missing or coincident neighbours are replaced by mirrored phantoms.
    const bool hasPrev = i > 0 && Vector3::Distance(points_[i - 1].position, p1) >= kSamePoint;
    const bool hasNext = i + 2 < points_.size() && Vector3::Distance(points_[i + 2].position, p2) >= kSamePoint;
    // The phantom makes d0 equal d1, and the tangent formula then reduces to the chord p2 - p1.
    // With both neighbours mirrored, c and d come out as zero and the segment is a straight line.
    const Vector3 p0 = hasPrev ? points_[i - 1].position : 2.0f * p1 - p2;
    const Vector3 p3 = hasNext ? points_[i + 2].position : 2.0f * p2 - p1;

    // Centripetal knots: intervals are square roots of the chord lengths.
    const float d0 = std::sqrt(Vector3::Distance(p0, p1));
    // Chords of length 4 and 9 give intervals of 2 and 3.
    const float d1 = std::sqrt(Vector3::Distance(p1, p2));
    const float d2 = std::sqrt(Vector3::Distance(p2, p3));
    Vector3 m1 = (p1 - p0) / d0 - (p2 - p0) / (d0 + d1) + (p2 - p1) / d1;
    // With real neighbours this is the same slope the next segment works out for its start, so the
    // heading carries across the point. Each segment then scales by its own d1, so speed in u may
    // still jump there.
    Vector3 m2 = (p2 - p1) / d1 - (p3 - p1) / (d1 + d2) + (p3 - p2) / d2;
    m1 *= d1;  // rescale to the segment's own 0..1 parameter
    m2 *= d1;
    s.a = p1;
    s.b = m1;
    // Hermite form rewritten in powers of u: at 0 it gives p1 with slope m1, and at 1 the four
    // terms add up to p2 with slope m2.
    s.c = -3.0f * p1 + 3.0f * p2 - 2.0f * m1 - m2;
    s.d = 2.0f * p1 - 2.0f * p2 + m1 + m2;
}

// Segments must be built before the table, which is sampled from them through SegmentPosition. The
// version moves on even when the path ends up empty, so results kept from the old points are seen
// to be stale.
void SplineComputer::Rebuild() {
    version_ = ++gNextVersion;
    const int segs = segmentCount();
    segments_.assign(static_cast<std::size_t>(segs), Segment{});
    for (int i = 0; i < segs; ++i) BuildSegment(static_cast<std::size_t>(i));

    table_.clear();
    if (points_.empty()) return;
    if (segs == 0) {
        table_.push_back({points_[0].position, 0.0});
        return;
    }
    const int entries = segs * samplesPerSegment_ + 1;
    table_.reserve(static_cast<std::size_t>(entries));
    double distance = 0.0;
    Vector3 previous = points_[0].position;
    for (int j = 0; j < entries; ++j) {
        // With 2 segments of 16 samples, j runs to 32. That last entry would fall in segment 2, so
        // the min puts it in segment 1 with u = (32 - 16) / 16 = 1.
        const int seg = std::min(j / samplesPerSegment_, segs - 1);
        const double u = static_cast<double>(j - seg * samplesPerSegment_) / samplesPerSegment_;
        const Vector3 p = SegmentPosition(seg, u);
        // Straight chords are summed, so on bends the distance comes out slightly short of the
        // true arc.
        distance += Vector3::Distance(previous, p);
        table_.push_back({p, distance});
        previous = p;
    }
}

Vector3 SplineComputer::SegmentPosition(int segment, double u) const {
    const Segment& s = segments_[static_cast<std::size_t>(segment)];
    const float t = static_cast<float>(u);
    return s.a + t * (s.b + t * (s.c + t * s.d));
}

Vector3 SplineComputer::SegmentTangent(int segment, double u) const {
    const Segment& s = segments_[static_cast<std::size_t>(segment)];
    const float t = static_cast<float>(u);
    // Derivative in u, so its length is speed over the segment parameter; callers normalize it
    // when they need a direction.
    return s.b + t * (2.0f * s.c + 3.0f * t * s.d);
}

// std::clamp lets NaN through because its comparisons are false, and Locate would then convert it
// to int, which is undefined. Infinities simply clamp to an end.
double SplineComputer::CleanPercent(double percent, const char* what) const {
    if (std::isnan(percent)) {
        Log::Warning(SplineLabel(*this) + ": " + what + " got a NaN percent, using 0");
        return 0.0;
    }
    return std::clamp(percent, 0.0, 1.0);
}

// Needs at least one segment. With 4 segments, percent 0.6 gives x = 2.4, so segment 2 and u =
// 0.4; percent 1 gives x = 4, which is held to segment 3 with u = 1.
void SplineComputer::Locate(double percent, int& segment, double& u) const {
    const int segs = segmentCount();
    const double x = percent * segs;
    segment = std::clamp(static_cast<int>(std::floor(x)), 0, segs - 1);
    u = std::clamp(x - segment, 0.0, 1.0);
}

Vector3 SplineComputer::FallbackPosition() const { return gameObject() ? transform().position() : Vector3::zero(); }

void SplineComputer::WarnEmpty() const {
    // One log line is enough for callers that ask every frame; SetPoints clears the flag.
    if (warnedEmpty_) return;
    warnedEmpty_ = true;
    Log::Warning(SplineLabel(*this) + " has no points; answering with its object's position");
}

SplineSample SplineComputer::Evaluate(double percent) const {
    percent = CleanPercent(percent, "Evaluate");
    SplineSample out;
    out.percent = percent;
    if (points_.empty()) {
        WarnEmpty();
        out.position = FallbackPosition();
        return out;
    }
    if (points_.size() == 1) {
        const SplinePoint& p = points_[0];
        out.position = p.position;
        // One point has no direction, so forward keeps its default and up is fitted to that.
        out.up = OrthogonalUp(p.normal, out.forward);
        out.right = Vector3::Cross(out.up, out.forward);
        out.size = p.size;
        out.color = p.color;
        return out;
    }
    int seg = 0;
    double u = 0.0;
    Locate(percent, seg, u);
    out.position = SegmentPosition(seg, u);
    const Vector3 forward = SegmentForward(seg, u);

    const SplinePoint& a = points_[static_cast<std::size_t>(seg)];
    const SplinePoint& b = points_[static_cast<std::size_t>(seg) + 1];
    const float t = static_cast<float>(u);
    out.forward = forward;
    // A blend of two normals is in general neither unit length nor square to the path, and
    // OrthogonalUp restores both.
    out.up = OrthogonalUp(Vector3::LerpUnclamped(a.normal, b.normal, t), forward);
    out.right = Vector3::Cross(out.up, forward);
    out.size = a.size + (b.size - a.size) * t;
    out.color = LerpColor(a.color, b.color, t);
    return out;
}

Vector3 SplineComputer::SegmentForward(int seg, double u) const {
    Vector3 forward = SegmentTangent(seg, u).normalized();
    // A zero tangent (coincident points) takes the direction of the nearest real segment.
    for (int k = 1; forward.sqrMagnitude() < 0.5f && k <= segmentCount(); ++k) {
        // Each round looks one segment further out, the later side first, and reads a candidate at
        // the end that faces seg: the start of a later one, the end of an earlier one.
        for (int cand : {seg + k, seg - k}) {
            if (cand < 0 || cand >= segmentCount()) continue;
            const Vector3 f = SegmentTangent(cand, cand > seg ? 0.0 : 1.0).normalized();
            if (f.sqrMagnitude() > 0.5f) {
                forward = f;
                break;
            }
        }
    }
    if (forward.sqrMagnitude() < 0.5f) forward = Vector3::forward();
    return forward;
}

SplinePose SplineComputer::EvaluatePose(double percent) const {
    percent = CleanPercent(percent, "Evaluate");
    SplinePose out;
    if (points_.empty()) {
        WarnEmpty();
        out.position = FallbackPosition();
        return out;
    }
    if (points_.size() == 1) {
        out.position = points_[0].position;
        return out;
    }
    int seg = 0;
    double u = 0.0;
    Locate(percent, seg, u);
    out.position = SegmentPosition(seg, u);
    out.forward = SegmentForward(seg, u);
    return out;
}

Vector3 SplineComputer::EvaluatePosition(double percent) const {
    percent = CleanPercent(percent, "EvaluatePosition");
    if (points_.empty()) {
        WarnEmpty();
        return FallbackPosition();
    }
    if (points_.size() == 1) return points_[0].position;
    int seg = 0;
    double u = 0.0;
    Locate(percent, seg, u);
    return SegmentPosition(seg, u);
}

double SplineComputer::PercentToDistance(double percent) const {
    percent = CleanPercent(percent, "PercentToDistance");
    if (table_.size() < 2) return 0.0;
    // Entries are even in percent, so the index is computed, not searched: 33 entries and percent
    // 0.3 give x = 9.6, which lies 0.6 of the way from entry 9 to 10. Percent 1 is held to the
    // last interval with f = 1.
    const double x = percent * static_cast<double>(table_.size() - 1);
    const std::size_t j = std::min(static_cast<std::size_t>(x), table_.size() - 2);
    const double f = x - static_cast<double>(j);
    return table_[j].distance + (table_[j + 1].distance - table_[j].distance) * f;
}

double SplineComputer::DistanceToPercent(double distance) const {
    if (std::isnan(distance)) {
        Log::Warning(SplineLabel(*this) + ": DistanceToPercent got NaN, using 0");
        return 0.0;
    }
    if (table_.size() < 2 || distance <= 0.0) return 0.0;
    if (distance >= length()) return 1.0;
    // Finds the first entry beyond the distance, which steps over entries repeated by coincident
    // points and keeps the divisor below above zero. With distances 0, 2, 6 and a target of 3, h =
    // 2, l = 1, f = 0.25 and the percent is 1.25 / 2 = 0.625.
    const auto hi = std::upper_bound(table_.begin(), table_.end(), distance,
                                     [](double d, const TableEntry& e) { return d < e.distance; });
    const std::size_t h = static_cast<std::size_t>(hi - table_.begin());
    const std::size_t l = h - 1;  // h >= 1 since distance > 0 == table_[0].distance
    const double f = (distance - table_[l].distance) / (table_[h].distance - table_[l].distance);
    return (static_cast<double>(l) + f) / static_cast<double>(table_.size() - 1);
}

double SplineComputer::CalculateLength(double from, double to) const {
    return std::fabs(PercentToDistance(to) - PercentToDistance(from));
}

// Converts to distance, adds, clamps to the path and converts back. A negative distance runs
// against the given direction.
double SplineComputer::Travel(double from, float distance, Direction direction) const {
    from = CleanPercent(from, "Travel");
    if (!std::isfinite(distance)) {
        Log::Warning(SplineLabel(*this) + ": Travel got a non-finite distance, staying put");
        return from;
    }
    if (distance == 0.0f || length() <= 0.0) return from;
    const double signedDistance = direction == Direction::Forward ? distance : -static_cast<double>(distance);
    // The table starts at exactly 0, so a trip from the start needs no lookup for where it starts.
    const double start = from == 0.0 ? 0.0 : PercentToDistance(from);
    return DistanceToPercent(std::clamp(start + signedDistance, 0.0, length()));
}

SplineSample SplineComputer::Project(const Vector3& point, double from, double to) const {
    from = CleanPercent(from, "Project");
    to = CleanPercent(to, "Project");
    if (from > to) std::swap(from, to);
    if (points_.size() < 2) return Evaluate(from);
    if (!Finite(point)) {
        Log::Warning(SplineLabel(*this) + ": Project got a non-finite point, answering with the start");
        return Evaluate(from);
    }

    const int chords = static_cast<int>(table_.size()) - 1;
    // Chord j covers percent j / chords to (j + 1) / chords. With 32 chords, 0.25 to 0.5 gives
    // chords 8 to 15. When from equals to, the lower bound on last still leaves one chord to
    // search.
    const int first = std::clamp(static_cast<int>(std::floor(from * chords)), 0, chords - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(to * chords)) - 1, first, chords - 1);

    // Nearest point on chord j, kept inside [from, to]; returns the squared distance.
    auto onChord = [&](int j, double& s) {
        const double lo = std::max(0.0, from * chords - j);
        const double hi = std::min(1.0, to * chords - j);
        const Vector3 a = table_[static_cast<std::size_t>(j)].position;
        const Vector3 ab = table_[static_cast<std::size_t>(j) + 1].position - a;
        const float len2 = ab.sqrMagnitude();
        s = len2 > 1e-12f ? Vector3::Dot(point - a, ab) / len2 : lo;
        // Rounding can leave hi a hair below lo, and std::clamp requires ordered bounds, hence the
        // max.
        s = std::clamp(s, lo, std::max(lo, hi));
        return (a + ab * static_cast<float>(s) - point).sqrMagnitude();
    };

    // Coarse: the closest chord of the table polyline.
    int bestChord = first;
    double bestS = 0.0;
    float bestD2 = Mathf::Infinity;
    for (int j = first; j <= last; ++j) {
        double s = 0.0;
        const float d2 = onChord(j, s);
        if (d2 < bestD2) {
            bestD2 = d2;
            bestChord = j;
            bestS = s;
        }
    }

    // Fine: Newton on the curve itself around the best chord and its neighbours.
    const int segs = segmentCount();
    double bestPercent = (bestChord + bestS) / chords;
    // The coarse distance was measured to a chord, so it is taken again on the curve; a refined
    // point must beat this one to be kept.
    bestD2 = (EvaluatePosition(bestPercent) - point).sqrMagnitude();
    for (int j = std::max(first, bestChord - 1); j <= std::min(last, bestChord + 1); ++j) {
        double s = 0.0;
        onChord(j, s);
        const int seg = std::min(j / samplesPerSegment_, segs - 1);
        // This chord's stretch of the segment parameter, clipped to [from, to].
        const double uLo = std::max(static_cast<double>(j - seg * samplesPerSegment_) / samplesPerSegment_,
                                    from * segs - seg);
        const double uHi = std::min(static_cast<double>(j + 1 - seg * samplesPerSegment_) / samplesPerSegment_,
                                    to * segs - seg);
        // From table position to segment parameter: with 2 segments of 16 samples, j = 20 and s =
        // 0.5 give 20.5 / 32 * 2 - 1 = 0.28125, inside this chord's 0.25 to 0.3125.
        double u = std::clamp((j + s) / chords * segs - seg, uLo, std::max(uLo, uHi));
        Vector3 offset = SegmentPosition(seg, u) - point;
        float d2 = offset.sqrMagnitude();
        const Segment& sg = segments_[static_cast<std::size_t>(seg)];
        for (int it = 0; it < 6; ++it) {
            const Vector3 d1 = SegmentTangent(seg, u);
            const Vector3 dd = 2.0f * sg.c + 6.0f * static_cast<float>(u) * sg.d;
            // g and h are the first and second derivatives of half the squared distance. Where h
            // is not positive, a Newton step could head for a maximum or divide by zero, so the
            // search keeps the u it has.
            const double g = Vector3::Dot(d1, offset);
            const double h = Vector3::Dot(dd, offset) + Vector3::Dot(d1, d1);
            if (h <= 1e-12) break;
            const double next = std::clamp(u - g / h, uLo, std::max(uLo, uHi));
            const Vector3 nextOffset = SegmentPosition(seg, next) - point;
            const float nextD2 = nextOffset.sqrMagnitude();
            if (nextD2 >= d2) break;  // only accept steps that get closer
            const bool converged = std::fabs(next - u) < 1e-7;
            u = next;
            offset = nextOffset;
            d2 = nextD2;
            if (converged) break;
        }
        if (d2 < bestD2) {
            bestD2 = d2;
            bestPercent = std::clamp((seg + u) / segs, from, to);
        }
    }
    return Evaluate(bestPercent);
}

std::vector<SplineSample> SampleEvenly(const SplineComputer& spline, float spacing) {
    std::vector<SplineSample> out;
    if (spline.pointCount() == 0) {
        Log::Warning(SplineLabel(spline) + ": SampleEvenly on an empty spline gives no frames");
        return out;
    }
    const double total = spline.length();
    if (total <= 1e-6) {
        out.push_back(spline.Evaluate(0.0));
        return out;
    }
    if (!(spacing > 0.0f) || !std::isfinite(spacing)) {
        Log::Warning(SplineLabel(spline) + ": SampleEvenly spacing " + std::to_string(spacing) +
                     " is not a positive length, using 1 m");
        spacing = 1.0f;
    }
    constexpr double kMaxSteps = 1 << 20;
    // The slack stops rounding from adding a step: 10 units at spacing 2.5 stay at 4 steps. At
    // spacing 3, 3.33 rounds up to 4 steps of 2.5.
    double steps = std::ceil(total / spacing - 1e-6);
    if (steps > kMaxSteps) {
        Log::Warning(SplineLabel(spline) + ": SampleEvenly spacing " + std::to_string(spacing) +
                     " would make too many frames, capped");
        steps = kMaxSteps;
    }
    const std::size_t n = static_cast<std::size_t>(std::max(1.0, steps));
    out.reserve(n + 1);
    for (std::size_t i = 0; i <= n; ++i) {
        // The last frame asks for exactly 1, so rounding in the table lookup cannot leave it short
        // of the end.
        const double percent = i == n ? 1.0 : spline.DistanceToPercent(total * static_cast<double>(i) / n);
        out.push_back(spline.Evaluate(percent));
    }
    return out;
}

}  // namespace engine
