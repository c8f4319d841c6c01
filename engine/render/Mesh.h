#pragma once
// Triangle meshes: procedural shapes and meshes built from any vertex and index arrays.
// Triangles wind clockwise seen from their front, as the left-handed world wants.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/render/GpuResource.h"

namespace engine {

struct Vertex {
    Vector3 position;
    Vector3 normal{0, 1, 0};
    Vector2 uv;
    Color32 color{255, 255, 255, 255};
};

struct Bounds {
    Vector3 min;
    Vector3 max;
    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 size() const { return max - min; }
};

class Mesh {
  public:
    Mesh() = default;
    explicit Mesh(std::string name) : name(std::move(name)) {}

    // Bad indices (out of range, not a multiple of three) drop the broken triangles with an
    // error line rather than reaching the GPU.
    static std::shared_ptr<Mesh> Create(std::vector<Vertex> vertices,
                                        std::vector<std::uint32_t> indices,
                                        std::string name = "Mesh");

    // Unit shapes centred on the origin, in the sizes the game's levels were laid out with.
    static std::shared_ptr<Mesh> Box(const Vector3& size = Vector3::one());
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f,
                                          int segments = 24);
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2.0f,
                                         int segments = 24, int capRings = 8);
    // A ramp: flat bottom, rising along +Z to a vertical back face.
    static std::shared_ptr<Mesh> Wedge(const Vector3& size = Vector3::one());
    // In the XZ plane facing +Y; subdivisions give the water its facets.
    static std::shared_ptr<Mesh> Plane(float width = 10.0f, float depth = 10.0f,
                                       int subdivisionsX = 1, int subdivisionsZ = 1);
    // In the XY plane facing -Z (towards a camera looking down +Z), 1 x 1.
    static std::shared_ptr<Mesh> Quad();

    void SetData(std::vector<Vertex> vertices, std::vector<std::uint32_t> indices);
    // Keeps the index count; for meshes rewritten every frame (particles).
    std::vector<Vertex>& EditVertices();
    std::vector<std::uint32_t>& EditIndices();
    void MarkChanged();

    // Smooth normals from the triangles, area weighted.
    void RecalculateNormals();

    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }
    const Bounds& bounds() const { return bounds_; }
    std::uint64_t version() const { return version_; }
    GpuSlot& gpu() const { return gpu_; }

    std::string name;

  private:
    void Validate();
    void RecalculateBounds();

    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    Bounds bounds_;
    std::uint64_t version_ = 1;
    mutable GpuSlot gpu_;
};

}  // namespace engine
