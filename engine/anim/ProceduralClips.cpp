/*
 * Computes the character's motions from sines and eased ramps instead of stored keyframes. Each
 * factory wraps a sampler in a shared clip; when sampled, it turns the phase into an angle phi and
 * writes bone rotations, often a hips offset and, for some moves, a root velocity. Small helpers
 * take degrees and mirror sideways angles, so both sides can use the same numbers. The pose
 * arrives at rest, so a bone left unwritten stays there, and a second write to a bone replaces the
 * first. Loops close because waves use whole multiples of phi.
 */
#include "engine/anim/ProceduralClips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "engine/anim/AnimWarn.h"

namespace engine::ProceduralClips {

namespace {

constexpr float kTau = 6.28318531f;
// Hashed at compile time, so sampling a stride never hashes a string. The text must match the
// controller's parameter name.
constexpr int kTurn = HashName("Turn");

using H = HumanBone;

struct Side {
    H upperArm, lowerArm, hand, upperLeg, lowerLeg, foot;
    float s;  // -1 left, +1 right: mirrors sideways angles
};
constexpr Side kL{H::UpperArmL, H::LowerArmL, H::HandL, H::UpperLegL, H::LowerLegL, H::FootL, -1};
constexpr Side kR{H::UpperArmR, H::LowerArmR, H::HandR, H::UpperLegR, H::LowerLegR, H::FootR, 1};

float Sin(float a) { return std::sin(a); }
float Cos(float a) { return std::cos(a); }
// Keeps the positive half of a wave. Pos(s) and Pos(-s) share one sine between two legs: at s =
// 0.6 they give 0.6 and 0.
float Pos(float v) { return v > 0 ? v : 0; }
// Eased ramp from 0 at a to 1 at b, flat at both ends and clamped outside. Smooth(0, 0.35, 0.175)
// has t = 0.5 and gives 0.5. a and b must differ.
float Smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}
// t is not clamped, so callers pass 0 to 1.
float Mix(float a, float b, float t) { return a + (b - a) * t; }
// Hinge joints bend about X alone: one sincos instead of Euler's three.
Quaternion Hinge(float degrees) {
    // Quaternions hold half angles: 90 degrees gives h of about 0.785, so x and w are both about
    // 0.707.
    const float h = degrees * (Mathf::Deg2Rad * 0.5f);
    if (h == 0.0f) return {h, 0, 0, 1};  // a straight joint: sin(+-0) is +-0, no call needed
    return {std::sin(h), 0, 0, std::cos(h)};
}

// Bone helpers in degrees. Positive `forward` leans a torso bone forward / nods the head,
// positive `right` leans towards +X, positive `turn` faces towards +X.
Quaternion TorsoRotation(float forward, float right = 0, float turn = 0) { return Quaternion::Euler(forward, turn, -right); }
// Sets the bone outright; calling it twice for one bone keeps only the second rotation.
void Torso(Pose& p, H bone, float forward, float right = 0, float turn = 0) { p[bone] = TorsoRotation(forward, right, turn); }
// `swing` negative raises the arm forward (-90 points it ahead, -180 straight up); `out` lifts it
// away from the body sideways; `elbow` bends the forearm forward.
void Arm(Pose& p, const Side& s, float swing, float out, float elbow, float twist = 0, float wrist = 0) {
    // Only twist and out are mirrored: out = 25 becomes -25 about Z on the left and +25 on the
    // right. Swing means the same on both sides.
    p[s.upperArm] = Quaternion::Euler(swing, s.s * twist, s.s * out);
    // Negated because a positive X turn swings a hanging limb back, while an elbow folds forward.
    p[s.lowerArm] = Hinge(-elbow);
    p[s.hand] = Hinge(-wrist);
}
// `swing` negative lifts the thigh forward; `knee` bends the shin back; `foot` points the toes down.
Quaternion Thigh(const Side& s, float swing, float out) { return Quaternion::Euler(swing, 0, s.s * out); }
// The knee needs no sign change: its positive X turn already folds the shin back.
void Leg(Pose& p, const Side& s, float swing, float out, float knee, float foot = 0) {
    p[s.upperLeg] = Thigh(s, swing, out);
    p[s.lowerLeg] = Hinge(knee);
    p[s.foot] = Hinge(foot);
}
// A leg whose thigh holds still over the clip: its rotation is worked out once, up front.
void Leg(Pose& p, const Side& s, const Quaternion& thigh, float knee, float foot = 0) {
    p[s.upperLeg] = thigh;
    p[s.lowerLeg] = Hinge(knee);
    p[s.foot] = Hinge(foot);
}
// A foot kept level with the ground whatever the thigh and knee do.
float LevelFoot(float thigh, float knee) { return -(thigh + knee); }

// The clip is const and shared, so a sampler should draw all that varies from its context and keep
// no state between calls.
ClipRef Make(std::string name, float length, bool loop, Clip::Sampler f) {
    return std::make_shared<const Clip>(std::move(name), length, loop, std::move(f));
}

// A stride cycle. The left leg leads at phase 0.25 and the right at 0.75.
struct Gait {
    float thigh;      // thigh swing amplitude
    float knee;       // extra knee bend of the swing leg
    float kneeBase;   // knee bend held throughout
    float arm;        // arm swing amplitude
    float armOut;
    // Base bend; Stride varies it by 15% with the arm swing.
    float elbow;
    float lean;       // forward lean of the body
    float bob;        // hips rise per half stride (negative: lowest at mid-stance)
    float crouch;     // hips lowered
    // Hips turn by this much, while spine and chest turn the other way.
    float hipYaw;
    float turnLean;   // roll into the bend at Turn = +-1
};

// `neck` is the gait's still neck, TorsoRotation(-lean * 0.3), worked out when the clip is made.
void Stride(const ClipContext& c, Pose& p, const Gait& g, const Quaternion& neck) {
    const float phi = kTau * c.phase, s = Sin(phi), co = Cos(phi);
    // Negative is forward. In Run at phase 0.25, s is 1, so the left thigh is at -42 and the right
    // at +42.
    const float thighL = -g.thigh * s, thighR = g.thigh * s;
    // The leg moving forward is the swing leg: it folds its knee and points its toes.
    const float swingL = Pos(co), swingR = Pos(-co);
    // Eased so the knee folds and opens softly. In Run the left knee reaches 10 + 85 = 95 at phase
    // 0, as the leg passes under the body, and is back at 10 by phase 0.25.
    const float kneeL = g.kneeBase + g.knee * swingL * swingL * (3 - 2 * swingL);
    const float kneeR = g.kneeBase + g.knee * swingR * swingR * (3 - 2 * swingR);
    // The standing foot takes 80% of the level angle, the swinging one moves towards 18 degrees of
    // toe point. In Run at phase 0.25 the left foot gets -(-42 + 10) * 0.8 = 25.6.
    Leg(p, kL, thighL, 3, kneeL, Mix(LevelFoot(thighL, kneeL) * 0.8f, 18, swingL));
    Leg(p, kR, thighR, 3, kneeR, Mix(LevelFoot(thighR, kneeR) * 0.8f, 18, swingR));
    // Arms swing against the legs, pumping the elbow a little.
    Arm(p, kL, g.arm * s, g.armOut, g.elbow + 0.15f * g.elbow * s);
    // Run's elbow of 85 moves between 72.25 and 97.75, tighter as the arm goes back.
    Arm(p, kR, -g.arm * s, g.armOut, g.elbow - 0.15f * g.elbow * s);
    // Clamped so an oversized Turn can't lean the body past turnLean.
    const float turn = std::clamp(c.params.Float(kTurn, 0), -1.0f, 1.0f);
    // The lean is shared 0.3, 0.5 and 0.2 over hips, spine and chest, which adds up to the full
    // amount at the chest. Neck and head then take back 0.3 and 0.4: a lean of 14 leaves the head
    // only about 4.2 forward.
    Torso(p, H::Hips, g.lean * 0.3f, g.turnLean * 0.6f * turn, g.hipYaw * s);
    // Hip yaw counts +1 here and -0.6 and -0.9 further up, so the chest ends up turned about half
    // as far the opposite way.
    Torso(p, H::Spine, g.lean * 0.5f, g.turnLean * 0.4f * turn, -g.hipYaw * 0.6f * s + 6 * turn);
    Torso(p, H::Chest, g.lean * 0.2f, 0, -g.hipYaw * 0.9f * s);
    p[H::Neck] = neck;
    Torso(p, H::Head, -g.lean * 0.4f, -g.turnLean * 0.5f * turn, 10 * turn);
    // Twice phi gives one rise per step. Run's bob is -0.02, so the hips go from -0.04 at phase 0
    // to 0 at phase 0.25.
    p.hipsOffset = {0, -g.crouch + g.bob * Cos(2 * phi), 0};
}

ClipRef StrideClip(std::string name, float length, const Gait& g) {
    // The gait is captured by value, because callers pass a temporary that is gone before the clip
    // is sampled.
    return Make(std::move(name), length, true,
                [g, neck = TorsoRotation(-g.lean * 0.3f)](const ClipContext& c, Pose& p) { Stride(c, p, g, neck); });
}

// ---- dances ----------------------------------------------------------------------------

using DanceFn = void (*)(float phi, float phase, Pose& p);

void HipSway(float phi, float, Pose& p) {
    const float s2 = Sin(2 * phi);
    // The hips lean 12, then spine and chest lean back 9 and 5, so the shoulders stay almost
    // upright over the sway.
    Torso(p, H::Hips, 0, 12 * s2);
    Torso(p, H::Spine, 0, -9 * s2);
    Torso(p, H::Chest, 4, -5 * s2, 8 * Sin(4 * phi));
    Torso(p, H::Head, 0, 6 * s2);
    Arm(p, kL, -40, 25, 100 + 12 * Sin(4 * phi), 20 * s2);
    Arm(p, kR, -40, 25, 100 - 12 * Sin(4 * phi), -20 * s2);
    // Only one knee bends at a time: the left while s2 is positive, the right while it is
    // negative.
    Leg(p, kL, -6 * Pos(s2), 4, 14 * Pos(s2), -6 * Pos(s2));
    Leg(p, kR, -6 * Pos(-s2), 4, 14 * Pos(-s2), -6 * Pos(-s2));
    p.hipsOffset = {0.03f * s2, -0.01f, 0};
}

void ArmWave(float phi, float, Pose& p) {
    // A wave that runs from the left hand across the chest to the right hand.
    auto w = [&](float lag) { return Sin(2 * phi - lag); };
    // Each joint reads the same sine with a larger lag, from 0 at the left shoulder to 5.2 at the
    // right hand. The wave takes 1 second, so the right shoulder at lag 3.6 follows about 0.57
    // seconds later.
    Arm(p, kL, 0, 85 + 18 * w(0), 40 + 40 * w(0.8f), 0, 30 * w(1.6f));
    Torso(p, H::Chest, 0, 7 * w(2.4f));
    Torso(p, H::Head, 0, 5 * w(2.8f));
    Arm(p, kR, 0, 85 + 18 * w(3.6f), 40 + 40 * w(4.4f), 0, 30 * w(5.2f));
    Leg(p, kL, -4, 4, 10 + 8 * Sin(4 * phi));
    Leg(p, kR, -4, 4, 10 + 8 * Sin(4 * phi));
    p.hipsOffset = {0, -0.01f + 0.006f * Sin(4 * phi), 0};
}

void Robot(float, float phase, Pose& p) {
    // Holds each of eight poses for a beat: the snapping is the dance.
    const int k = static_cast<int>(phase * 8) % 8;
    // The tables are read by beat: phase 0.3 gives k = 2, so left arm 0, right arm -90 and head
    // 35. The remainder above keeps k in range even at a phase of exactly 1.
    static constexpr std::array<float, 8> armL{-90, -90, 0, -90, -170, -90, 0, -90};
    static constexpr std::array<float, 8> armR{-90, 0, -90, -170, -90, 0, -90, -90};
    static constexpr std::array<float, 8> head{0, -35, 35, 0, 0, 35, -35, 0};
    Arm(p, kL, armL[static_cast<std::size_t>(k)], 10, 90);
    Arm(p, kR, armR[static_cast<std::size_t>(k)], 10, 90);
    Torso(p, H::Head, 0, 0, head[static_cast<std::size_t>(k)]);
    Torso(p, H::Chest, 0, 0, -head[static_cast<std::size_t>(k)] * 0.5f);
    // Odd beats lift the left leg, even ones the right.
    Leg(p, kL, k % 2 ? -20.0f : 0.0f, 3, k % 2 ? 30.0f : 5.0f);
    Leg(p, kR, k % 2 ? 0.0f : -20.0f, 3, k % 2 ? 5.0f : 30.0f);
}

void DiscoPoint(float phi, float, Pose& p) {
    // The same wave twice: k runs from -1 to 1 for leaning, up from 0 to 1 for Mix.
    const float k = Sin(2 * phi), up = 0.5f + 0.5f * k;
    Arm(p, kR, Mix(-20, -165, up), Mix(-25, 40, up), 5);  // up high, then down across the body
    Arm(p, kL, 20, 40, 110);                              // hand on the hip
    Torso(p, H::Hips, 0, 8 * k);
    Torso(p, H::Chest, 0, -10 * k, -12 * k);
    Torso(p, H::Head, -15 * k, 0, 20 * k);
    Leg(p, kL, -5, 6, 8 + 12 * Pos(-k));
    Leg(p, kR, -5, 6, 8 + 12 * Pos(k));
}

void Twist(float phi, float, Pose& p) {
    const float s = Sin(phi);
    Torso(p, H::Hips, 8, 0, 28 * s);
    // The chest turns 40 against the hips' 28, so the shoulders end about 12 degrees the other
    // way.
    Torso(p, H::Chest, 0, 0, -40 * s);
    Arm(p, kL, -30 + 30 * s, 30, 90);
    Arm(p, kR, -30 - 30 * s, 30, 90);
    Leg(p, kL, -25, 4, 40 + 10 * Sin(2 * phi), -15);
    Leg(p, kR, -25, 4, 40 - 10 * Sin(2 * phi), -15);
    p.hipsOffset = {0, -0.05f + 0.015f * Sin(2 * phi), 0};
}

void StarJumps(float phi, float, Pose& p) {
    const float j = 0.5f - 0.5f * Cos(phi);  // 0 closed, 1 spread
    Arm(p, kL, 0, 10 + 160 * j, 10);
    Arm(p, kR, 0, 10 + 160 * j, 10);
    Leg(p, kL, 0, 2 + 20 * j, 20 * (1 - j), 10 * j);
    Leg(p, kR, 0, 2 + 20 * j, 20 * (1 - j), 10 * j);
    Torso(p, H::Head, -8 * j);
    // The squared sine peaks at phases 0.25 and 0.75, while the limbs are halfway, so there is a
    // hop both opening and closing. At 0.25 the height is 0.06 - 0.01 = 0.05.
    p.hipsOffset = {0, 0.06f * Sin(phi) * Sin(phi) - 0.02f * (1 - j), 0};
}

void Chicken(float phi, float, Pose& p) {
    const float flap = 0.5f + 0.5f * Sin(2 * phi);
    Arm(p, kL, 30, 20 + 45 * flap, 145, 0, 30);
    Arm(p, kR, 30, 20 + 45 * flap, 145, 0, 30);
    Torso(p, H::Spine, 15);
    // Half a wave only: the neck pecks forward, then rests for as long.
    Torso(p, H::Neck, 25 * Pos(Sin(2 * phi)));
    Torso(p, H::Head, -20 + 15 * Pos(Sin(2 * phi)));
    Leg(p, kL, -30 * Pos(Sin(phi)), 8, 25 + 40 * Pos(Sin(phi)));
    Leg(p, kR, -30 * Pos(-Sin(phi)), 8, 25 + 40 * Pos(-Sin(phi)));
    p.hipsOffset = {0, -0.03f, 0};
}

void Shuffle(float phi, float, Pose& p) {
    const float s = Sin(phi);
    // At s = 1 the left leg kicks with thigh -45, knee 40 and toes 25, while the right stays at
    // its resting bend of 10.
    Leg(p, kL, -45 * Pos(s), 3, 10 + 30 * Pos(s), 25 * Pos(s));
    Leg(p, kR, -45 * Pos(-s), 3, 10 + 30 * Pos(-s), 25 * Pos(-s));
    Arm(p, kL, 35 * s, 15, 70);
    Arm(p, kR, -35 * s, 15, 70);
    Torso(p, H::Spine, -6, 0, 10 * s);
    Torso(p, H::Head, 8 * Sin(2 * phi));
    // The absolute value lifts the hips on both kicks, from -0.02 to 0.005.
    p.hipsOffset = {0, 0.025f * std::fabs(s) - 0.02f, 0};
}

void FistPump(float phi, float, Pose& p) {
    const float s = Sin(2 * phi);
    // At the top of the pump, s = 1, the upper arm is at -170 with the elbow at 85. Twice phi
    // makes two pumps per loop.
    Arm(p, kR, -150 - 20 * s, 15, 40 + 45 * s);
    Arm(p, kL, 15, 45, 115);
    Torso(p, H::Chest, -5 + 5 * s, 4);
    Torso(p, H::Head, 12 * s);
    Leg(p, kL, -5, 5, 10 + 12 * Pos(s));
    Leg(p, kR, -5, 5, 10 + 12 * Pos(s));
    p.hipsOffset = {0, -0.015f * Pos(s), 0};
}

void Spin(float phi, float phase, Pose& p) {
    // Facing 0 and 360 degrees is the same, so the loop closes without a jump. Turning the hips
    // carries every other bone along.
    Torso(p, H::Hips, 0, 0, 360 * phase);  // one full turn per loop
    Arm(p, kL, 0, 80 + 10 * Sin(2 * phi), 15);
    Arm(p, kR, 0, 80 - 10 * Sin(2 * phi), 15);
    Torso(p, H::Head, -12);
    Leg(p, kL, -25, 5, 50, 20);
    Leg(p, kR, 0, 2, 5);
}

void Sprinkler(float, float phase, Pose& p) {
    // Turns in six clicks, then sweeps back: the garden sprinkler.
    const float steps = std::floor(phase * 12);
    // Twelve steps of 0.25 seconds. Steps 0 to 5 go from -45 to 30 and steps 6 to 11 from 45 to
    // -30, so each change is 15 degrees, including the one where the loop restarts.
    const float yaw = steps < 6 ? -45 + 15 * steps : 45 - 15 * (steps - 6);
    Torso(p, H::Spine, 5, 0, yaw);
    Arm(p, kL, -150, 60, 140);   // hand behind the head
    Arm(p, kR, -90, 5, 0);       // the nozzle
    Torso(p, H::Head, 0, 0, yaw * 0.3f);
    // Fraction of the current step, 0 to 1: the knees ease from 25 to 15, then snap back with the
    // next click.
    const float tick = phase * 12 - steps;
    Leg(p, kL, -10, 5, 25 - 10 * tick);
    Leg(p, kR, -10, 5, 25 - 10 * tick);
    p.hipsOffset = {0, -0.02f, 0};
}

void Clap(float phi, float, Pose& p) {
    // Four claps per loop: hands start apart at 1 and first meet at phase 0.125, where the cosine
    // is -1.
    const float open = 0.5f + 0.5f * Cos(4 * phi);
    Arm(p, kL, -160 + 25 * open, 10 + 50 * open, 15 + 20 * open);
    Arm(p, kR, -160 + 25 * open, 10 + 50 * open, 15 + 20 * open);
    Torso(p, H::Head, -18);
    Leg(p, kL, 0, 5 + 10 * Pos(Sin(phi)), 10);
    Leg(p, kR, 0, 5 + 10 * Pos(-Sin(phi)), 10);
    Torso(p, H::Hips, 0, 6 * Sin(phi));
    p.hipsOffset = {0.03f * Sin(phi), 0.01f * Sin(4 * phi), 0};
}

void Groove(float phi, float, Pose& p) {
    const float s2 = Sin(2 * phi);
    // Knees and hips share s2 so the body sinks as the legs bend: at s2 = 1 the knees are at 37
    // and the hips at -0.04.
    Leg(p, kL, -12, 4, 22 + 15 * s2, -8);
    Leg(p, kR, -12, 4, 22 + 15 * s2, -8);
    Arm(p, kL, -20 + 10 * s2, 12 + 8 * s2, 65);
    Arm(p, kR, -20 + 10 * s2, 12 + 8 * s2, 65);
    Torso(p, H::Chest, 6 * s2, 0, 12 * Sin(phi));
    Torso(p, H::Head, 14 * s2);
    Torso(p, H::Hips, 0, 0, -10 * Sin(phi));
    p.hipsOffset = {0, -0.025f - 0.015f * s2, 0};
}

void Swim(float phi, float, Pose& p) {
    const float c = Cos(phi);
    // Swing follows the cosine and the elbow the sine, a quarter cycle apart, so the hands circle.
    // At phases 0.25 and 0.75 the swing is -100 both times, but the elbow is 60 and then 0.
    Arm(p, kL, -100 + 35 * c, 20 + 55 * (0.5f - 0.5f * c), 60 * (0.5f + 0.5f * Sin(phi)));
    Arm(p, kR, -100 + 35 * c, 20 + 55 * (0.5f - 0.5f * c), 60 * (0.5f + 0.5f * Sin(phi)));
    Torso(p, H::Spine, 20 + 6 * c);
    Torso(p, H::Head, -20 - 6 * c);
    Torso(p, H::Hips, 0, 5 * Sin(2 * phi));
    Leg(p, kL, -10, 6, 15 + 10 * c);
    Leg(p, kR, -10, 6, 15 + 10 * c);
}

void Cheer(float phi, float, Pose& p) {
    // hop is zero for half of each wave, which leaves a crouched pause between the two jumps.
    const float s = Sin(phi), hop = Pos(Sin(2 * phi));
    Arm(p, kL, -160, 35 + 15 * s, 5);
    Arm(p, kR, -160, 35 - 15 * s, 5);
    Torso(p, H::Chest, -8, 10 * s);
    Torso(p, H::Head, -20, 5 * s);
    Leg(p, kL, -10 * hop, 4, 25 * (1 - hop) + 20 * hop, 20 * hop);
    Leg(p, kR, -10 * hop, 4, 25 * (1 - hop) + 20 * hop, 20 * hop);
    p.hipsOffset = {0, 0.05f * hop - 0.02f * (1 - hop), 0};
}

// ---- lose dances -------------------------------------------------------------------------

void Slump(float phi, float, Pose& p) {
    // Long sighs: the chest sinks further on each, the head rolls, the arms dangle.
    const float sigh = Sin(phi);
    Torso(p, H::Spine, 12);
    // The offsets of 1 and 2 inside the sines keep the chest and head from rolling in step with
    // the sigh.
    Torso(p, H::Chest, 28 + 8 * sigh, 4 * Sin(phi + 1));
    Torso(p, H::Neck, 15);
    Torso(p, H::Head, 25 - 8 * sigh, 6 * Sin(phi + 2), 15 * Sin(phi + 2));
    Arm(p, kL, -15 - 10 * sigh, -4, 8 + 8 * Pos(sigh));
    Arm(p, kR, -15 - 10 * sigh, -4, 8 + 8 * Pos(sigh));
    Leg(p, kL, -5, 3, 10 + 6 * Pos(-sigh));
    Leg(p, kR, -5, 3, 10 + 6 * Pos(-sigh));
    p.hipsOffset = {0.015f * Sin(phi), -0.02f - 0.01f * Pos(-sigh), 0};
}

void HeadShake(float phi, float, Pose& p) {
    Arm(p, kL, 15, 50, 115);  // hands on hips
    Arm(p, kR, 15, 50, 115);
    Torso(p, H::Chest, 12, 3 * Sin(2 * phi));
    // Four shakes in the 2 second loop, twice as fast as the sway of hips and chest.
    Torso(p, H::Head, 20, 0, 32 * Sin(4 * phi));
    Leg(p, kL, 0, 6, 5);
    Leg(p, kR, 0, 6, 5);
    Torso(p, H::Hips, 0, 3 * Sin(2 * phi));
}

void Kneel(float phi, float, Pose& p) {
    // Down on the right knee, left foot planted, pounding the ground.
    const float pound = Pos(Sin(2 * phi));
    Leg(p, kR, 5, 3, 100, -30);
    // The foot angle is the level one for this leg: -(-85 + 90) = -5, so the sole stays flat.
    Leg(p, kL, -85, 4, 90, -5);
    Torso(p, H::Spine, 25 + 8 * Sin(phi));
    Torso(p, H::Chest, 15 + 10 * pound);
    Torso(p, H::Head, 30 - 10 * pound, 0, 10 * Sin(phi));
    // Each blow brings the upper arm from -70 to 0 and the elbow from 20 to 50; between blows
    // pound is 0 and the arm waits raised.
    Arm(p, kR, -70 + 70 * pound, 10, 20 + 30 * pound);
    Arm(p, kL, -55, 10, 50);
    // Lowers the hips to kneeling height; bending the legs alone would leave the body hanging at
    // standing height.
    p.hipsOffset = {0, -0.22f + 0.01f * pound, -0.02f};
}

void Facepalm(float phi, float, Pose& p) {
    // A negative out carries the arm inward, across the body.
    Arm(p, kR, -75, -15, 140, 0, 20);  // hand on the face
    Arm(p, kL, 5, 8, 10);
    Torso(p, H::Chest, 12);
    Torso(p, H::Neck, 10);
    Torso(p, H::Head, 25 + 5 * Sin(phi), 0, 20 * Sin(2 * phi));
    Torso(p, H::Spine, 5 + 4 * Sin(phi), 5 * Sin(phi));
    Leg(p, kL, 0, 4, 6);
    Leg(p, kR, -8, 4, 14);
    p.hipsOffset = {0.015f * Sin(phi), -0.01f, 0};
}

void Stomp(float phi, float, Pose& p) {
    const float s = Sin(phi), liftL = Pos(s), liftR = Pos(-s);
    Leg(p, kL, -50 * liftL, 6, 75 * liftL, 10 * liftL);
    Leg(p, kR, -50 * liftR, 6, 75 * liftR, 10 * liftR);
    Arm(p, kL, 10 * s, 12, 15, 0, 10);
    Arm(p, kR, -10 * s, 12, 15, 0, 10);
    Torso(p, H::Chest, 14, 5 * s);
    Torso(p, H::Head, 18, 0, 10 * Sin(2 * phi));
    // Lowest, at -0.04, when the legs change over, and up at -0.02 when a knee is highest.
    p.hipsOffset = {0, -0.02f - 0.02f * std::fabs(Cos(phi)), 0};
}

struct DanceDef {
    const char* name;
    float length;
    DanceFn fn;
};
// The position in this table is the dance id, which the controller also uses for its DanceId
// windows, so reordering rows changes which dance a given id plays. The lose dances take 15 to 19.
// The row count must stay equal to kDanceCount, since a row left out would hold a null function.
constexpr std::array<DanceDef, kDanceCount> kDances{{
    {"Hip Sway", 2.0f, HipSway},     {"Arm Wave", 2.0f, ArmWave},       {"Robot", 2.0f, Robot},
    {"Disco Point", 2.0f, DiscoPoint}, {"Twist", 1.0f, Twist},        {"Star Jumps", 1.0f, StarJumps},
    {"Chicken", 1.0f, Chicken},      {"Shuffle", 1.0f, Shuffle},        {"Fist Pump", 1.0f, FistPump},
    {"Spin", 2.0f, Spin},            {"Sprinkler", 3.0f, Sprinkler},    {"Clap", 1.0f, Clap},
    {"Groove", 1.0f, Groove},        {"Swim", 2.0f, Swim},              {"Cheer", 1.0f, Cheer},
    {"Slump", 3.0f, Slump},          {"Head Shake", 2.0f, HeadShake},   {"Kneel", 3.0f, Kneel},
    {"Facepalm", 2.5f, Facepalm},    {"Stomp", 1.0f, Stomp},
}};

}  // namespace

