/*
 * Checks the engine's math types against hand-worked values and against each other: scalar
 * helpers, vectors, quaternions, matrices, colours and rectangles. The helper functions at the top
 * return a gtest assertion result, so a failed comparison prints both values. Most tests walk a
 * local table of cases, and the vector and quaternion results also serve as the reference for the
 * matrix tests further down. The tests share no mutable state and can run in any order, but inside
 * the damping tests the velocity is carried from call to call.
 */
#include "engine/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine {
namespace {

// Lets the near-zero cases be written as multiples of the library's own epsilon, so they follow it
// if its value changes.
constexpr float kEps = Mathf::Epsilon;

::testing::AssertionResult Near(const Vector3& actual, const Vector3& expected, float tol = 1e-5f) {
    // The tolerance bounds the length of the difference, not each component by itself: an error of
    // 1e-5 on all three axes gives a distance of about 1.7e-5 and fails the default.
    const float d = Vector3::Distance(actual, expected);
    // A NaN distance compares false here and so ends up as a failure.
    if (d <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x
           << ", " << expected.y << ", " << expected.z << "), distance " << d;
}

::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b,
                                        float tolDegrees = 1e-3f) {
    // Compare by effect on two axes: independent of the quaternion code under test.
    const float d = Mathf::Max(Vector3::Angle(a * Vector3::forward(), b * Vector3::forward()),
                               Vector3::Angle(a * Vector3::up(), b * Vector3::up()));
    // Two axes are needed because a turn about an axis leaves that axis in place. A pure roll
    // about forward would look like identity if only forward were compared; up shows the
    // difference.
    if (d <= tolDegrees) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", "
           << b.y << ", " << b.z << ", " << b.w << ") differ by " << d << " degrees";
}

::testing::AssertionResult NearMatrix(const Matrix4x4& a, const Matrix4x4& b, float tol = 1e-5f) {
    // Stops at the first element that differs. The index printed is into the column-major array,
    // so element 13 is column 3, row 1.
    for (int i = 0; i < 16; ++i) {
        // Written as a negated <= so that a NaN element counts as a mismatch; a plain > test would
        // let it pass.
        if (!(std::fabs(a.m[i] - b.m[i]) <= tol))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    }
    return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------- Mathf

TEST(Mathf, ApproximatelyToleranceIsRelativeWithAFloorNearZero) {
    struct Case {
        float a, b;
        bool equal;
    };
    // Near zero the limit is a fixed floor between 7 and 9 epsilons. For larger values it grows
    // with the magnitude: at 1 a gap of 5e-7 passes and 2e-6 fails, at 1e6 a gap of 0.5 passes and
    // 1.5 fails. The last row has equal magnitudes, so a comparison that lost the sign would fail
    // it.
    const Case cases[] = {
        {0.0f, 7.0f * kEps, true},  {0.0f, 9.0f * kEps, false},  {-3.0f * kEps, 3.0f * kEps, true},
        {1.0f, 1.0f + kEps, true},  {1.0f, 1.0000005f, true},    {1.0f, 1.000002f, false},
        {1e6f, 1e6f + 0.5f, true},  // tolerance 1.0 here
        {1e6f, 1e6f + 1.5f, false}, {-1e6f, -1e6f - 0.5f, true}, {1.0f, -1.0f, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        // The swapped call matters because a tolerance scaled by only one of the two arguments
        // could give different answers depending on their order.
        EXPECT_EQ(Mathf::Approximately(c.b, c.a), c.equal) << "symmetric: " << c.b << " vs " << c.a;
    }
}

// Repeat must behave like a floored remainder, not like fmod, which keeps the sign of t: -1 over
// length 3 gives 2, not -1. PingPong runs up and back down, so its period is twice the length.
TEST(Mathf, RepeatAndPingPongWrapNegativeTime) {
    struct Case {
        float t, length, repeat, pingPong;
    };
    // Worked row: t = -2.5, length 2. Repeat adds two lengths, -2.5 + 4 = 1.5. PingPong has period
    // 4, and -2.5 + 4 = 1.5 is still on the rising half, so it is also 1.5. At t = length, Repeat
    // is back at 0 while PingPong is at its peak.
    const Case cases[] = {
        {7.0f, 3.0f, 1.0f, 1.0f},   // pingpong: 7 mod 6 = 1
        {-1.0f, 3.0f, 2.0f, 1.0f},  // pingpong(-t) mirrors pingpong(t)
        {-0.5f, 2.0f, 1.5f, 0.5f}, {-2.5f, 2.0f, 1.5f, 1.5f}, {-3.0f, 3.0f, 0.0f, 3.0f},
        {3.0f, 3.0f, 0.0f, 3.0f},  {4.0f, 2.0f, 0.0f, 0.0f},  {0.0f, 2.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Mathf::Repeat(c.t, c.length), c.repeat) << "t=" << c.t;
        EXPECT_FLOAT_EQ(Mathf::PingPong(c.t, c.length), c.pingPong) << "t=" << c.t;
    }
    // Here t / length rounds up to a whole number and the raw remainder comes out negative.
    const float r = Mathf::Repeat(15111.6f, 0.1f);
    // Only the range is checked, as the exact remainder is lost to rounding. The upper bound is
    // inclusive, so a result equal to the length is accepted.
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 0.1f);
}

TEST(Mathf, LerpFamilyClampsAndHandlesDegenerateRange) {
    // 2 + (12 - 2) * 0.25 = 4.5. The clamped form holds t to 0..1, while the unclamped one extends
    // the line: t = 2 gives 2 + 20 = 22 and t = -1 gives 2 - 10 = -8.
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 12.0f, 0.25f), 4.5f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 12.0f, 2.0f), 12.0f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.0f, 12.0f, -1.0f), 2.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2.0f, 12.0f, 2.0f), 22.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2.0f, 12.0f, -1.0f), -8.0f);

    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 15.0f), 0.5f);
    // A descending range is valid: (12.5 - 20) / (10 - 20) = 0.75.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(20.0f, 10.0f, 12.5f), 0.75f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 30.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(10.0f, 20.0f, 0.0f), 0.0f);
    // A range of zero width would divide by zero. The agreed answer is 0, even when the value lies
    // outside the range, as 9 does in the next line.
    EXPECT_EQ(Mathf::InverseLerp(5.0f, 5.0f, 5.0f), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(5.0f, 5.0f, 9.0f), 0.0f);

    // The cubic t * t * (3 - 2t) gives 0.0625 * 2.5 = 0.15625 at t = 0.25, times 10 is 1.5625.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
    // The third argument is the blend factor and not a value inside the range: 3 clamps to 1 and
    // returns the end, 10.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(4.0f, 10.0f, 3.0f), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(4.0f, 10.0f, -3.0f), 4.0f);

    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(-5, 0, 3), 0);
    EXPECT_FLOAT_EQ(Mathf::Clamp01(1.5f), 1.0f);
}

// Differences fall in the range above -180 up to and including 180, so an exact half turn is
// reported as +180 in both directions.
TEST(Mathf, AnglesWrapTheShortWay) {
    struct Case {
        float current, target, delta;
    };
    // Worked rows: 10 to 350 is 340, which is past the half turn, so 340 - 360 = -20. From -720 to
    // 45 is 765, less two full turns is 45.
    const Case cases[] = {
        {0.0f, 90.0f, 90.0f},   {0.0f, 270.0f, -90.0f},  {10.0f, -10.0f, -20.0f},
        {350.0f, 10.0f, 20.0f}, {10.0f, 350.0f, -20.0f}, {0.0f, 180.0f, 180.0f},
        {180.0f, 0.0f, 180.0f}, {0.0f, 540.0f, 180.0f},  {-720.0f, 45.0f, 45.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Mathf::DeltaAngle(c.current, c.target), c.delta, 1e-4f)
            << c.current << " -> " << c.target;
    // Adding 360 to -1e-9 rounds to exactly 360 in float, so a wrap done that way could report a
    // full turn where there is almost none.
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, -1e-9f), 0.0f, 1e-6f);

    // The result is start plus a share of the shortest difference and is not wrapped back: 350 +
    // 20 * 0.5 = 360. With t clamped from 2 to 1 it ends at 370, not at 10.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350.0f, 10.0f, 2.0f), 370.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 5.0f), 355.0f);
    // Once the step covers the remaining difference of 20, the target comes back as it was passed
    // in: 10, not 370.
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(350.0f, 10.0f, 30.0f), 10.0f);
    // The short way from 10 to 350 is downwards by 20, so a step of 5 gives 5.
    EXPECT_FLOAT_EQ(Mathf::MoveTowardsAngle(10.0f, 350.0f, 5.0f), 5.0f);

    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 3.0f), 3.0f);
    // The step is given as a positive amount; the side the target lies on decides the direction.
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, -10.0f, 3.0f), -3.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.0f, 10.0f, 30.0f), 10.0f);
}

