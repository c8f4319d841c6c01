#pragma once
// Collision shapes. A collider with no Rigidbody on itself or a parent is static scenery: it
// follows its transform when code moves it, and that motion counts as its velocity in contacts.
// Sizes follow the object's lossy scale.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {

class Rigidbody;

namespace physics_detail {
struct ColliderState;
struct World;
}  // namespace physics_detail

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool on);
    // Offset of the shape in the object's local space.
    Vector3 center() const { return center_; }
    void SetCenter(const Vector3& c);
    // The body this collider belongs to, or null for static scenery.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() final;
    void OnDisable() final;

protected:
    enum class Kind { Box, Sphere, Capsule, Mesh };
    explicit Collider(Kind kind);
    // A shape parameter changed: rebuilt on the next step or query.
    void MarkShapeDirty(bool meshChanged = false);

private:
    friend struct physics_detail::World;
    std::unique_ptr<physics_detail::ColliderState> state_;
    Kind kind_;
    bool isTrigger_ = false;
    Vector3 center_;
};

class BoxCollider final : public Collider {
public:
    BoxCollider() : Collider(Kind::Box) {}
    Vector3 size() const { return size_; }
    void SetSize(const Vector3& s);

private:
    Vector3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
public:
    SphereCollider() : Collider(Kind::Sphere) {}
    float radius() const { return radius_; }
    void SetRadius(float r);

private:
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    CapsuleCollider() : Collider(Kind::Capsule) {}
    float radius() const { return radius_; }
    void SetRadius(float r);
    // End to end, caps included; below 2 x radius the capsule is a sphere.
    float height() const { return height_; }
    void SetHeight(float h);
    // 0 = X, 1 = Y, 2 = Z.
    int direction() const { return direction_; }
    void SetDirection(int axis);

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A static triangle mesh in the object's local space. On a dynamic body it adds no mass and
// follows the transform like scenery.
class MeshCollider final : public Collider {
public:
    MeshCollider() : Collider(Kind::Mesh) {}
    // Triangles by index triples; bad triangles are dropped with an error line.
    void SetMesh(std::vector<Vector3> vertices, std::vector<std::uint32_t> indices);
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }

private:
    friend struct physics_detail::World;
    std::vector<Vector3> vertices_;
    std::vector<std::uint32_t> indices_;
};

}  // namespace engine