// ---- locomotion ----------------------------------------------------------------------------

ClipRef Idle() {
    // The still thighs differ by 2 degrees, so the stance isn't perfectly even.
    const Quaternion thighL = Thigh(kL, -2, 3), thighR = Thigh(kR, 0, 3);
    return Make("Idle", 3.0f, true, [thighL, thighR](const ClipContext& c, Pose& p) {
        const float phi = kTau * c.phase, b = Sin(phi);
        // The sines are shifted by different amounts, so hips, head and breathing don't peak
        // together.
        Torso(p, H::Hips, 0, 2 * Sin(phi + 0.5f));
        Torso(p, H::Spine, 1 + 0.5f * b);
        Torso(p, H::Chest, -1.5f * b);
        Torso(p, H::Head, 2 * Sin(phi + 1), 0, 6 * Sin(phi - 0.7f));
        Arm(p, kL, 2, 5 + 1.5f * b, 10 + 2 * b);
        Arm(p, kR, 2, 5 + 1.5f * b, 10 + 2 * b);
        // One knee gives while the other stays at 4, following the same wave as the hips' sway.
        Leg(p, kL, thighL, 4 + 2 * Pos(Sin(phi + 0.5f)));
        Leg(p, kR, thighR, 4 + 2 * Pos(-Sin(phi + 0.5f)));
        p.hipsOffset = {0.008f * Sin(phi + 0.5f), -0.004f + 0.003f * b, 0};
    });
}