TEST(Mathf, RoundingAndSign) {
    EXPECT_EQ(Mathf::Round(2.5f), 2.0f);  // halves to even
    EXPECT_EQ(Mathf::Round(3.5f), 4.0f);
    EXPECT_EQ(Mathf::Round(-2.5f), -2.0f);
    // This is the largest float below one half. Rounding by adding 0.5 and taking the floor fails
    // here, because the sum itself rounds up to 1.
    EXPECT_EQ(Mathf::Round(0.49999997f), 0.0f);
    EXPECT_EQ(Mathf::RoundToInt(-2.6f), -3);
    // Floor and ceil differ from an int cast for negative input: the cast would turn -0.5 into 0,
    // while floor must give -1.
    EXPECT_EQ(Mathf::FloorToInt(-0.5f), -1);
    EXPECT_EQ(Mathf::CeilToInt(-0.5f), 0);
    EXPECT_EQ(Mathf::CeilToInt(1.01f), 2);
    // Zero counts as positive, and so does negative zero, so Sign does not return 0 for them and
    // can be used as a factor.
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-1e-30f), -1.0f);
}

// The velocity argument is read and written by each call, so it has to be kept between frames and
// reset before an unrelated motion starts.
TEST(Mathf, SmoothDampArrivesWithoutOvershootAndRespectsMaxSpeed) {
    float value = 0.0f, velocity = 0.0f;
    float previous = value;
    // 600 frames of 1/60 s make 10 seconds, over thirty times the smoothing time of 0.3, so the
    // value has ample time to settle.
    for (int i = 0; i < 600; ++i) {
        value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
        // ASSERT ends the test at the first bad frame; EXPECT could repeat the same message for
        // hundreds of later ones.
        ASSERT_LE(value, 10.0f) << "overshoot at frame " << i;
        ASSERT_GE(value, previous) << "went backwards at frame " << i;
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 1e-4f);
    EXPECT_NEAR(velocity, 0.0f, 1e-3f);

    // A huge frame would overshoot without the guard.
    velocity = 50.0f;
    // The frame of 1 s is ten times the smoothing time. The value must land on the target exactly,
    // which is why the comparison has no tolerance.
    EXPECT_EQ(Mathf::SmoothDamp(9.0f, 10.0f, velocity, 0.1f, Mathf::Infinity, 1.0f), 10.0f);
    // Speed is dropped on arrival; a leftover 50 would throw the value off the target in the next
    // frame.
    EXPECT_EQ(velocity, 0.0f);

    // Far target, capped speed: per-frame movement never exceeds maxSpeed * dt.
    value = 0.0f;
    velocity = 0.0f;
    const float dt = 0.02f;
    for (int i = 0; i < 200; ++i) {
        const float next = Mathf::SmoothDamp(value, 1000.0f, velocity, 0.5f, 5.0f, dt);
        // The cap is 5 * 0.02 = 0.1 per frame; the factor 1.0001 leaves room for float rounding in
        // the subtraction.
        ASSERT_LE(next - value, 5.0f * dt * 1.0001f) << "frame " << i;
        value = next;
    }
    // At full speed 200 frames cover 20 units, so passing 10 shows that the cap slows the motion
    // without stalling it.
    EXPECT_GT(value, 10.0f);  // it did move

    // Frame-rate independent to within a few percent.
    float a = 0.0f, va = 0.0f, b = 0.0f, vb = 0.0f;
    // 30 frames of 1/30 s and 120 frames of 1/120 s both cover one second, each with its own
    // velocity.
    for (int i = 0; i < 30; ++i)
        a = Mathf::SmoothDamp(a, 1.0f, va, 0.5f, Mathf::Infinity, 1.0f / 30);
    for (int i = 0; i < 120; ++i)
        b = Mathf::SmoothDamp(b, 1.0f, vb, 0.5f, Mathf::Infinity, 1.0f / 120);
    EXPECT_NEAR(a, b, 0.005f);
    // The comparison is only meaningful in mid-motion: two values already resting on the target
    // would agree whatever the frame rate.
    EXPECT_GT(a, 0.5f);
    EXPECT_LT(a, 1.0f);

    // A paused frame changes nothing.
    velocity = 3.0f;
    // With a time step of zero, a velocity computed as change over time would be 0 / 0, so both
    // value and velocity must come through untouched.
    EXPECT_EQ(Mathf::SmoothDamp(1.0f, 5.0f, velocity, 0.3f, 10.0f, 0.0f), 1.0f);
    EXPECT_EQ(velocity, 3.0f);
}

// ---------------------------------------------------------------- Vectors

TEST(Vector, NormalizedReturnsZeroBelowThreshold) {
    struct Case {
        Vector3 v, expected;
    };
    // The cut-off lies between 9e-6 and 2e-5. Below it the result is the zero vector rather than a
    // direction made of rounding noise. For (3, 0, 4) the length is 5, giving (0.6, 0, 0.8).
    const Case cases[] = {
        {{1e-6f, 0.0f, 0.0f}, Vector3::zero()},  {{0.0f, 0.0f, 9e-6f}, Vector3::zero()},
        {{2e-5f, 0.0f, 0.0f}, Vector3::right()}, {{3.0f, 0.0f, 4.0f}, {0.6f, 0.0f, 0.8f}},
        {{0.0f, -7.0f, 0.0f}, Vector3::down()},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(c.v.normalized(), c.expected, 1e-6f));
        // The in-place form must follow the same cut-off as the copying one, so both are run on
        // each row.
        Vector3 inPlace = c.v;
        inPlace.Normalize();
        EXPECT_TRUE(Near(inPlace, c.expected, 1e-6f));
    }
    EXPECT_EQ(Vector2(0.0f, 5e-6f).normalized().sqrMagnitude(), 0.0f);
    EXPECT_FLOAT_EQ(Vector2(3.0f, -4.0f).normalized().y, -0.8f);
    EXPECT_FLOAT_EQ(Vector4(0.0f, 0.0f, 0.0f, 2.0f).normalized().w, 1.0f);
}

