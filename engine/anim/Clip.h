#pragma once
// A procedural motion: a function of time and parameters that writes a pose.
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/AnimTypes.h"

namespace engine {

struct ClipContext {
    float time = 0;    // seconds into the clip, 0..length
    float phase = 0;   // time / length, 0..1
    ParameterView params;
};

class Clip {
public:
    // Writes the pose; the pose arrives cleared to rest.
    using Sampler = std::function<void(const ClipContext&, Pose&)>;

    Clip(std::string name, float length, bool loop, Sampler sampler);

    const std::string& name() const { return name_; }
    float length() const { return length_; }
    bool loop() const { return loop_; }

    // `time` is wrapped (looping) or clamped to the clip; `out` is overwritten.
    void Sample(float time, const ParameterView& params, Pose& out) const;

private:
    std::string name_;
    float length_;
    bool loop_;
    Sampler sampler_;
};
using ClipRef = std::shared_ptr<const Clip>;

}  // namespace engine