ClipRef Walk() {
    // The numbers fill Gait in field order, from thigh to turnLean. With a positive bob the hips
    // are highest as the legs pass, at 0.008 - 0.005 = 0.003.
    return StrideClip("Walk", 1.05f, {24, 40, 5, 20, 6, 20, 4, 0.008f, 0.005f, 6, 6});
}

ClipRef Run() {
    // One loop is two steps, so each takes 0.33 seconds. The negative bob puts the lowest point
    // where the legs pass.
    return StrideClip("Run", 0.66f, {42, 85, 10, 45, 8, 85, 14, -0.02f, 0.02f, 10, 14});
}

ClipRef BalanceIdle() {
    return Make("Balance Idle", 1.8f, true, [](const ClipContext& c, Pose& p) {
        // Adding a faster sine makes the wobble uneven, and since 3 is a whole number it still
        // loops.
        const float phi = kTau * c.phase, w = Sin(phi) + 0.35f * Sin(3 * phi);
        // Spine, chest and head lean by 10, -4 and -6 times w, which adds up to zero: the head
        // stays about level.
        Torso(p, H::Spine, 4, 10 * w);
        Torso(p, H::Chest, 0, -4 * w);
        Torso(p, H::Head, -5, -6 * w);
        // The arms correct against the wobble: the side leaned to goes up.
        Arm(p, kL, 0, 80 - 18 * w, 10);
        Arm(p, kR, 0, 80 + 18 * w, 10);
        Leg(p, kL, -8 * Pos(w), 3, 10 + 20 * Pos(w));
        Leg(p, kR, -8 * Pos(-w), 3, 10 + 20 * Pos(-w));
        p.hipsOffset = {-0.015f * w, -0.015f, 0};
    });
}