// EXPECT_EQ on vectors uses this operator==, so the vector checks written with it in these tests
// accept tiny errors and are not bit-exact. The limit applies to the squared distance and lies
// between 1e-12 and 4e-10.
TEST(Vector, EqualityIsApproximate) {
    const Vector3 v(1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(v == v + Vector3(1e-6f, 0.0f, 0.0f));   // squared distance 1e-12
    EXPECT_FALSE(v == v + Vector3(0.0f, 2e-5f, 0.0f));  // 4e-10
    EXPECT_TRUE(v != v + Vector3(0.0f, 0.0f, 2e-5f));
    EXPECT_TRUE(Vector2(1.0f, 1.0f) == Vector2(1.0f, 1.000001f));
    EXPECT_FALSE(Vector2(1.0f, 1.0f) == Vector2(1.0f, 1.0001f));
    EXPECT_FALSE(Vector4(0, 0, 0, 1) == Vector4(0, 0, 0, 1.0001f));
}

TEST(Vector, ArithmeticAndConversions) {
    Vector3 v(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(2.0f * v, Vector3(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(v / 2.0f, Vector3(0.5f, 1.0f, 1.5f));
    EXPECT_EQ(-v + Vector3::one(), Vector3(0.0f, -1.0f, -2.0f));
    // The three compound steps trace as (1, 2, 3) -> (2, 3, 4) -> (4, 6, 8) -> (4, 6, 0).
    v += Vector3::one();
    v *= 2.0f;
    v -= Vector3(0.0f, 0.0f, 8.0f);
    EXPECT_EQ(v, Vector3(4.0f, 6.0f, 0.0f));
    // Indexing gives write access to the component itself, so z must read back 9 below. The Scale
    // check after it relies on this value: 9 * -1 = -9.
    v[2] = 9.0f;
    EXPECT_EQ(v[0], 4.0f);
    EXPECT_EQ(v.z, 9.0f);
    EXPECT_EQ(Vector3::Scale(v, Vector3(2.0f, 0.5f, -1.0f)), Vector3(8.0f, 3.0f, -9.0f));
    // Min and Max pick per component, so the result can be a vector that is neither input: x from
    // the first, y from the second, z from the first.
    EXPECT_EQ(Vector3::Min({1, 5, -2}, {3, -1, 0}), Vector3(1, -1, -2));
    EXPECT_EQ(Vector3::Max({1, 5, -2}, {3, -1, 0}), Vector3(3, 5, 0));

    // Widening from two components fills z with 0; narrowing drops the last component without
    // dividing by it, also from Vector4.
    EXPECT_EQ(Vector3(Vector2(1.0f, 2.0f)), Vector3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(Vector2(Vector3(1.0f, 2.0f, 3.0f)), Vector2(1.0f, 2.0f));
    const Vector4 p(Vector3(1.0f, 2.0f, 3.0f), 1.0f);
    EXPECT_EQ(p, Vector4(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_EQ(p[3], 1.0f);
    EXPECT_EQ(Vector3(p), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(Vector4::Dot(p, p), 15.0f);
    // The difference is (2, 3, 6) and 4 + 9 + 36 = 49, so the distance is 7.
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {3, 4, 7}), 7.0f);
    EXPECT_FLOAT_EQ(Vector2::Distance({1, 1}, {4, 5}), 5.0f);
}

TEST(Vector, CrossFollowsTheLeftHandedAxes) {
    // Right x up = forward, and the cyclic order holds for the other two. Swapping the operands
    // flips the sign.
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    EXPECT_EQ(Vector3::Cross(Vector3::forward(), Vector3::right()), Vector3::up());
    // Component by component: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    EXPECT_EQ(Vector3::Cross({1, 2, 3}, {4, 5, 6}), Vector3(-3, 6, -3));
    EXPECT_FLOAT_EQ(Vector3::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
}

TEST(Vector, AngleAndSignedAngle) {
    struct Case {
        Vector3 from, to, axis;
        float signedAngle;
    };
    // The sign tells on which side of the axis the turn goes: forward to right is +90 about up and
    // -90 about down. Neither vector needs unit length. A vector too short to have a direction
    // gives 0.
    const Case cases[] = {
        {Vector3::forward(), Vector3::right(), Vector3::up(), 90.0f},
        {Vector3::forward(), Vector3::left(), Vector3::up(), -90.0f},
        {Vector3::forward(), Vector3::right(), Vector3::down(), -90.0f},
        {Vector3::forward(), {1, 0, 1}, Vector3::up(), 45.0f},
        {{0, 0, 5}, {-3, 0, -3}, Vector3::up(), -135.0f},
        {Vector3::forward(), Vector3::back(), Vector3::up(), 180.0f},  // cross is zero: sign +
        {Vector3::up(), Vector3::up() * 3.0f, Vector3::up(), 0.0f},
        {Vector3::zero(), Vector3::up(), Vector3::up(), 0.0f},
        {{1e-8f, 0, 0}, Vector3::up(), Vector3::forward(), 0.0f},  // below the length cut-off
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.signedAngle, 1e-4f);
        // The same rows cover the unsigned angle, which must be the magnitude of the signed one
        // whatever the axis.
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), std::fabs(c.signedAngle), 1e-4f);
    }
    // Tiny angles stay accurate (acos of a float dot would round these to 0).
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1e-4f, 0}), 5.729578e-3f, 1e-7f);

    // In 2D, counterclockwise is positive, so right to up is +90.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::up(), Vector2::right()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {-1, -1}), -135.0f, 1e-4f);
    EXPECT_NEAR(Vector2::Angle({2, 0}, {-3, 0}), 180.0f, 1e-4f);
    EXPECT_EQ(Vector2::Angle({0, 0}, {1, 0}), 0.0f);
    EXPECT_EQ(Vector2::Perpendicular(Vector2::right()), Vector2::up());
    // A counterclockwise quarter turn maps (x, y) to (-y, x), keeping the length.
    EXPECT_EQ(Vector2::Perpendicular({2, 3}), Vector2(-3, 2));
}

TEST(Vector, ProjectionReflectionAndClamping) {
    // The vector projected onto need not be unit length: the dot product 8 over the squared length
    // 4 is 2, and 2 * (0, 2, 0) = (0, 4, 0).
    EXPECT_EQ(Vector3::Project({3, 4, 5}, {0, 2, 0}), Vector3(0, 4, 0));
    EXPECT_EQ(Vector3::Project({1, 1, 0}, {1, 1, 1}), Vector3(2, 2, 2) / 3.0f);
    // A zero direction would divide by zero. Project gives zero and ProjectOnPlane gives the input
    // unchanged, so the two parts still add up to the original vector.
    EXPECT_EQ(Vector3::Project({3, 4, 5}, Vector3::zero()), Vector3::zero());
    EXPECT_EQ(Vector3::ProjectOnPlane({3, 4, 5}, {0, 2, 0}), Vector3(3, 0, 5));
    EXPECT_EQ(Vector3::ProjectOnPlane({3, 4, 5}, Vector3::zero()), Vector3(3, 4, 5));
    // v - 2 * dot(v, n) * n: the dot is -1, so twice the normal is added and (1, -1, 0) becomes
    // (1, 1, 0). The normals used here are unit length.
    EXPECT_EQ(Vector3::Reflect({1, -1, 0}, Vector3::up()), Vector3(1, 1, 0));
    EXPECT_EQ(Vector3::Reflect({0, 0, 2}, Vector3::back()), Vector3(0, 0, -2));
    EXPECT_EQ(Vector2::Reflect({1, -1}, Vector2::up()), Vector2(1, 1));

    // Length 10 is cut to 5 by scaling all components by one half, which keeps the direction; the
    // shorter vector in the next line stays as it is.
    EXPECT_EQ(Vector3::ClampMagnitude({0, 6, 8}, 5.0f), Vector3(0, 3, 4));
    EXPECT_EQ(Vector3::ClampMagnitude({0, 3, 0}, 5.0f), Vector3(0, 3, 0));
    EXPECT_EQ(Vector2::ClampMagnitude({6, 8}, 1.0f), Vector2(0.6f, 0.8f));

    // The distance is 10, so a step of 5 goes halfway. A step longer than the distance stops at
    // the target.
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 6, 8}, 5.0f), Vector3(0, 3, 4));
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 6, 8}, 50.0f), Vector3(0, 6, 8));
    // Start and target coincide, so there is no direction to divide out and the point must simply
    // stay.
    EXPECT_EQ(Vector2::MoveTowards({1, 1}, {1, 1}, 1.0f), Vector2(1, 1));
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {3, 4}, 2.5f), Vector2(1.5f, 2.0f));

    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 1.5f), Vector3(2, 4, 6));
    EXPECT_EQ(Vector3::LerpUnclamped({0, 0, 0}, {2, 4, 6}, 1.5f), Vector3(3, 6, 9));
    EXPECT_EQ(Vector2::Lerp({0, 0}, {2, 4}, -1.0f), Vector2(0, 0));
}

TEST(Vector, SlerpTurnsDirectionAndBlendsLength) {
    // Quarter turn from right (length 1) to forward (length 3): halfway is 45 degrees, length 2.
    const Vector3 mid = Vector3::Slerp(Vector3::right(), Vector3::forward() * 3.0f, 0.5f);
    // Direction and length are blended separately. A straight blend would give (0.5, 0, 1.5),
    // which has the wrong angle and a length of about 1.58.
    EXPECT_TRUE(Near(mid, Vector3(1, 0, 1).normalized() * 2.0f));
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::right(), Vector3::forward() * 3.0f, 2.0f),
                     Vector3::forward() * 3.0f));
    // Twice the quarter turn from right to forward carries on to a half turn, which is left.
    EXPECT_TRUE(
        Near(Vector3::SlerpUnclamped(Vector3::right(), Vector3::forward(), 2.0f), Vector3::left()));

    // Opposite directions: goes round, never through the origin.
    const Vector3 half = Vector3::Slerp(Vector3::right() * 2.0f, Vector3::left() * 2.0f, 0.5f);
    // Opposite vectors do not determine a plane to turn in, so only the length and the missing x
    // part are checked, not the side it passes on.
    EXPECT_NEAR(half.magnitude(), 2.0f, 1e-5f);
    EXPECT_NEAR(half.x, 0.0f, 1e-5f);
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::up(), Vector3::down(), 1.0f), Vector3::down()));

    // Same direction and zero length fall back to a plain blend.
    EXPECT_TRUE(
        Near(Vector3::Slerp(Vector3::up(), Vector3::up() * 3.0f, 0.5f), Vector3::up() * 2.0f));
    // Zero has no direction to turn from: a quarter of the way to length 4 along up is up with
    // length 1.
    EXPECT_TRUE(Near(Vector3::Slerp(Vector3::zero(), Vector3::up() * 4.0f, 0.25f), Vector3::up()));
}

