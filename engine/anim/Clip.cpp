/*
 * Turns a playback time into a position inside the clip and hands it to the sampler function that
 * writes the pose.
 */
#include "engine/anim/Clip.h"

#include <cmath>

#include "engine/core/Log.h"

namespace engine {

Clip::Clip(std::string name, float length, bool loop, Sampler sampler)
    : name_(std::move(name)), length_(length), loop_(loop), sampler_(std::move(sampler)) {
    // Negated so that NaN is caught as well; Sample divides by this length.
    if (!(length_ > 0)) {
        Log::Warning("Clip '" + name_ + "' has no length; using 1 second");
        length_ = 1;
    }
}

void Clip::Sample(float time, const ParameterView& params, Pose& out) const {
    out.Clear();
    if (!sampler_) return;
    ClipContext ctx;
    if (loop_) {
        // fmod keeps the sign: -0.2 in a 1 second clip stays -0.2, then becomes 0.8.
        time = std::fmod(time, length_);
        if (time < 0) time += length_;
    } else {
        time = time < 0 ? 0 : (time > length_ ? length_ : time);
    }
    ctx.time = time;
    ctx.phase = time / length_;
    ctx.params = params;
    sampler_(ctx, out);
}

}  // namespace engine