ClipRef UnbalancedRun() {
    const Gait g{32, 65, 12, 10, 75, 15, 10, -0.015f, 0.025f, 6, 10};
    return Make("Unbalanced Run", 0.72f, true, [g, neck = TorsoRotation(-g.lean * 0.3f)](const ClipContext& c, Pose& p) {
        // Must come first: the lines below overwrite the spine, head and arms it wrote, while its
        // hips, chest, neck and legs remain.
        Stride(c, p, g, neck);
        const float phi = kTau * c.phase, w = Sin(phi) + 0.4f * Sin(3 * phi + 1);
        Torso(p, H::Spine, 6, 12 * w);
        Torso(p, H::Head, -4, -7 * w);
        Arm(p, kL, 8 * Sin(phi), 75 - 20 * w, 15);
        Arm(p, kR, -8 * Sin(phi), 75 + 20 * w, 15);
    });
}

ClipRef SlideIdle() {
    return Make("Slide Idle", 1.4f, true, [](const ClipContext& c, Pose& p) {
        const float phi = kTau * c.phase, s = Sin(phi);
        // The foot is level for the middle knee angle, -(-35 + 55) = -20; the knee strays 5
        // degrees to either side of that.
        Leg(p, kL, -35, 10, 55 + 5 * s, LevelFoot(-35, 55));
        Leg(p, kR, -35, 10, 55 - 5 * s, LevelFoot(-35, 55));
        Torso(p, H::Spine, 22, 4 * s);
        Torso(p, H::Head, -18);
        Arm(p, kL, -25, 35 + 6 * s, 40);
        Arm(p, kR, -25, 35 - 6 * s, 40);
        p.hipsOffset = {0.01f * s, -0.07f, 0};
    });
}