TEST(Vector, RotateTowardsLimitsTurnAndLengthChange) {
    // RotateTowards takes its turn limit in radians, whereas Angle reports degrees.
    const float step = 30.0f * Mathf::Deg2Rad;
    const Vector3 r =
        Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 2.0f, step, 0.5f);
    // Both limits apply at once: 30 of the 90 degrees, giving sin 30 = 0.5 and cos 30 = sqrt(3)/2,
    // and a length of 1 + 0.5 = 1.5 out of 2.
    EXPECT_TRUE(Near(r, Vector3(0.5f, 0.0f, std::sqrt(3.0f) * 0.5f) * 1.5f));
    EXPECT_TRUE(
        Near(Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 2.0f, 10.0f, 10.0f),
             Vector3::right() * 2.0f));
    // Opposite target: still turns by exactly the step.
    const Vector3 o = Vector3::RotateTowards(Vector3::forward(), Vector3::back(), step, 0.0f);
    // The turning plane is open for opposite vectors, so the test pins the angle and the length
    // but not the exact result.
    EXPECT_NEAR(Vector3::Angle(o, Vector3::forward()), 30.0f, 1e-3f);
    EXPECT_NEAR(o.magnitude(), 1.0f, 1e-5f);
    // Turning away stops at directly opposite the target.
    EXPECT_TRUE(Near(Vector3::RotateTowards(Vector3::forward(), Vector3::right(), -Mathf::PI, 0.0f),
                     Vector3::left()));
    // From zero there is no direction: only the length moves.
    EXPECT_TRUE(Near(Vector3::RotateTowards(Vector3::zero(), Vector3::up() * 5.0f, step, 2.0f),
                     Vector3::up() * 2.0f));
}

TEST(Vector, SmoothDampVectorArrivesOnTheStraightLine) {
    Vector3 pos(0, 0, 0), velocity;
    const Vector3 target(3, 0, 4);
    for (int i = 0; i < 600; ++i) {
        pos = Vector3::SmoothDamp(pos, target, velocity, 0.3f, 2.0f, 1.0f / 60.0f);
        // The motion starts at the origin, so any point on its straight path is parallel to the
        // target and the cross product is zero. Limiting speed per axis instead of along the
        // vector would bend the path and fail here.
        ASSERT_TRUE(Near(Vector3::Cross(pos, target), Vector3::zero(), 1e-4f)) << "left the line";
        // The target (3, 0, 4) is 5 away from the start, so the length of the position measures
        // progress along the line.
        ASSERT_LE(pos.magnitude(), 5.0f + 1e-5f) << "overshoot at frame " << i;
        ASSERT_LE(velocity.magnitude(), 2.0f * 1.0001f) << "too fast at frame " << i;
    }
    EXPECT_TRUE(Near(pos, target, 1e-3f));

    // A huge frame would carry it past the target without the guard.
    velocity = Vector3(50, 0, 0);
    EXPECT_EQ(Vector3::SmoothDamp({9, 0, 0}, {10, 0, 0}, velocity, 0.1f, Mathf::Infinity, 1.0f),
              Vector3(10, 0, 0));
    EXPECT_EQ(velocity, Vector3::zero());
}

// ---------------------------------------------------------------- Quaternion

TEST(Quaternion, TurnsFollowTheAxisConventions) {
    struct Case {
        Quaternion q;
        Vector3 v, expected;
    };
    // Angles are in degrees, and Euler takes x, y, z. The axis is normalised, as the row with up *
    // 7 shows, and a zero axis means no turn. The 120 degree turn about (1, 1, 1) cycles the axes,
    // so right goes to up.
    const Case cases[] = {
        {Quaternion::AngleAxis(90, Vector3::up()), Vector3::forward(), Vector3::right()},
        {Quaternion::AngleAxis(90, Vector3::up() * 7.0f), Vector3::forward(), Vector3::right()},
        {Quaternion::Euler(0, 90, 0), Vector3::forward(), Vector3::right()},
        {Quaternion::Euler(0, -90, 0), Vector3::forward(), Vector3::left()},
        {Quaternion::Euler(90, 0, 0), Vector3::forward(), Vector3::down()},  // pitch nose-down
        {Quaternion::Euler(0, 0, 90), Vector3::right(), Vector3::up()},
        // Z, then X, then Y: up -X-> forward -Y-> right.
        {Quaternion::Euler(90, 90, 0), Vector3::up(), Vector3::right()},
        {Quaternion::Euler(90, 90, 0), Vector3::forward(), Vector3::down()},
        {Quaternion::Euler(90, 90, 0), Vector3::right(), Vector3::back()},
        // right -Z-> up -Y-> up (the reverse order would give back).
        {Quaternion::Euler(0, 90, 90), Vector3::right(), Vector3::up()},
        {Quaternion::Euler(Vector3(0, 180, 0)), Vector3(1, 2, 3), Vector3(-1, 2, -3)},
        {Quaternion::AngleAxis(120, Vector3::one()), Vector3::right(), Vector3::up()},
        {Quaternion::AngleAxis(45, Vector3::zero()), Vector3(1, 2, 3), Vector3(1, 2, 3)},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(Near(cases[i].q * cases[i].v, cases[i].expected)) << "case " << i;
}

TEST(Quaternion, EulerIsYawTimesPitchTimesRoll) {
    const Vector3 angles[] = {{30, 0, 0},      {0, 45, 0},   {0, 0, 60},    {10, 20, 30},
                              {-70, 135, 250}, {90, 90, 90}, {400, -30, 15}};
    for (const Vector3& e : angles) {
        // The rightmost factor acts first, so the vector is rolled about z, then pitched about x,
        // then yawed about y.
        const Quaternion composed = Quaternion::AngleAxis(e.y, Vector3::up()) *
                                    Quaternion::AngleAxis(e.x, Vector3::right()) *
                                    Quaternion::AngleAxis(e.z, Vector3::forward());
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e.x, e.y, e.z), composed))
            << e.x << ", " << e.y << ", " << e.z;
        EXPECT_TRUE(Quaternion::Euler(e) == composed);
    }
}

// Poses are compared to the bit across builds, so Euler must give the composed product's very
// floats, signed zeros included (and NaN where it has NaN; the compiler picks NaN signs as it
// likes): zero and single-axis angles, the quarter and half turns, tiny and huge angles, and a
// sweep of mixed ones.
TEST(Quaternion, EulerGivesTheComposedProductToTheBit) {
    std::vector<float> values = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e-6f, 0.5f, -3, 45, 90, -90, 180, -180,
                                 270, 360, 540, 720, 1e7f, -1e9f, std::nanf(""), INFINITY, -INFINITY};
    // A fixed seed gives the same angles in each run, so a reported triple can be reproduced.
    std::uint32_t seed = 12345;
    auto next = [&] {
        // Unsigned arithmetic wraps modulo 2^32 by definition, which the generator relies on; a
        // signed type would overflow.
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. Dividing by 2^24 gives a
        // value from 0 up to but not including 1, with no rounding.
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    // Shifts the range to -400 up to 400, a little beyond a full turn each way. With the 21 fixed
    // values this makes 81 per axis, so 81^3 = 531441 triples.
    for (int k = 0; k < 60; ++k) values.push_back((next() - 0.5f) * 800);
    auto same = [](const Quaternion& a, const Quaternion& b) {
        const float fa[4] = {a.x, a.y, a.z, a.w}, fb[4] = {b.x, b.y, b.z, b.w};
        for (int k = 0; k < 4; ++k) {
            if (std::isnan(fa[k]) || std::isnan(fb[k])) {
                // NaN must appear in the same component on both sides; its sign and payload are
                // ignored.
                if (std::isnan(fa[k]) != std::isnan(fb[k])) return false;
                continue;
            }
            // Comparing the bytes tells 0.0 from -0.0, which == would call equal.
            if (std::memcmp(&fa[k], &fb[k], sizeof(float)) != 0) return false;
        }
        return true;
    };
    int mismatches = 0, checked = 0;
    for (float x : values)
        for (float y : values)
            for (float z : values) {
                const Quaternion composed = Quaternion::AngleAxis(y, Vector3::up()) *
                                            Quaternion::AngleAxis(x, Vector3::right()) *
                                            Quaternion::AngleAxis(z, Vector3::forward());
                const Quaternion e = Quaternion::Euler(x, y, z);
                ++checked;
                // The counter sits behind && so it grows only for a real mismatch. It counts all
                // of them, while the printing stops after five.
                if (!same(e, composed) && mismatches++ < 5)
                    ADD_FAILURE() << x << ", " << y << ", " << z << ": " << e.x << " " << e.y << " " << e.z << " "
                                  << e.w << " vs " << composed.x << " " << composed.y << " " << composed.z << " "
                                  << composed.w;
            }
    EXPECT_EQ(mismatches, 0) << "of " << checked;
}

