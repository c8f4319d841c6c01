#pragma once
// Joints tie the Rigidbody on their own object to a connected body, or to the world when there
// is none. The frames are taken from the poses when the joint is first built.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Rigidbody;

namespace physics_detail {
struct JointState;
struct World;
}  // namespace physics_detail

class Joint : public Component {
public:
    ~Joint() override;

    // Null ties the body to the world.
    Rigidbody* connectedBody() const { return connected_.get(); }
    void SetConnectedBody(Rigidbody* body);
    // In the object's local space.
    Vector3 anchor() const { return anchor_; }
    void SetAnchor(const Vector3& a);
    // Hinge axis, twist axis of a character joint; in the object's local space.
    Vector3 axis() const { return axis_; }
    void SetAxis(const Vector3& a);
    // Whether the two connected bodies still collide with each other (off by default).
    bool enableCollision() const { return enableCollision_; }
    void SetEnableCollision(bool on);
    // True while the joint acts in the world.
    bool isBuilt() const;

    void OnEnable() final;
    void OnDisable() final;

protected:
    enum class Kind { Hinge, Fixed, Character };
    explicit Joint(Kind kind);
    // A frame or body changed: rebuilt on the next step.
    void MarkDirty(bool framesChanged);
    // A limit or motor changed: applied on the next step without moving the frames.
    void MarkSettingsDirty();
    physics_detail::JointState* state() const { return state_.get(); }

private:
    friend struct physics_detail::World;
    std::unique_ptr<physics_detail::JointState> state_;
    Kind kind_;
    Ref<Rigidbody> connected_;
    Vector3 anchor_;
    Vector3 axis_{1, 0, 0};
    bool enableCollision_ = false;
};

struct JointLimits {
    float min = 0.0f;  // degrees
    float max = 0.0f;
};

struct JointMotor {
    float targetVelocity = 0.0f;  // degrees per second
    float force = 0.0f;           // the most torque it may use
};

class HingeJoint final : public Joint {
public:
    HingeJoint() : Joint(Kind::Hinge) {}
    bool useLimits() const { return useLimits_; }
    void SetUseLimits(bool on);
    JointLimits limits() const { return limits_; }
    void SetLimits(const JointLimits& l);
    bool useMotor() const { return useMotor_; }
    void SetUseMotor(bool on);
    JointMotor motor() const { return motor_; }
    void SetMotor(const JointMotor& m);
    // Degrees about the axis from the pose at build time; 0 while not built.
    float angle() const;

private:
    friend struct physics_detail::World;
    bool useLimits_ = false;
    JointLimits limits_;
    bool useMotor_ = false;
    JointMotor motor_;
};

class FixedJoint final : public Joint {
public:
    FixedJoint() : Joint(Kind::Fixed) {}
};

// A ball joint with a twist range about the axis and a swing cone (swing 1 about swingAxis,
// swing 2 about the axis perpendicular to both). Degrees.
class CharacterJoint final : public Joint {
public:
    CharacterJoint() : Joint(Kind::Character) {}
    Vector3 swingAxis() const { return swingAxis_; }
    void SetSwingAxis(const Vector3& a);
    float lowTwistLimit() const { return lowTwist_; }
    float highTwistLimit() const { return highTwist_; }
    void SetTwistLimits(float low, float high);
    float swing1Limit() const { return swing1_; }
    float swing2Limit() const { return swing2_; }
    void SetSwingLimits(float swing1, float swing2);

private:
    friend struct physics_detail::World;
    Vector3 swingAxis_{0, 1, 0};
    float lowTwist_ = -20.0f;
    float highTwist_ = 70.0f;
    float swing1_ = 40.0f;
    float swing2_ = 40.0f;
};

}  // namespace engine