ClipRef SlideRun() {
    // The Stride cycle again, but with 25 degrees of constant knee bend and a deeper crouch: the
    // hips dip to -0.045 - 0.015 = -0.06.
    return StrideClip("Slide Run", 0.7f, {30, 60, 25, 25, 30, 50, 20, -0.015f, 0.045f, 8, 16});
}

// ---- traversal ------------------------------------------------------------------------------

ClipRef ClimbForward() {
    return Make("Climb Forward", 1.0f, true, [](const ClipContext& c, Pose& p) {
        const float phi = kTau * c.phase, s = Sin(phi);
        Torso(p, H::Spine, 28);
        Torso(p, H::Chest, 10, 0, 8 * s);
        Torso(p, H::Head, -30);
        // At s = 1 the left arm reaches to -170 while the right thigh lifts to -80, so opposite
        // limbs work together.
        Arm(p, kL, -145 - 25 * s, 20, 35 + 30 * s);
        Arm(p, kR, -145 + 25 * s, 20, 35 - 30 * s);
        Leg(p, kL, -55 + 25 * s, 8, 75 - 20 * s, -10);
        Leg(p, kR, -55 - 25 * s, 8, 75 + 20 * s, -10);
        p.hipsOffset = {0, -0.04f + 0.015f * Cos(2 * phi), 0};
        // A steady speed for a figure of height 1: each 1 second loop covers 0.45 up and 0.3
        // forward.
        p.rootVelocity = {0, 0.45f, 0.3f};
    });
}