TEST(Quaternion, CompositionInverseAndEquality) {
    const Quaternion a = Quaternion::Euler(20, 40, 60);
    const Quaternion b = Quaternion::AngleAxis(-75, Vector3(1, -2, 0.5f));
    const Vector3 v(0.3f, -1.2f, 2.0f);
    // The product applies its right factor first, just as nested turns do. The tolerance in the
    // next line is wide, so the swapped order has to differ clearly.
    EXPECT_TRUE(Near((a * b) * v, a * (b * v)));
    EXPECT_FALSE(Near((a * b) * v, (b * a) * v, 1e-2f));  // order matters
    EXPECT_TRUE(Near(Quaternion::Inverse(a) * (a * v), v));
    EXPECT_TRUE(a * Quaternion::Inverse(a) == Quaternion::identity());
    EXPECT_TRUE(Near(Quaternion::identity() * v, v, 0.0f));
    EXPECT_TRUE(Near(Quaternion() * v, v, 0.0f));  // default is identity

    // Negating all four components describes the same turn, and equality has to treat it so.
    EXPECT_TRUE(a == -a);  // same rotation
    EXPECT_TRUE(a != Quaternion::Euler(20, 41, 60));
    // All zeros has no length to divide by, so identity stands in for it.
    EXPECT_TRUE(Quaternion::Normalize(Quaternion(0, 0, 0, 0)) == Quaternion::identity());
    const Quaternion n = Quaternion(1, 2, 3, 4).normalized();
    EXPECT_NEAR(Quaternion::Dot(n, n), 1.0f, 1e-6f);
}

TEST(Quaternion, EulerAnglesGivesCanonicalValues) {
    struct Case {
        Vector3 in, out;
    };
    // Results lie from 0 up to 360, so -10 reads as 350. At x = +90 yaw and roll turn about the
    // same line: 30 - 40 = -10 becomes yaw 350 and roll 0. At x = -90 they add up: 30 + 40 = 70. A
    // pitch of 180 comes back as a half turn in both yaw and roll.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-10, 0, 0}, {350, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{45, 200, -100}, {45, 200, 260}},
        {{90, 30, 0}, {90, 30, 0}},     // gimbal lock: roll folds into yaw
        {{90, 30, 40}, {90, 350, 0}},   // x = +90: only yaw - roll matters
        {{-90, 30, 40}, {270, 70, 0}},  // x = -90: only yaw + roll matters
        {{180, 0, 0}, {0, 180, 180}},
        {{0, 360, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        for (int i = 0; i < 3; ++i) {
            // The difference is taken around the circle, since 359.9999 and 0 are nearly the same
            // angle but far apart as numbers.
            const float diff = std::fabs(Mathf::DeltaAngle(e[i], c.out[i]));
            EXPECT_LT(diff, 1e-3f) << "in (" << c.in.x << ", " << c.in.y << ", " << c.in.z
                                   << ") axis " << i << " got " << e[i];
        }
    }
}

TEST(Quaternion, EulerAnglesRoundTripAcrossTheSphere) {
    std::vector<float> pitches;
    for (float p = -90.0f; p <= 90.0f; p += 15.0f) pitches.push_back(p);
    // Pitches just short of the poles are the hard ones: the cosine of the pitch is almost zero
    // there, and yaw and roll become hard to separate.
    for (float p : {89.9f, 89.999f, 89.99999f, -89.99f, -89.9999f, 0.001f}) pitches.push_back(p);
    for (float pitch : pitches) {
        for (float yaw = -180.0f; yaw < 360.0f; yaw += 45.0f) {
            for (float roll = -90.0f; roll < 360.0f; roll += 50.0f) {
                const Quaternion q = Quaternion::Euler(pitch, yaw, roll);
                const Vector3 e = q.eulerAngles();
                for (int i = 0; i < 3; ++i) {
                    ASSERT_GE(e[i], 0.0f);
                    // The upper end is exclusive. A tiny negative angle plus 360 can round to
                    // exactly 360, which this would catch.
                    ASSERT_LT(e[i], 360.0f);
                }
                // The rotations are compared and not the angles, because different triples can
                // describe the same turn.
                ASSERT_TRUE(SameRotation(Quaternion::Euler(e), q, 2e-3f))
                    << "euler (" << pitch << ", " << yaw << ", " << roll << ") -> (" << e.x << ", "
                    << e.y << ", " << e.z << ")";
            }
        }
    }
}

TEST(Quaternion, LookRotationPointsForwardAndKeepsUpClose) {
    struct Case {
        Vector3 forward, up;
    };
    // Forward need not be unit length and up need not be perpendicular to it. The last row has an
    // up that points mostly down, so the result is nearly upside down.
    const Case cases[] = {
        {Vector3::forward(), Vector3::up()},
        {Vector3::right(), Vector3::up()},
        {Vector3::back(), Vector3::up()},
        {{1, 1, 1}, Vector3::up()},
        {{0, -2, 5}, Vector3::up()},
        {{3, 0, 0}, {0, 1, 1}},
        {Vector3::forward(), Vector3::right()},
        {{-1, 0.2f, -3}, {0.1f, -1, 0}},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        const Vector3 f = c.forward.normalized();
        EXPECT_TRUE(Near(q * Vector3::forward(), f)) << "forward";
        // Up as close as possible: the local right has no component along `up`, and the
        // local up leans towards it.
        EXPECT_NEAR(Vector3::Dot(q * Vector3::right(), c.up), 0.0f, 1e-5f);
        EXPECT_GT(Vector3::Dot(q * Vector3::up(), c.up), 0.0f);
    }
    EXPECT_TRUE(
        SameRotation(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0)));
    // With up given as right, the result is a roll of -90, which carries up onto right.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::forward(), Vector3::right()),
                             Quaternion::Euler(0, 0, -90)));
    EXPECT_TRUE(Quaternion::LookRotation(Vector3::zero()) == Quaternion::identity());

    // Forward parallel to up (or no up at all): still a valid rotation facing forward.
    for (const Vector3& f : {Vector3::up(), Vector3(0, -5, 0), Vector3(1, 2, 3)}) {
        // The first two directions have x = 0 and are paired with a parallel up; (1, 2, 3) is
        // paired with a zero up.
        const Vector3 up = f.x == 0.0f ? Vector3::up() : Vector3::zero();
        const Quaternion q = Quaternion::LookRotation(f, up);
        // Besides checking unit length, this fails for NaN, which a division by a vanishing cross
        // product would produce.
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        EXPECT_TRUE(Near(q * Vector3::forward(), f.normalized()));
    }
}

TEST(Quaternion, FromToRotationHandlesParallelAndOpposite) {
    struct Case {
        Vector3 from, to;
    };
    // Opposite vectors leave the axis open, and a plain cross product is zero for them. The last
    // row is only about 0.006 degrees away from opposite, where the cross product exists but is
    // tiny.
    const Case cases[] = {
        {Vector3::forward(), Vector3::right()},
        {{1, 2, 3}, {-2, 0.5f, 4}},
        {{0, 0, 2}, {0, 0, 7}},  // same direction
        {Vector3::right(), Vector3::left()},
        {Vector3::up(), Vector3::down() * 3.0f},
        {Vector3::forward(), Vector3::back()},
        {{1, 1, 1}, {-1, -1, -1}},
        {{1, 0, 0}, {-1, 1e-4f, 0}},  // nearly opposite
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
        // Both sides are normalised because the rotation cannot change length, only direction.
        EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized(), 1e-4f));
        // Shortest arc: the rotation angle equals the angle between the vectors.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), Vector3::Angle(c.from, c.to),
                    1e-2f);
    }
    // A flat half turn is a plain yaw, so up stays up.
    EXPECT_TRUE(
        Near(Quaternion::FromToRotation(Vector3::forward(), Vector3::back()) * Vector3::up(),
             Vector3::up()));
    EXPECT_TRUE(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()) ==
                Quaternion::identity());
}

