#pragma once
// A simulated body. Colliders on its object and on children (down to the next body) form its shape.
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"

namespace engine {

namespace physics_detail {
struct BodyState;
struct World;
}  // namespace physics_detail

enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = (1 << 1) | (1 << 2) | (1 << 3),
    FreezeRotation = (1 << 4) | (1 << 5) | (1 << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasConstraint(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const;
    void SetMass(float mass);  // clamped to a small positive minimum
    float drag() const;
    void SetDrag(float drag);
    float angularDrag() const;
    void SetAngularDrag(float drag);
    bool useGravity() const;
    void SetUseGravity(bool on);
    // Kinematic bodies follow their transform each step and report that motion as velocity;
    // they touch no static or kinematic collider.
    bool isKinematic() const;
    void SetIsKinematic(bool on);
    RigidbodyConstraints constraints() const;
    void SetConstraints(RigidbodyConstraints c);

    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    // Radians per second, as the game's physics code expects (angles elsewhere are degrees).
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& w);
    // Velocity of the body at a world point, spin included.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    Vector3 position() const;
    Quaternion rotation() const;
    // Kinematic: moves there on the next step with the matching velocity. Dynamic: teleports.
    void MovePosition(const Vector3& position);
    void MoveRotation(const Quaternion& rotation);

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);

    void Sleep();
    void WakeUp();
    bool IsSleeping() const;

    void OnEnable() final;
    void OnDisable() final;

private:
    friend struct physics_detail::World;
    std::unique_ptr<physics_detail::BodyState> state_;
};

}  // namespace engine