ClipRef ClimbUp() {
    return Make("Climb Up", 0.9f, true, [](const ClipContext& c, Pose& p) {
        const float phi = kTau * c.phase, s = Sin(phi);
        Torso(p, H::Spine, 8, 0, 6 * s);
        Torso(p, H::Head, -22);
        // At s = 1 the right arm is highest, at -185, and the left thigh is lifted to -65; half a
        // loop later the sides swap.
        Arm(p, kL, -165 + 20 * s, 15, 40 - 35 * s);
        Arm(p, kR, -165 - 20 * s, 15, 40 + 35 * s);
        Leg(p, kL, -35 - 30 * s, 6, 60 + 30 * s, -15);
        Leg(p, kR, -35 + 30 * s, 6, 60 - 30 * s, -15);
        p.hipsOffset = {0, 0.01f * Cos(2 * phi), -0.03f};
        // 0.6 for 0.9 seconds climbs 0.54 per loop.
        p.rootVelocity = {0, 0.6f, 0};
    });
}

ClipRef Ladder() {
    return Make("Ladder", 0.8f, true, [](const ClipContext& c, Pose& p) {
        const float phi = kTau * c.phase, s = Sin(phi);
        // Left hand and right foot reach together, then the other pair.
        Arm(p, kL, -130 - 25 * s, 12, 60 - 30 * s, 0, 10);
        Arm(p, kR, -130 + 25 * s, 12, 60 + 30 * s, 0, 10);
        // The foot is given the same thigh and knee expressions so it stays level on the rungs: at
        // s = 1, -(-55 + 85) = -30.
        Leg(p, kR, -30 - 25 * s, 6, 55 + 30 * s, LevelFoot(-30 - 25 * s, 55 + 30 * s));
        Leg(p, kL, -30 + 25 * s, 6, 55 - 30 * s, LevelFoot(-30 + 25 * s, 55 - 30 * s));
        Torso(p, H::Spine, 4);
        Torso(p, H::Head, -10, 0, 4 * s);
        p.hipsOffset = {0, -0.02f, -0.02f};
        // 0.4 per loop, or 0.2 for each of its two reaches.
        p.rootVelocity = {0, 0.5f, 0};
    });
}