TEST(Quaternion, SlerpAndLerpTakeTheShortPath) {
    const Quaternion start = Quaternion::identity();
    const Quaternion end = Quaternion::AngleAxis(90, Vector3::up());
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(start, end, 0.5f),
                             Quaternion::AngleAxis(45, Vector3::up())));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(start, end, 0.25f),
                             Quaternion::AngleAxis(22.5f, Vector3::up())));
    // -end is the same rotation; the blend must not go the long way round.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(start, -end, 0.5f),
                             Quaternion::AngleAxis(45, Vector3::up())));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(start, -end, 0.5f),
                             Quaternion::AngleAxis(45, Vector3::up())));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(start, end, 3.0f), end));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(start, end, -1.0f), start));
    // Unclamped, t = 2 continues the 90 degree turn to 180.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(start, end, 2.0f),
                             Quaternion::AngleAxis(180, Vector3::up())));
    const Quaternion lerped = Quaternion::Lerp(start, end, 0.3f);
    // Blending components cuts across the chord and yields a length below 1, so Lerp has to
    // normalise its result.
    EXPECT_NEAR(Quaternion::Dot(lerped, lerped), 1.0f, 1e-6f);

    // Identical and nearly identical inputs must not divide by sin(0).
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(end, end, 0.5f), end));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(start, start, 0.5f), start));
    const Quaternion tiny = Quaternion::AngleAxis(0.5f, Vector3::right());
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(start, tiny, 0.5f),
                             Quaternion::AngleAxis(0.25f, Vector3::right()), 1e-4f));
}

TEST(Quaternion, AngleAndRotateTowards) {
    const Quaternion q90 = Quaternion::AngleAxis(90, Vector3::up());
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q90), 90.0f, 1e-3f);
    // The angle must ignore the sign of the quaternion and take the shorter way, so a turn of 270
    // counts as 90 too.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), -q90), 90.0f, 1e-3f);
    EXPECT_NEAR(
        Quaternion::Angle(Quaternion::identity(), Quaternion::AngleAxis(270, Vector3::up())), 90.0f,
        1e-3f);
    EXPECT_NEAR(Quaternion::Angle(q90, Quaternion::AngleAxis(-90, Vector3::up())), 180.0f, 1e-3f);
    // The cosine of half this angle differs from 1 by about 4e-9, which a float cannot hold. An
    // angle taken from acos of the dot product alone would come out as 0.
    EXPECT_NEAR(
        Quaternion::Angle(Quaternion::identity(), Quaternion::AngleAxis(0.01f, Vector3::right())),
        0.01f, 1e-5f);

    // Here the step is in degrees, unlike the vector version. In the next check a step of 100
    // stops at the target, 90 away.
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity(), q90, 10.0f),
                             Quaternion::AngleAxis(10, Vector3::up())));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity(), q90, 100.0f), q90));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(q90, q90, 5.0f), q90));
}

TEST(Quaternion, ToAngleAxisRoundTrips) {
    struct Case {
        float angle;
        Vector3 axis;
    };
    // The 300 degree row must come back as 300 about the same axis, not as 60 about the opposite
    // one.
    const Case cases[] = {
        {70, {1, 2, 3}}, {180, Vector3::up()}, {300, {0, 0, -1}}, {0.5f, Vector3::right()}};
    for (const Case& c : cases) {
        float angle = 0;
        Vector3 axis;
        Quaternion::AngleAxis(c.angle, c.axis).ToAngleAxis(angle, axis);
        EXPECT_NEAR(angle, c.angle, 1e-3f);
        EXPECT_TRUE(Near(axis, c.axis.normalized()));
    }
    // Starts at a value that cannot be right, so a call that left the angle unset would show.
    float angle = -1;
    Vector3 axis;
    Quaternion::identity().ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    // Identity turns about no axis in particular, but callers still get a unit vector; which one
    // is left open.
    EXPECT_NEAR(axis.magnitude(), 1.0f, 1e-6f);
}

// ---------------------------------------------------------------- Matrix4x4

TEST(Matrix4x4, ColumnMajorLayoutAndAccessors) {
    const Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
    // Element (row, column) sits at m[column * 4 + row], so the translation fills 12, 13 and 14.
    // The call operator takes the row first: t(2, 3) is m[14].
    EXPECT_EQ(t.m[12], 1.0f);
    EXPECT_EQ(t.data()[13], 2.0f);
    EXPECT_EQ(t(2, 3), 3.0f);
    EXPECT_EQ(t.GetColumn(3), Vector4(1, 2, 3, 1));
    EXPECT_EQ(t.GetRow(0), Vector4(1, 0, 0, 1));
    EXPECT_EQ(t.GetPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(t.transpose().GetRow(3), Vector4(1, 2, 3, 1));

    Matrix4x4 a = Matrix4x4::zero();
    a.SetColumn(1, {1, 2, 3, 4});
    // The row and the column cross at (3, 1): the column wrote 4 there and the later row write
    // replaces it with 6.
    a.SetRow(3, {5, 6, 7, 8});
    EXPECT_EQ(a(0, 1), 1.0f);
    EXPECT_EQ(a(3, 1), 6.0f);  // row write wins
    EXPECT_EQ(a.m[1 * 4 + 2], 3.0f);
    EXPECT_EQ(a(3, 3), 8.0f);
    EXPECT_EQ(Matrix4x4().m[5], 1.0f);  // default is identity

    // A * B applies B first.
    const Matrix4x4 ts = Matrix4x4::Translate({1, 0, 0}) * Matrix4x4::Scale({2, 2, 2});
    // Scaling first gives (2, 2, 2), then the move gives (3, 2, 2). The reverse order would give
    // (4, 2, 2).
    EXPECT_EQ(ts.MultiplyPoint3x4({1, 1, 1}), Vector3(3, 2, 2));
    // With w = 0 the vector is a direction, so the translation does not touch it.
    EXPECT_EQ(ts * Vector4(1, 1, 1, 0), Vector4(2, 2, 2, 0));
}

TEST(Matrix4x4, TrsMatchesScaleThenRotateThenTranslate) {
    const Vector3 pos(4, -2, 7);
    const Quaternion rot = Quaternion::Euler(30, -60, 15);
    // Uneven factors and a negative one make a wrong order of scale and rotation visible; a
    // uniform scale would hide it.
    const Vector3 scale(2, 0.5f, -3);
    const Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
    EXPECT_TRUE(NearMatrix(
        m, Matrix4x4::Translate(pos) * Matrix4x4::Rotate(rot) * Matrix4x4::Scale(scale)));
    for (const Vector3& p : {Vector3(1, 2, 3), Vector3(-5, 0, 0.25f), Vector3::zero()}) {
        EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), pos + rot * Vector3::Scale(scale, p), 1e-4f));
        // The bottom row of a TRS matrix is (0, 0, 0, 1), so w stays 1 and the full and the 3x4
        // multiplication agree. MultiplyVector leaves out the position.
        EXPECT_TRUE(Near(m.MultiplyPoint(p), pos + rot * Vector3::Scale(scale, p), 1e-4f));
        EXPECT_TRUE(Near(m.MultiplyVector(p), rot * Vector3::Scale(scale, p), 1e-4f));
    }
    EXPECT_EQ(m.GetPosition(), pos);
}

