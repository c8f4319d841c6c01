/*
 * Builds procedural shapes and keeps the vertex and index arrays of a mesh consistent. A shape
 * adds vertices with their normals to a Builder, which works out the winding and passes the arrays
 * through Create to SetData. There, bad triangles are dropped before the bounds are computed and
 * the version is raised, which marks an existing GPU copy as out of date. Code that edits the
 * arrays in place has to call MarkChanged to get the same steps.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Collects vertices and orients every triangle to its vertices' normals, so each shape only
// has to get its normals right.
struct Builder {
    std::vector<Vertex> v;
    std::vector<std::uint32_t> i;

    std::uint32_t Add(const Vector3& p, const Vector3& n, const Vector2& uv) {
        v.push_back({p, n, uv, {255, 255, 255, 255}});
        return static_cast<std::uint32_t>(v.size() - 1);
    }
    // Callers may pass corners in either direction. For a face with normal -Z and corners (-0.5,
    // -0.5), (0.5, -0.5), (0.5, 0.5), the cross product points to +Z, so b and c are swapped. The
    // vertices must already be added with their final normals, or the test decides on the wrong
    // side.
    void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const Vector3 face =
            Vector3::Cross(v[b].position - v[a].position, v[c].position - v[a].position);
        // The cross product is twice the triangle's area long, so this drops areas below 5e-8.
        // Testing against a small threshold instead of zero also catches pole rows whose ring
        // radius rounding has left slightly off zero.
        if (face.sqrMagnitude() < 1e-14f) return;  // degenerate (pole rows)
        const Vector3 n = v[a].normal + v[b].normal + v[c].normal;
        if (Vector3::Dot(face, n) < 0) std::swap(b, c);
        i.insert(i.end(), {a, b, c});
    }
    // Corners must go round the perimeter in order, because the two triangles share the diagonal
    // from a to c; a zigzag order would fold the quad over itself.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    // Moves the arrays out, so a builder makes one mesh.
    std::shared_ptr<Mesh> Finish(const char* name) {
        return Mesh::Create(std::move(v), std::move(i), name);
    }
};

// In-range values pass silently; others are clamped with a warning. With lowest 3, a request for 2
// gives 3 and one for 1000 gives 512.
int ClampSegments(int n, int lowest, const char* what) {
    if (n >= lowest && n <= 512) return n;
    const int fixed = std::clamp(n, lowest, 512);
    Log::Warning(std::string("Mesh: ") + what + " " + std::to_string(n) + " out of range, using " +
                 std::to_string(fixed));
    return fixed;
}

// NaN fails the comparison and infinity fails isfinite, so both take the fallback, as do zero and
// negative sizes.
float Positive(float x, float fallback) { return (x > 0 && std::isfinite(x)) ? x : fallback; }

}  // namespace

std::shared_ptr<Mesh> Mesh::Create(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices,
                                   std::string name) {
    auto mesh = std::make_shared<Mesh>(std::move(name));
    mesh->SetData(std::move(vertices), std::move(indices));
    return mesh;
}

void Mesh::SetData(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    // Has to come before the version is raised, so that a backend reacting to the new version sees
    // checked indices.
    Validate();
    RecalculateBounds();
    ++version_;
}

// Changes made through these references leave bounds and version as they were until MarkChanged is
// called.
std::vector<Vertex>& Mesh::EditVertices() { return vertices_; }
std::vector<std::uint32_t>& Mesh::EditIndices() { return indices_; }

// Triangles dropped here are gone for good: if the vertex array shrinks below what the indices
// use, growing it again later does not bring them back, and the indices have to be refilled.
void Mesh::MarkChanged() {
    Validate();
    RecalculateBounds();
    ++version_;
}

// Cuts the incomplete tail first, then closes the gaps left by bad triangles in place. With 7
// indices and one bad triangle, 1 + 3 = 4 are dropped and 3 remain. The check t += 3 can then read
// t + 1 and t + 2 without running past the end.
void Mesh::Validate() {
    std::size_t dropped = 0;
    if (indices_.size() % 3 != 0) {
        dropped += indices_.size() % 3;
        indices_.resize(indices_.size() - indices_.size() % 3);
    }
    const auto count = static_cast<std::uint32_t>(vertices_.size());
    std::size_t out = 0;
    for (std::size_t t = 0; t < indices_.size(); t += 3) {
        if (indices_[t] >= count || indices_[t + 1] >= count || indices_[t + 2] >= count) {
            dropped += 3;
            continue;
        }
        // out is at most t, so the writes do not overtake indices that are still to be read.
        for (int k = 0; k < 3; ++k) indices_[out++] = indices_[t + static_cast<std::size_t>(k)];
    }
    indices_.resize(out);
    if (dropped)
        Log::Error("Mesh '" + name + "': dropped " + std::to_string(dropped) +
                   " indices that were out of range or not whole triangles");
}

// Counts vertices that no triangle uses as well. Starting from the first vertex instead of zero
// keeps the origin out of the box when the mesh lies away from it.
void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    Vector3 lo = vertices_[0].position, hi = lo;
    for (const Vertex& v : vertices_) {
        lo = Vector3::Min(lo, v.position);
        hi = Vector3::Max(hi, v.position);
    }
    bounds_ = {lo, hi};
}

// Smooths across triangles that share an index, not a position, so duplicated corners such as
// those of Box keep their hard edges. Directions follow the winding. The loop reads vertices by
// index unchecked, so call MarkChanged first after editing indices. Positions do not change, which
// is why the bounds are left alone.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> sum(vertices_.size());
    for (std::size_t t = 0; t + 2 < indices_.size(); t += 3) {
        const auto a = indices_[t], b = indices_[t + 1], c = indices_[t + 2];
        // Unnormalised cross: bigger triangles weigh more.
        const Vector3 n = Vector3::Cross(vertices_[b].position - vertices_[a].position,
                                         vertices_[c].position - vertices_[a].position);
        sum[a] += n;
        sum[b] += n;
        sum[c] += n;
    }
    for (std::size_t k = 0; k < vertices_.size(); ++k) {
        const Vector3 n = sum[k].normalized();
        // Vertices without a triangle, or whose triangle normals cancel out, would otherwise be
        // left with a zero normal.
        vertices_[k].normal = n.sqrMagnitude() > 0 ? n : Vector3::up();
    }
    ++version_;
}

// Uses four vertices per face, 24 in total, because a corner needs a different normal and UV on
// each of its three faces.
std::shared_ptr<Mesh> Mesh::Box(const Vector3& sizeIn) {
    const Vector3 h(Positive(sizeIn.x, 1) * 0.5f, Positive(sizeIn.y, 1) * 0.5f,
                    Positive(sizeIn.z, 1) * 0.5f);
    struct Face {
        Vector3 n, u, v;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    Builder b;
    for (const Face& f : faces) {
        // Picks a corner of a cube spanning -1 to 1, then scales it by the half sizes. For size
        // (2, 4, 6), the +X face's corner(-1, -1) is (1, -1, -1), which becomes (1, -2, -3) with
        // UV (0, 0).
        auto corner = [&](float su, float sv) {
            const Vector3 p = f.n + f.u * su + f.v * sv;
            return b.Add({p.x * h.x, p.y * h.y, p.z * h.z}, f.n,
                         {su * 0.5f + 0.5f, sv * 0.5f + 0.5f});
        };
        const auto a = corner(-1, -1), c1 = corner(1, -1), c2 = corner(1, 1), c3 = corner(-1, 1);
        b.Quad(a, c1, c2, c3);
    }
    return b.Finish("Box");
}

std::shared_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    radius = Positive(radius, 0.5f);
    height = Positive(height, 2.0f);
    segments = ClampSegments(segments, 3, "cylinder segments");
    const float hy = height * 0.5f;
    Builder b;
    // Runs to segments inclusive: the last column repeats the first one's position with u = 1, so
    // the texture wraps without running backwards in the final segment.
    for (int s = 0; s <= segments; ++s) {
        const float u = static_cast<float>(s) / static_cast<float>(segments);
        const float a = u * 2.0f * Mathf::PI;
        const Vector3 n(std::cos(a), 0, std::sin(a));
        b.Add({n.x * radius, -hy, n.z * radius}, n, {u, 0});
        b.Add({n.x * radius, hy, n.z * radius}, n, {u, 1});
    }
    for (int s = 0; s < segments; ++s) {
        // Columns are stored as bottom, top pairs: k and k + 1 are this column, k + 2 and k + 3
        // the next.
        const auto k = static_cast<std::uint32_t>(s * 2);
        b.Quad(k, k + 1, k + 3, k + 2);
    }
    // The caps get rim vertices of their own, since their normals point up or down and the wall's
    // point outwards. With 24 segments that makes 50 wall vertices plus 26 per cap, 102 in all.
    for (float side : {1.0f, -1.0f}) {
        const Vector3 n(0, side, 0);
        const auto centre = b.Add({0, hy * side, 0}, n, {0.5f, 0.5f});
        const auto first = static_cast<std::uint32_t>(b.v.size());
        for (int s = 0; s <= segments; ++s) {
            const float a = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * Mathf::PI;
            const float c = std::cos(a), sn = std::sin(a);
            b.Add({c * radius, hy * side, sn * radius}, n, {c * 0.5f + 0.5f, sn * 0.5f + 0.5f});
        }
        for (int s = 0; s < segments; ++s)
            b.Tri(centre, first + static_cast<std::uint32_t>(s),
                  first + static_cast<std::uint32_t>(s + 1));
    }
    return b.Finish("Cylinder");
}

namespace {

// Rows of rings from top to bottom, each with its height, ring radius and normal tilt.
struct Row {
    float y;
    float ringRadius;
    float ny;      // normal's y
    float nScale;  // normal's horizontal length
    float v;
};

// Sweeps the rows around the Y axis and joins neighbouring rows with quads. Rows where the ring
// radius shrinks to zero put a whole ring at one point; one triangle of each quad there has no
// area and Tri leaves it out.
std::shared_ptr<Mesh> Lathe(const std::vector<Row>& rows, int segments, const char* name) {
    Builder b;
    const auto cols = static_cast<std::uint32_t>(segments + 1);
    for (const Row& r : rows) {
        for (int s = 0; s <= segments; ++s) {
            const float u = static_cast<float>(s) / static_cast<float>(segments);
            const float a = u * 2.0f * Mathf::PI;
            const float c = std::cos(a), sn = std::sin(a);
            b.Add({c * r.ringRadius, r.y, sn * r.ringRadius},
                  Vector3(c * r.nScale, r.ny, sn * r.nScale).normalized(), {u, r.v});
        }
    }
    for (std::uint32_t r = 0; r + 1 < rows.size(); ++r)
        for (std::uint32_t s = 0; s < static_cast<std::uint32_t>(segments); ++s) {
            // A row holds segments + 1 vertices because of the repeated seam column. With 24
            // segments, row 2, column 3 is vertex 2 * 25 + 3 = 53, and the one below it is 78.
            const std::uint32_t a = r * cols + s, c = (r + 1) * cols + s;
            b.Quad(a, a + 1, c + 1, c);
        }
    return b.Finish(name);
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments, int rings) {
    radius = Positive(radius, 0.5f);
    segments = ClampSegments(segments, 3, "sphere segments");
    // One ring would give just the two poles with nothing between them, so two is the lowest.
    rings = ClampSegments(rings, 2, "sphere rings");
    std::vector<Row> rows;
    for (int r = 0; r <= rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings);
        // Goes from 0 at the top pole to pi at the bottom. With 16 rings, r = 8 is the equator: y
        // about 0, full radius and v = 0.5.
        const float theta = t * Mathf::PI;
        rows.push_back({radius * std::cos(theta), radius * std::sin(theta), std::cos(theta),
                        std::sin(theta), 1.0f - t});
    }
    return Lathe(rows, segments, "Sphere");
}

std::shared_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments, int capRings) {
    radius = Positive(radius, 0.5f);
    // Height includes both caps, so it cannot be less than the diameter; at that limit the capsule
    // is a sphere.
    height = std::max(Positive(height, 2.0f), 2.0f * radius);
    segments = ClampSegments(segments, 3, "capsule segments");
    capRings = ClampSegments(capRings, 1, "capsule cap rings");
    // Distance from the middle to each cap's centre. Radius 0.5 and height 2 give 0.5, so the top
    // is at 0.5 + 0.5 = 1.
    const float half = height * 0.5f - radius;
    std::vector<Row> rows;
    // Both halves contain an equator row, at y = half and y = -half; the quads Lathe puts between
    // these two rows form the straight wall. If half is 0 the rows coincide and Tri drops that
    // strip.
    for (int hemi = 0; hemi < 2; ++hemi) {
        const float centre = hemi == 0 ? half : -half;
        for (int r = 0; r <= capRings; ++r) {
            const float theta =
                (static_cast<float>(hemi) + static_cast<float>(r) / static_cast<float>(capRings)) *
                Mathf::PI * 0.5f;
            const float y = centre + radius * std::cos(theta);
            rows.push_back(
                {y, radius * std::sin(theta), std::cos(theta), std::sin(theta), y / height + 0.5f});
        }
    }
    return Lathe(rows, segments, "Capsule");
}

std::shared_ptr<Mesh> Mesh::Wedge(const Vector3& sizeIn) {
    const float w = Positive(sizeIn.x, 1) * 0.5f, h = Positive(sizeIn.y, 1) * 0.5f,
                d = Positive(sizeIn.z, 1) * 0.5f;
    Builder b;
    auto quad = [&](Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, Vector3 n) {
        // C++ does not fix the order in which these Add calls run, so the vertices' storage order
        // may vary, but each index still reaches its own corner.
        b.Quad(b.Add(p0, n, {0, 0}), b.Add(p1, n, {1, 0}), b.Add(p2, n, {1, 1}),
               b.Add(p3, n, {0, 1}));
    };
    quad({-w, -h, -d}, {w, -h, -d}, {w, -h, d}, {-w, -h, d}, {0, -1, 0});
    quad({-w, -h, d}, {w, -h, d}, {w, h, d}, {-w, h, d}, {0, 0, 1});
    // The slope runs along (0, 2h, 2d), and (0, 2d, -2h) is perpendicular to it: facing up and
    // towards -Z. A unit wedge gives about (0, 0.707, -0.707).
    quad({-w, -h, -d}, {w, -h, -d}, {w, h, d}, {-w, h, d}, Vector3(0, 2 * d, -2 * h).normalized());
    for (float side : {-1.0f, 1.0f}) {
        const Vector3 n(side, 0, 0);
        b.Tri(b.Add({side * w, -h, -d}, n, {0, 0}), b.Add({side * w, -h, d}, n, {1, 0}),
              b.Add({side * w, h, d}, n, {1, 1}));
    }
    return b.Finish("Wedge");
}

// Neighbouring cells share vertices, so n by m cells take (n + 1) * (m + 1) of them. At the 512
// limit both ways that is 263169, more than 16-bit indices could address.
std::shared_ptr<Mesh> Mesh::Plane(float width, float depth, int subdivisionsX, int subdivisionsZ) {
    width = Positive(width, 10);
    depth = Positive(depth, 10);
    const int sx = ClampSegments(subdivisionsX, 1, "plane subdivisions");
    const int sz = ClampSegments(subdivisionsZ, 1, "plane subdivisions");
    Builder b;
    for (int z = 0; z <= sz; ++z)
        for (int x = 0; x <= sx; ++x) {
            const float u = static_cast<float>(x) / static_cast<float>(sx);
            const float v = static_cast<float>(z) / static_cast<float>(sz);
            b.Add({(u - 0.5f) * width, 0, (v - 0.5f) * depth}, {0, 1, 0}, {u, v});
        }
    const auto cols = static_cast<std::uint32_t>(sx + 1);
    for (std::uint32_t z = 0; z < static_cast<std::uint32_t>(sz); ++z)
        for (std::uint32_t x = 0; x < static_cast<std::uint32_t>(sx); ++x) {
            // Vertices are stored row by row along x. With 2 x 2 cells there are 3 per row, so the
            // cell at x = 0, z = 1 uses 3, 4, 7 and 6.
            const std::uint32_t a = z * cols + x;
            b.Quad(a, a + 1, a + cols + 1, a + cols);
        }
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> Mesh::Quad() {
    Builder b;
    const Vector3 n(0, 0, -1);
    b.Quad(b.Add({-0.5f, -0.5f, 0}, n, {0, 0}), b.Add({0.5f, -0.5f, 0}, n, {1, 0}),
           b.Add({0.5f, 0.5f, 0}, n, {1, 1}), b.Add({-0.5f, 0.5f, 0}, n, {0, 1}));
    return b.Finish("Quad");
}

}  // namespace engine