ClipRef Rope() {
    return Make("Rope", 1.0f, true, [](const ClipContext& c, Pose& p) {
        const float phi = kTau * c.phase, s = Sin(phi);
        // Hand over hand: one reaches ahead while the other pulls back to the chest line.
        Arm(p, kL, -170 - 18 * s, 8, 20 + 25 * Pos(-s), 0, 15);
        // At s = 1 the right arm pulls at -152 with the elbow at 45, while the left reaches to
        // -188 with its elbow at 20.
        Arm(p, kR, -170 + 18 * s, 8, 20 + 25 * Pos(s), 0, 15);
        Torso(p, H::Hips, 6 * s);
        Torso(p, H::Spine, -5, 0, 6 * s);
        Torso(p, H::Head, -15);
        Leg(p, kL, -25 + 10 * s, 2, 35, 20);
        Leg(p, kR, -20 + 10 * s, 2, 40, 20);
        p.rootVelocity = {0, 0, 0.45f};
    });
}

ClipRef SwingJump() {
    return Make("Swing Jump", 0.7f, false, [](const ClipContext& c, Pose& p) {
        // Three overlapping stages: the crouch fades out by phase 0.35, the reach runs from 0.15
        // to 0.6 and the tuck from 0.6 to the end. The overlap keeps the body from stopping
        // between them.
        const float crouch = 1 - Smooth(0.0f, 0.35f, c.phase), reach = Smooth(0.15f, 0.6f, c.phase);
        const float tuck = Smooth(0.6f, 1.0f, c.phase);
        Torso(p, H::Spine, Mix(10, 30, crouch) - 15 * reach);
        Torso(p, H::Head, -20 * reach);
        Arm(p, kL, Mix(40 * crouch, -165, reach), 12, 15);
        Arm(p, kR, Mix(40 * crouch, -165, reach), 12, 15);
        // The thigh starts at -50 with the knee at 70 and ends at 15 - 35 = -20 with the knee at
        // 10 + 40 = 50.
        const float thigh = Mix(-50 * crouch, 15, reach) - 35 * tuck, knee = Mix(70 * crouch, 10, reach) + 40 * tuck;
        Leg(p, kL, thigh, 4, knee, 25 * reach);
        Leg(p, kR, thigh + 10 * reach, 4, knee, 25 * reach);
        p.hipsOffset = {0, -0.1f * crouch, 0};
        // Upward speed falls evenly from 1.2 to 0 over 0.7 seconds, a rise of about 0.42, while
        // forward speed stays constant.
        p.rootVelocity = {0, 1.2f * (1 - c.phase), 1.6f};
    });
}

ClipRef SwingHang() {
    return Make("Swing Hang", 2.0f, true, [](const ClipContext& c, Pose& p) {
        const float phi = kTau * c.phase, s = Sin(phi);
        Arm(p, kL, -178, 8, 5 + 5 * Pos(s));
        Arm(p, kR, -178, 8, 5 + 5 * Pos(s));
        // Tilting the hips swings the whole body, as all other bones hang below them.
        Torso(p, H::Hips, 10 * s);
        Torso(p, H::Spine, -4 * s);
        Torso(p, H::Head, -10 - 5 * s);
        // The legs trail the swing a little behind the body.
        Leg(p, kL, -15 - 20 * Sin(phi - 0.6f), 3, 20 + 15 * Sin(phi + 1), 20);
        Leg(p, kR, -15 - 20 * Sin(phi - 0.6f), 3, 20 + 15 * Sin(phi + 1), 20);
    });
}

ClipRef Fall() {
    return Make("Fall", 0.9f, true, [](const ClipContext& c, Pose& p) {
        const float phi = kTau * c.phase, s = Sin(phi);
        Arm(p, kL, -360 * c.phase, 30, 20 + 20 * s);  // windmilling
        // Half a turn behind the left arm. Both go round exactly once per loop, so they meet their
        // starting angle again.
        Arm(p, kR, -360 * c.phase - 180, 30, 20 - 20 * s);
        // Thigh on the sine and knee on the cosine makes the legs pedal instead of just swinging.
        Leg(p, kL, -40 + 35 * s, 8, 60 + 30 * Cos(phi), 20);
        Leg(p, kR, -40 - 35 * s, 8, 60 - 30 * Cos(phi), 20);
        Torso(p, H::Spine, -10, 5 * s);
        Torso(p, H::Head, -15 + 8 * Sin(2 * phi), 0, 10 * s);
    });
}