TEST(Matrix4x4, InverseUndoesTheTransform) {
    struct Case {
        Vector3 pos;
        Vector3 euler;
        Vector3 scale;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
        {{4, -2, 7}, {30, -60, 15}, {2, 0.5f, 3}},
        {{-100, 50, 0.5f}, {89, 200, -45}, {-1, 1, 1}},  // mirrored
        {{1, 2, 3}, {0, 0, 0}, {0.01f, 100, 1}},
    };
    for (const Case& c : cases) {
        const Matrix4x4 m = Matrix4x4::TRS(c.pos, Quaternion::Euler(c.euler), c.scale);
        const Matrix4x4 inv = m.inverse();
        // Both products are tested, so an inverse that is only accurate from one side does not
        // pass.
        EXPECT_TRUE(NearMatrix(m * inv, Matrix4x4::identity(), 1e-4f));
        EXPECT_TRUE(NearMatrix(inv * m, Matrix4x4::identity(), 1e-4f));
    }
    // Projective matrices invert too.
    const Matrix4x4 p = Matrix4x4::Perspective(60, 1.5f, 0.3f, 100);
    EXPECT_TRUE(NearMatrix(p * p.inverse(), Matrix4x4::identity(), 1e-4f));

    EXPECT_FLOAT_EQ(Matrix4x4::Scale({2, 3, 4}).determinant(), 24.0f);
    // Mirroring one axis turns the determinant negative; rotation and translation do not change
    // it.
    EXPECT_FLOAT_EQ(Matrix4x4::TRS({}, Quaternion::identity(), {-1, 1, 1}).determinant(), -1.0f);
    // A scale of 0 on one axis cannot be undone. The result is the zero matrix, exactly, so a
    // caller can recognise it.
    EXPECT_TRUE(NearMatrix(Matrix4x4::Scale({1, 0, 1}).inverse(), Matrix4x4::zero(), 0.0f));
    EXPECT_TRUE(NearMatrix(Matrix4x4::zero().inverse(), Matrix4x4::zero(), 0.0f));
}

TEST(Matrix4x4, RotateMatchesQuaternion) {
    const Quaternion q = Quaternion::Euler(-20, 110, 35);
    const Matrix4x4 r = Matrix4x4::Rotate(q);
    for (const Vector3& v :
         {Vector3::right(), Vector3::up(), Vector3::forward(), Vector3(1, -2, 3)})
        EXPECT_TRUE(Near(r.MultiplyVector(v), q * v, 1e-5f));
}

TEST(Matrix4x4, PerspectiveMapsLeftHandedViewToGlClipSpace) {
    const float fov = 60.0f, aspect = 16.0f / 9.0f, n = 0.5f, f = 200.0f;
    const Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, n, f);
    // Half the height of the view at depth 1; at depth z it is z times this, and the half width is
    // that times the aspect.
    const float halfHeight = std::tan(fov * 0.5f * Mathf::Deg2Rad);
    struct Case {
        Vector3 view, ndc;
    };
    // Depth maps to (f + n) / (f - n) - 2fn / ((f - n) * z), so near gives -1 and far gives 1. At
    // z = 10 that is (200.5 - 20) / 199.5 = 1805 / 1995, already about 0.9, as most of the range
    // is spent close to the camera.
    const Case cases[] = {
        {{0, 0, n}, {0, 0, -1}},
        {{0, 0, f}, {0, 0, 1}},
        {{0, n * halfHeight, n}, {0, 1, -1}},            // top edge
        {{-f * halfHeight * aspect, 0, f}, {-1, 0, 1}},  // left edge, far
        {{10 * halfHeight * aspect, -10 * halfHeight, 10}, {1, -1, 1805.0f / 1995.0f}},
    };
    for (const Case& c : cases) {
        const Vector3 ndc = p.MultiplyPoint(c.view);
        EXPECT_NEAR(ndc.x, c.ndc.x, 1e-4f);
        EXPECT_NEAR(ndc.y, c.ndc.y, 1e-4f);
        EXPECT_NEAR(ndc.z, c.ndc.z, 1e-4f);
    }
    // Clip w is the view depth, so points in front of the camera have w > 0.
    EXPECT_FLOAT_EQ((p * Vector4(1, 2, 7, 1)).w, 7.0f);
    // Depth increases with distance.
    EXPECT_LT(p.MultiplyPoint({0, 0, 5}).z, p.MultiplyPoint({0, 0, 50}).z);
}

TEST(Matrix4x4, OrthoMapsTheBoxToTheUnitCube) {
    const Matrix4x4 o = Matrix4x4::Ortho(-4, 6, -1, 3, 0.1f, 50);
    EXPECT_TRUE(Near(o.MultiplyPoint({-4, -1, 0.1f}), {-1, -1, -1}));
    EXPECT_TRUE(Near(o.MultiplyPoint({6, 3, 50}), {1, 1, 1}));
    // The middle of the box, (-4 + 6) / 2 = 1, (-1 + 3) / 2 = 1 and (0.1 + 50) / 2 = 25.05, must
    // land at the origin. Depth is linear here, unlike in the perspective case.
    EXPECT_TRUE(Near(o.MultiplyPoint({1, 1, 25.05f}), {0, 0, 0}));
}

TEST(Matrix4x4, LookAtViewPutsTargetOnPositiveZ) {
    const Matrix4x4 v = Matrix4x4::LookAtView({1, 2, 3}, {1, 2, 13}, Vector3::up());
    EXPECT_TRUE(Near(v.MultiplyPoint3x4({1, 2, 3}), Vector3::zero()));
    // The target is 13 - 3 = 10 ahead of the eye, so it appears at depth 10 on the positive z
    // axis.
    EXPECT_TRUE(Near(v.MultiplyPoint3x4({1, 2, 13}), {0, 0, 10}));
    EXPECT_TRUE(Near(v.MultiplyPoint3x4({2, 2, 3}), {1, 0, 0}));  // world right stays right
    EXPECT_TRUE(Near(v.MultiplyPoint3x4({1, 5, 3}), {0, 3, 0}));

    const Vector3 eye(10, 4, -3), target(-2, 1, 5);
    const Matrix4x4 w = Matrix4x4::LookAtView(eye, target, Vector3::up());
    EXPECT_TRUE(Near(w.MultiplyPoint3x4(target), {0, 0, Vector3::Distance(eye, target)}, 1e-4f));
    // A view matrix takes world space to camera space, so it must equal the inverse of placing the
    // camera at the eye with the same look rotation.
    EXPECT_TRUE(NearMatrix(
        w, Matrix4x4::TRS(eye, Quaternion::LookRotation(target - eye), Vector3::one()).inverse(),
        1e-4f));
    EXPECT_GT(w.MultiplyVector(Vector3::up()).y, 0.0f);
    // Camera on +X looking back at the origin: world +Z is on its right.
    EXPECT_TRUE(Near(
        Matrix4x4::LookAtView({10, 0, 0}, {}, Vector3::up()).MultiplyVector(Vector3::forward()),
        Vector3::right()));

    // Through a projection, the target lands in the middle of the screen.
    const Vector3 ndc = (Matrix4x4::Perspective(60, 1, 0.1f, 100) * w).MultiplyPoint(target);
    EXPECT_NEAR(ndc.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ndc.y, 0.0f, 1e-4f);
    // The target's distance of about 14.7 lies between the planes at 0.1 and 100, so its depth is
    // strictly inside the range.
    EXPECT_GT(ndc.z, -1.0f);
    EXPECT_LT(ndc.z, 1.0f);
}

// ---------------------------------------------------------------- Color

::testing::AssertionResult NearColor(const Color& a, const Color& b, float tol = 1e-5f) {
    // Alpha is compared as well, and a NaN channel fails because of the negated test.
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(a[i] - b[i]) <= tol))
            return ::testing::AssertionFailure()
                   << "channel " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

