/*
 * Keeps keyframes sorted by time, no two at the same time, and evaluates a cubic Hermite curve
 * between them. The constructor and the factories add their keys through AddKey, which like
 * MoveKey gets its position from InsertionIndex and refuses unusable keys and duplicate times.
 * Evaluate depends on both rules: its binary search needs the order, and its division needs
 * distinct times. A refused key is logged and leaves the curve as it was.
 */
#include "engine/spline/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Tangents may be infinite (steps) but never NaN; time and value must be finite.
bool Usable(const Keyframe& k) {
    return std::isfinite(k.time) && std::isfinite(k.value) && !std::isnan(k.inTangent) && !std::isnan(k.outTangent);
}

std::string Describe(const Keyframe& k) {
    return "(" + std::to_string(k.time) + ", " + std::to_string(k.value) + ")";
}

}  // namespace

// Keys may come in any order. Of several at the same time the first is kept, so the curve can end
// up shorter than the input.
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) {
    keys_.reserve(keys.size());
    for (const Keyframe& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    if (!(t0 != t1)) {
        Log::Warning("AnimationCurve::Linear with no time span; making a single key");
        return AnimationCurve({Keyframe(t0, v1)});
    }
    // With the same slope at both ends the cubic becomes a straight line: from (0, 1) to (2, 5)
    // the slope is 2, and time 1 gives 3.
    const float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({Keyframe(t0, v0, slope, slope), Keyframe(t1, v1, slope, slope)});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (!(t0 != t1)) {
        Log::Warning("AnimationCurve::EaseInOut with no time span; making a single key");
        return AnimationCurve({Keyframe(t0, v1)});
    }
    return AnimationCurve({Keyframe(t0, v0), Keyframe(t1, v1)});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    // A second key at the same time would be refused with a warning, so one key is made instead.
    if (t0 == t1) return AnimationCurve({Keyframe(t0, value)});
    return AnimationCurve({Keyframe(t0, value), Keyframe(t1, value)});
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    if (std::isnan(time)) {
        Log::Warning("AnimationCurve::Evaluate got NaN time, using the first key");
        return keys_.front().value;
    }
    // Outside the keys the curve holds its end values. Past these two checks, time lies strictly
    // between the first and last key, so the search below finds a key that has another before it.
    if (keys_.size() == 1 || time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;

    // Finds the first key later than `time`. A time equal to a key's makes that key `a`, so s is 0
    // and its own value comes out.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                       [](float t, const Keyframe& k) { return t < k.time; });
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    // An infinite tangent makes a step: the value of `a` holds until the time of `b`. It also
    // keeps infinity out of the sum below, where 0 times infinity would give NaN.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;

    const float dt = b.time - a.time;
    const float s = (time - a.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // Hermite weights for the two values and two tangents. At s = 0.5 they are 0.5, 0.125, 0.5 and
    // -0.125, so keys (0, 0) and (2, 4) with flat tangents give 2 at time 1. Tangents are slopes
    // per unit of time while s runs from 0 to 1, hence the factor dt.
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

int AnimationCurve::InsertionIndex(float time, int ignore) const {
    int index = 0;
    for (int i = 0; i < length(); ++i) {
        if (i == ignore) continue;
        const float t = keys_[static_cast<std::size_t>(i)].time;
        if (t == time) return -1;
        if (t < time) ++index;
    }
    return index;
}

int AnimationCurve::AddKey(const Keyframe& key) {
    if (!Usable(key)) {
        Log::Warning("AnimationCurve: key " + Describe(key) + " is not finite, not added");
        return -1;
    }
    const int index = InsertionIndex(key.time, -1);
    if (index < 0) {
        Log::Warning("AnimationCurve: a key already sits at time " + std::to_string(key.time) + ", not added");
        return -1;
    }
    keys_.insert(keys_.begin() + index, key);
    return index;
}

int AnimationCurve::AddKey(float time, float value) {
    const int index = AddKey(Keyframe(time, value));
    // A refused key has no position, so this must return before the index is used.
    if (index < 0) return index;
    const auto i = static_cast<std::size_t>(index);
    // Slope of the neighbours' secant, or of the only neighbour's.
    const Keyframe* prev = i > 0 ? &keys_[i - 1] : nullptr;
    const Keyframe* next = i + 1 < keys_.size() ? &keys_[i + 1] : nullptr;
    float slope = 0.0f;
    if (prev && next)
        slope = (next->value - prev->value) / (next->time - prev->time);
    else if (prev)
        slope = (value - prev->value) / (time - prev->time);
    else if (next)
        slope = (next->value - value) / (next->time - time);
    // Both sides get the same slope, so the curve passes through the key without a corner. Between
    // (0, 0) and (4, 8) it is 2, whatever the new key's value; a lone key gets 0. The neighbours'
    // tangents are left alone.
    keys_[i].inTangent = keys_[i].outTangent = slope;
    return index;
}

// Returns the key's index after the move, which can differ from the one passed in. A refused move
// returns `index` unchanged; the checks come before the erase, so the old key is not lost.
int AnimationCurve::MoveKey(int index, const Keyframe& key) {
    if (index < 0 || index >= length()) {
        Log::Error("AnimationCurve::MoveKey index " + std::to_string(index) + " out of range (" +
                   std::to_string(length()) + " keys), ignored");
        return index;
    }
    if (!Usable(key)) {
        Log::Warning("AnimationCurve::MoveKey to " + Describe(key) + " is not finite, ignored");
        return index;
    }
    const int target = InsertionIndex(key.time, index);
    if (target < 0) {
        Log::Warning("AnimationCurve::MoveKey: another key sits at time " + std::to_string(key.time) + ", ignored");
        return index;
    }
    // `target` was counted without the moved key, so it is right only after the erase. Inserting
    // first would shift the positions.
    keys_.erase(keys_.begin() + index);
    keys_.insert(keys_.begin() + target, key);
    return target;
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= length()) {
        Log::Error("AnimationCurve::RemoveKey index " + std::to_string(index) + " out of range (" +
                   std::to_string(length()) + " keys), ignored");
        return;
    }
    // Keys after this one move down by one, so indices a caller kept for them no longer fit.
    keys_.erase(keys_.begin() + index);
}

}  // namespace engine