ClipRef Land() {
    return Make("Land", 0.45f, false, [](const ClipContext& c, Pose& p) {
        // Stays at 1 until phase 0.1, then eases to 0. At 0.9, where the controller starts to
        // leave this state, it is down to about 0.03, so the body is nearly upright.
        const float e = 1 - Smooth(0.1f, 1.0f, c.phase);  // impact, then up
        Leg(p, kL, -60 * e, 6, 80 * e, LevelFoot(-60 * e, 80 * e));
        Leg(p, kR, -60 * e, 6, 80 * e, LevelFoot(-60 * e, 80 * e));
        Torso(p, H::Spine, 30 * e);
        Torso(p, H::Head, -20 * e);
        Arm(p, kL, -55 * e, 20 * e + 5, 30);
        Arm(p, kR, -55 * e, 20 * e + 5, 30);
        p.hipsOffset = {0, -0.14f * e, 0};
        // Slows evenly to a stop, covering about 0.18.
        p.rootVelocity = {0, 0, 0.8f * (1 - c.phase)};
    });
}

ClipRef ZiplineHang() {
    return Make("Zipline Hang", 1.6f, true, [](const ClipContext& c, Pose& p) {
        const float phi = kTau * c.phase, s = Sin(phi);
        Arm(p, kL, -172, 4, 25 + 5 * s);
        Arm(p, kR, -172, 4, 25 - 5 * s);
        Leg(p, kL, -55 + 6 * s, 4, 50 - 8 * s, 15);
        // Shifted by 0.8 so the legs don't dangle in lockstep.
        Leg(p, kR, -50 + 6 * Sin(phi + 0.8f), 4, 55 - 8 * Sin(phi + 0.8f), 15);
        Torso(p, H::Hips, 5 * s, 4 * Sin(phi + 1));
        Torso(p, H::Head, -8, 0, 15 * Sin(phi - 1));
    });
}

ClipRef RampSlide() {
    return Make("Ramp Slide", 1.2f, true, [](const ClipContext& c, Pose& p) {
        const float phi = kTau * c.phase, s = Sin(phi);
        Leg(p, kL, -30, 6, 40, LevelFoot(-30, 40));
        Leg(p, kR, -5, 6, 30, LevelFoot(-5, 30));
        Torso(p, H::Hips, 0, 5 * s, 20);  // side-on, like riding a board
        // Spine and head turn back 15 and 10 against the hips' 20, so the face points almost
        // straight ahead.
        Torso(p, H::Spine, -12, 0, -15);
        Torso(p, H::Head, 10, 0, -10);
        Arm(p, kL, 20, 60 + 8 * Sin(2 * phi), 20);
        Arm(p, kR, 20, 60 - 8 * Sin(2 * phi), 20);
        p.hipsOffset = {0, -0.05f, 0};
        p.rootVelocity = {0, 0, 1.1f};
    });
}

ClipRef TrampolineJump() {
    return Make("Trampoline Jump", 0.9f, false, [](const ClipContext& c, Pose& p) {
        const float up = Smooth(0.0f, 0.3f, c.phase);
        // Rises over phases 0.3 to 0.5 and falls over 0.6 to 0.85. In between it is 1, with thighs
        // at -75 and knees at 110; after that the body is straight again for coming down.
        const float tuck = Smooth(0.3f, 0.5f, c.phase) * (1 - Smooth(0.6f, 0.85f, c.phase));
        Arm(p, kL, -170 * up + 60 * tuck, 20 + 20 * tuck, 10 + 60 * tuck);
        Arm(p, kR, -170 * up + 60 * tuck, 20 + 20 * tuck, 10 + 60 * tuck);
        Leg(p, kL, -75 * tuck, 5, 110 * tuck, 30 * (1 - tuck));
        Leg(p, kR, -75 * tuck, 5, 110 * tuck, 30 * (1 - tuck));
        Torso(p, H::Spine, 25 * tuck - 6 * up);
        Torso(p, H::Head, -15 * up + 10 * tuck);
    });
}

ClipRef TrampolineBounce() {
    return Make("Trampoline Bounce", 0.6f, true, [](const ClipContext& c, Pose& p) {
        // The cosine starts the loop at the bottom, with the knees already bent.
        const float phi = kTau * c.phase, low = 0.5f + 0.5f * Cos(phi);  // 1 at the bottom
        // At the bottom the foot is level, at -20; at the top that part is 0 and the toes point
        // down 20.
        Leg(p, kL, -30 * low, 5, 50 * low, LevelFoot(-30 * low, 50 * low) + 20 * (1 - low));
        Leg(p, kR, -30 * low, 5, 50 * low, LevelFoot(-30 * low, 50 * low) + 20 * (1 - low));
        Arm(p, kL, Mix(-150, 30, low), 25, 20);
        Arm(p, kR, Mix(-150, 30, low), 25, 20);
        Torso(p, H::Spine, 15 * low);
        Torso(p, H::Head, -12 * (1 - low));
        p.hipsOffset = {0, -0.08f * low, 0};
    });
}

ClipRef Dance(int id) {
    // An id outside the table still yields a playable clip; the warning is keyed by id, so each
    // bad id has its own.
    if (id < 0 || id >= kDanceCount) {
        anim_detail::WarnOnce("dance:" + std::to_string(id),
                              "ProceduralClips::Dance: no dance " + std::to_string(id) + "; dance 0 plays");
        id = 0;
    }
    const DanceDef& d = kDances[static_cast<std::size_t>(id)];
    // The sampler captures only this function pointer. Every call makes a new clip.
    const DanceFn fn = d.fn;
    return Make(std::string("Dance ") + d.name, d.length, true,
                [fn](const ClipContext& c, Pose& p) { fn(kTau * c.phase, c.phase, p); });
}

std::string_view DanceName(int id) {
    // Unlike Dance, a bad id isn't replaced by dance 0 but gives an empty view. The names are
    // literals, so the view stays valid.
    return id >= 0 && id < kDanceCount ? kDances[static_cast<std::size_t>(id)].name : std::string_view{};
}

}  // namespace engine::ProceduralClips
