#pragma once
// The road of a stage, generated along its path: a slab with optional rails, a renderer and a
// matching collider. It follows the path: when the points change it is built again.
#include "engine/core/Engine.h"
#include "engine/math/Math.h"

namespace engine {
class SplineComputer;
}

// How a road looks; a template's loader reads it once and hands it to every copy.
struct RoadStyle {
    float width = 3.6f;
    float thickness = 0.4f;
    float spacing = 0.5f;  // length of one strip of the road
    engine::Color roadColor{0.98f, 0.89f, 0.76f, 1};
    engine::Color sideColor{0.86f, 0.72f, 0.58f, 1};
    bool rails = true;
    float railHeight = 0.35f;
    float railWidth = 0.18f;
    engine::Color railColor{1, 1, 1, 1};
    engine::Color railStripeColor{0.95f, 0.35f, 0.35f, 1};
    float stripeLength = 1.0f;  // rails alternate colours this often; 0 = plain
    bool collider = true;
};

class RoadMesh : public engine::Component, public RoadStyle {
public:
    engine::Ref<engine::SplineComputer> spline;

    void Awake() override;
    void OnDestroy() override;
    void Rebuild();
    int triangleCount() const { return triangles_; }

private:
    int token_ = 0;
    int triangles_ = 0;
};
