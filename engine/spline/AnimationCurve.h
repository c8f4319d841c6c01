#pragma once
// A value over time from keys joined by cubic Hermite pieces: speed ramps, jump arcs, UI pops.
// Tangents are slopes (value per unit of time). Outside the keys the curve holds the first or
// last value. An infinite tangent makes a step: the piece holds its left value until the next key.
#include <vector>

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    constexpr Keyframe() = default;
    constexpr Keyframe(float t, float v) : time(t), value(v) {}
    constexpr Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted; non-finite ones and repeated times are dropped with a log line.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Flat tangents at both ends: slow out, slow in.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);

    // 0 with no keys, the single value with one.
    float Evaluate(float time) const;

    // Index of the new key, or -1 when its time is taken or it is not finite.
    int AddKey(const Keyframe& key);
    // Tangents follow the neighbours so the curve stays smooth through the new key.
    int AddKey(float time, float value);
    // Replaces key `index` and re-sorts; returns its new index, or `index` unchanged when refused
    // (bad index, time taken by another key, non-finite values).
    int MoveKey(int index, const Keyframe& key);
    void RemoveKey(int index);

    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }

private:
    // Index where a key at `time` belongs, or -1 if a key already sits at that time.
    int InsertionIndex(float time, int ignore) const;

    std::vector<Keyframe> keys_;
};

}  // namespace engine
