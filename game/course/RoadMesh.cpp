/*
 * Turns a path into a box-shaped road mesh, with rails along both edges if asked, and gives the
 * same triangles to the collider. Rebuild samples the path at even distances, makes a local Frame
 * from each sample, and lets Sweep add the faces between neighbouring frames and Cap close the two
 * ends, all into one Builder. Awake subscribes Rebuild to the path's onRebuild and OnDestroy takes
 * it off again, so a change of the path leads to a new build in the same renderer.
 */
#include "game/course/RoadMesh.h"

#include <cmath>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/spline/SplineComputer.h"
#include "game/course/SceneryLayer.h"

using engine::Vector3;

namespace {

struct Builder {
    std::vector<engine::Vertex> vertices;
    std::vector<std::uint32_t> indices;

    // Corners in order around the face; the winding is fixed up to face `normal`.
    void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& normal,
              const engine::Color& color) {
        // Index of this face's first vertex, so it must be read before the four are added. Faces
        // do not share vertices, which lets each keep a flat normal and a colour of its own.
        const auto base = static_cast<std::uint32_t>(vertices.size());
        const engine::Color32 c32 = color;
        for (const Vector3* p : {&a, &b, &c, &d}) vertices.push_back({*p, normal, {}, c32});
        const bool facing = Vector3::Dot(Vector3::Cross(b - a, c - a), normal) >= 0;
        if (facing)
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        else
            indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
};

// A box-shaped profile swept between two frames: corners given as (right, up) offsets.
struct Frame {
    Vector3 p, r, u, f;
    Vector3 At(float x, float y) const { return p + r * x + u * y; }
};

void Sweep(Builder& b, const Frame& s0, const Frame& s1, float x0, float x1, float y0, float y1, bool top,
           bool bottom, bool left, bool right, const engine::Color& color, const engine::Color& side) {
    if (top) b.Quad(s0.At(x0, y1), s1.At(x0, y1), s1.At(x1, y1), s0.At(x1, y1), s0.u, color);
    if (bottom) b.Quad(s0.At(x0, y0), s0.At(x1, y0), s1.At(x1, y0), s1.At(x0, y0), s0.u * -1.0f, side);
    if (left) b.Quad(s0.At(x0, y0), s1.At(x0, y0), s1.At(x0, y1), s0.At(x0, y1), s0.r * -1.0f, side);
    if (right) b.Quad(s0.At(x1, y0), s0.At(x1, y1), s1.At(x1, y1), s1.At(x1, y0), s0.r, side);
}

void Cap(Builder& b, const Frame& s, float x0, float x1, float y0, float y1, const Vector3& normal,
         const engine::Color& color) {
    b.Quad(s.At(x0, y0), s.At(x0, y1), s.At(x1, y1), s.At(x1, y0), normal, color);
}

}  // namespace

void RoadMesh::Awake() {
    if (!spline) spline = GetComponent<engine::SplineComputer>();
    if (engine::SplineComputer* s = spline.get()) token_ = s->onRebuild.Add([this] { Rebuild(); });
    Rebuild();
}

void RoadMesh::OnDestroy() {
    // The handler captures this, so it has to be gone before the component is.
    if (engine::SplineComputer* s = spline.get(); s && token_) s->onRebuild.Remove(token_);
    token_ = 0;
}

void RoadMesh::Rebuild() {
    engine::SplineComputer* s = spline.get();
    // A path that is too short leaves the mesh, collider and triangle count of the last build as
    // they were.
    if (!s || s->pointCount() < 2) return;
    const std::vector<engine::SplineSample> samples = engine::SampleEvenly(*s, spacing > 0.05f ? spacing : 0.05f);
    if (samples.size() < 2) return;
    const engine::Transform& t = transform();
    std::vector<Frame> frames;
    frames.reserve(samples.size());
    for (const auto& sample : samples) {
        frames.push_back({t.InverseTransformPoint(sample.position), t.InverseTransformDirection(sample.right),
                          t.InverseTransformDirection(sample.up), t.InverseTransformDirection(sample.forward)});
    }

    Builder b;
    const float half = width * 0.5f;
    // With the default width 3.6 and rail width 0.18 the rails fill -1.8 to -1.62 and 1.62 to 1.8.
    // The slab's top lies at height 0, on the path itself.
    const float railInner = half - railWidth;
    float travelled = 0;
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        const Frame& f0 = frames[i];
        const Frame& f1 = frames[i + 1];
        Sweep(b, f0, f1, -half, half, -thickness, 0, true, true, true, true, roadColor, sideColor);
        if (rails) {
            const float along = travelled + (f1.p - f0.p).magnitude() * 0.5f;
            // The strip's midpoint picks the colour. With strips of 0.5 and a stripe length of 1,
            // the midpoints 0.25 and 0.75 give 0, plain, and 1.25 and 1.75 give 1, striped.
            const bool stripe = stripeLength > 0 && static_cast<int>(std::floor(along / stripeLength)) % 2 == 1;
            const engine::Color& rc = stripe ? railStripeColor : railColor;
            // A rail has no underside because it rests on the slab.
            Sweep(b, f0, f1, -half, -railInner, 0, railHeight, true, false, true, true, rc, rc);
            Sweep(b, f0, f1, railInner, half, 0, railHeight, true, false, true, true, rc, rc);
        }
        travelled += (f1.p - f0.p).magnitude();
    }
    const Frame& first = frames.front();
    const Frame& last = frames.back();
    Cap(b, first, -half, half, -thickness, 0, first.f * -1.0f, sideColor);
    Cap(b, last, -half, half, -thickness, 0, last.f, sideColor);
    if (rails) {
        for (float side : {-1.0f, 1.0f}) {
            const float x0 = side < 0 ? -half : railInner;
            const float x1 = side < 0 ? -railInner : half;
            Cap(b, first, x0, x1, 0, railHeight, first.f * -1.0f, railColor);
            Cap(b, last, x0, x1, 0, railHeight, last.f, railColor);
        }
    }
    // Counted before the indices are moved away. Each strip has 8 triangles, or 20 with rails, and
    // the end caps add 4, or 12 with rails.
    triangles_ = static_cast<int>(b.indices.size() / 3);

    auto* renderer = GetComponent<engine::MeshRenderer>();
    if (!renderer) renderer = gameObject()->AddComponent<engine::MeshRenderer>();
    if (!renderer->sharedMaterial()) renderer->SetSharedMaterial(engine::Material::Create("Lit"));
    // The collider's copies must be taken before SetData or Create moves the vectors out. The
    // layer change follows the adding of the collider, since IsScenery asks for a solid one. An
    // object already moved to the scenery layer keeps it on later rebuilds.
    if (collider) {
        auto* mc = GetComponent<engine::MeshCollider>();
        if (!mc) mc = gameObject()->AddComponent<engine::MeshCollider>();
        std::vector<Vector3> points;
        points.reserve(b.vertices.size());
        for (const auto& v : b.vertices) points.push_back(v.position);
        mc->SetMesh(std::move(points), b.indices);
        Course::MoveToSceneryLayer(*gameObject());
    }
    if (renderer->mesh)
        renderer->mesh->SetData(std::move(b.vertices), std::move(b.indices));
    else
        renderer->mesh = engine::Mesh::Create(std::move(b.vertices), std::move(b.indices), "Road");
}
