#pragma once
#include "engine/math/Math.h"

namespace ToolScripts {

struct ConversionExtentions {
    // a projected onto b. A zero b gives zero rather than NaN.
    static engine::Vector3 ProjectedVector(const engine::Vector3& a, const engine::Vector3& b) {
        const float bb = engine::Vector3::Dot(b, b);
        if (bb <= 0) return engine::Vector3::zero();
        return b * (engine::Vector3::Dot(a, b) / bb);
    }
    static engine::Vector3 Rotate(const engine::Vector3& v, float degrees, const engine::Vector3& axis) {
        return engine::Quaternion::AngleAxis(degrees, axis) * v;
    }
};

}  // namespace ToolScripts