TEST(Color, HsvConversionsAgreeWithKnownColours) {
    struct Case {
        float h, s, v;
        Color rgb;
    };
    // Worked row: h = 0.25, s = 0.5, v = 0.8. The largest channel is 0.8 and the smallest 0.8 * (1
    // - 0.5) = 0.4. 0.25 * 6 = 1.5 is halfway from yellow to green, so red is halfway too, at 0.6.
    // Greys have no hue and black no saturation; both are reported as 0.
    const Case cases[] = {
        {0.0f, 1, 1, Color::red()},
        {1.0f / 3, 1, 1, Color::green()},
        {2.0f / 3, 1, 1, Color::blue()},
        {1.0f / 6, 1, 1, Color(1, 1, 0)},
        {0.5f, 1, 1, Color::cyan()},
        {5.0f / 6, 1, 1, Color::magenta()},
        {0.0f, 0, 0.5f, Color::gray()},
        {0.0f, 0, 0, Color::black()},
        {0.25f, 0.5f, 0.8f, Color(0.6f, 0.8f, 0.4f)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(NearColor(Color::HSVToRGB(c.h, c.s, c.v), c.rgb)) << "h=" << c.h;
        float h = -1, s = -1, v = -1;
        Color::RGBToHSV(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f);
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
    }
    EXPECT_TRUE(NearColor(Color::HSVToRGB(1.0f, 1, 1), Color::red()));  // hue wraps
    EXPECT_TRUE(NearColor(Color::HSVToRGB(-0.5f, 1, 1), Color::cyan()));
}

TEST(Color, HsvRoundTrip) {
    for (float r = 0; r <= 1.0f; r += 0.125f) {
        for (float g = 0; g <= 1.0f; g += 0.25f) {
            for (float b = 0; b <= 1.0f; b += 0.2f) {
                const Color c(r, g, b);
                float h, s, v;
                Color::RGBToHSV(c, h, s, v);
                ASSERT_GE(h, 0.0f);
                // The upper end is exclusive because hue 1 is red again, the same as hue 0.
                ASSERT_LT(h, 1.0f);
                ASSERT_TRUE(NearColor(Color::HSVToRGB(h, s, v), c, 1e-5f))
                    << r << " " << g << " " << b;
            }
        }
    }
}

TEST(Color, GammaAndLinearFollowTheSrgbCurve) {
    // Covers each part of the curve: 0.5 on the power section, 0.002 on the straight piece near
    // black, where 0.002 * 12.92 = 0.02584, and 1 at the fixed end.
    const Color lin(0.5f, 0.002f, 1.0f, 0.25f);
    const Color srgb = lin.gamma();
    EXPECT_NEAR(srgb.r, 0.735357f, 1e-5f);
    EXPECT_NEAR(srgb.g, 0.02584f, 1e-5f);  // linear toe
    EXPECT_NEAR(srgb.b, 1.0f, 1e-6f);
    EXPECT_EQ(srgb.a, 0.25f);  // alpha untouched
    EXPECT_NEAR(Color(0.5f, 0.5f, 0.5f).linear().r, 0.214041f, 1e-5f);
    EXPECT_TRUE(NearColor(srgb.linear(), lin, 1e-5f));
    EXPECT_TRUE(
        NearColor(Color(0.3f, 0.03f, 0.9f).linear().gamma(), Color(0.3f, 0.03f, 0.9f), 1e-5f));
}

TEST(Color, ArithmeticLerpAndGrayscale) {
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
    EXPECT_EQ(Color().a, 1.0f);
    EXPECT_EQ(Color::clear().a, 0.0f);
    EXPECT_TRUE(Color(1, 2, 3, 4) * Color(0.5f, 0.5f, 2, 0) == Color(0.5f, 1, 6, 0));
    // Alpha takes part in the arithmetic like the other channels: 1 - 1 = 0 here, and 1 + 0.5 =
    // 1.5 in the next line, with no clamping.
    EXPECT_TRUE(Color::white() - Color::red() == Color(0, 1, 1, 0));
    EXPECT_TRUE(Color::red() + Color::blue() * 0.5f == Color(1, 0, 0.5f, 1.5f));
    EXPECT_FALSE(Color::gray() == Color::grey() * 1.001f);
    EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 0.25f) ==
                Color(0.25f, 0.25f, 0.25f, 1));
    EXPECT_TRUE(Color::Lerp(Color::black(), Color::white(), 4.0f) == Color::white());
    EXPECT_TRUE(Color::LerpUnclamped(Color::clear(), Color::white(), -1.0f) ==
                Color(-1, -1, -1, -1));
    EXPECT_FLOAT_EQ(Color::white().grayscale(), 1.0f);
    // The weights favour the eye's response: red alone contributes 0.299, and the three together
    // give 1 for white.
    EXPECT_FLOAT_EQ(Color::red().grayscale(), 0.299f);
    Color c;
    c[2] = 0.7f;
    EXPECT_EQ(c.b, 0.7f);
}

TEST(Color, Color32ConvertsWithRoundingAndClamping) {
    const Color32 c = Color(0.5f, -1.0f, 2.0f, 0.999f);
    EXPECT_EQ(c.r, 128);  // 127.5 rounds up
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 255);
    EXPECT_EQ(c.a, 255);
    // Scaled by 255 these are 0.501, 1.49 and 254.6, which round to 1, 1 and 255. NaN has to be
    // mapped to 0 on purpose, since converting it to an integer is undefined.
    EXPECT_EQ(Color32(Color(0.501f / 255, 1.49f / 255, 254.6f / 255, NAN)), Color32(1, 1, 255, 0));
    const Color back = Color32(64, 0, 255, 128);
    EXPECT_TRUE(NearColor(back, Color(64.0f / 255, 0, 1, 128.0f / 255), 1e-7f));
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int i = 0; i <= 255; ++i) {
        const auto b = static_cast<std::uint8_t>(i);
        const Color32 round = Color(Color32(b, b, b, b));
        ASSERT_EQ(round, Color32(b, b, b, b)) << i;
    }
    // Each channel is rounded after the blend: 127.5 becomes 128, while 50 and 5 are exact. The
    // factor is clamped, as the next two lines show.
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 255}, {255, 100, 10, 255}, 0.5f), Color32(128, 50, 5, 255));
    EXPECT_EQ(Color32::Lerp({0, 0, 0, 0}, {255, 255, 255, 255}, 2.0f), Color32(255, 255, 255, 255));
    EXPECT_EQ(Color32::Lerp({10, 10, 10, 10}, {20, 20, 20, 20}, -1.0f), Color32(10, 10, 10, 10));
}

// ---------------------------------------------------------------- Rect

TEST(Rect, ContainsIsMinInclusiveMaxExclusive) {
    const Rect r(2, 1, 10, 5);
    struct Case {
        Vector2 p;
        bool inside;
    };
    // The rectangle spans x from 2 to 12 and y from 1 to 6. Points at x = 12 or y = 6 are outside,
    // so a point on the edge between two adjoining rectangles belongs to just one of them.
    const Case cases[] = {
        {{2, 1}, true},      {{11.99f, 5.99f}, true}, {{12, 3}, false}, {{5, 6}, false},
        {{1.99f, 3}, false}, {{7, 0.99f}, false},     {{7, 3}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << ", " << c.p.y;
}

TEST(Rect, OverlapsNeedsSharedArea) {
    const Rect r(0, 0, 10, 10);
    struct Case {
        Rect other;
        bool overlaps;
    };
    // Touching edges share no area and do not count. The last row starts at -3 and is 3.01 wide,
    // so it reaches only 0.01 into the other, which is enough.
    const Case cases[] = {
        {{5, 5, 10, 10}, true},  {{2, 2, 1, 1}, true},      {{-5, -5, 30, 30}, true},
        {{10, 0, 5, 5}, false},  {{0, 10, 5, 5}, false},  // touching edges
        {{20, 20, 1, 1}, false}, {{-3, 4, 3.01f, 1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.Overlaps(c.other), c.overlaps) << c.other.x << ", " << c.other.y;
        // Also run from the other side, since containment looks different from each: the small one
        // lies inside, the large one surrounds.
        EXPECT_EQ(c.other.Overlaps(r), c.overlaps) << "symmetric";
    }
}

TEST(Rect, DerivedEdgesAndMinMaxConstruction) {
    const Rect r = Rect::MinMaxRect(-2, 1, 6, 4);
    // The factory takes two corners, while the constructor takes a corner and a size: 6 - (-2) = 8
    // wide and 4 - 1 = 3 high.
    EXPECT_EQ(r, Rect(-2, 1, 8, 3));
    EXPECT_EQ(r.xMin(), -2.0f);
    EXPECT_EQ(r.xMax(), 6.0f);
    EXPECT_EQ(r.yMin(), 1.0f);
    EXPECT_EQ(r.yMax(), 4.0f);
    // Corner plus half the size: -2 + 4 = 2 and 1 + 1.5 = 2.5.
    EXPECT_EQ(r.center(), Vector2(2, 2.5f));
    EXPECT_EQ(r.size(), Vector2(8, 3));
    EXPECT_EQ(r.position(), Vector2(-2, 1));
    EXPECT_EQ(Rect(Vector2(1, 2), Vector2(3, 4)), Rect(1, 2, 3, 4));
}

}  // namespace
}  // namespace engine
