// Rigidbody and collider components: their settings, and joining or leaving their scene's world.
#include <cmath>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/World.h"

namespace engine {

using physics_detail::BodyState;
using physics_detail::ColliderState;
using physics_detail::World;

namespace {

// Components are copied straight across in both directions: the engine and Bullet use the same
// axes and units here, with no flip or scale.
btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Smallest mass SetMass stores. It has to stay above zero because AddForce divides by the mass
// when there is no Bullet body.
constexpr float kMinMass = 1e-4f;

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// False (with a warning naming the object and the call) for NaN or infinite input.
bool CheckFinite(bool ok, const Component& c, const char* what) {
    // Hands ok back so that a setter can test and leave in one line. The component must already
    // sit on an object, since a failure reads that object's name.
    if (!ok) Log::Warning(std::string(what) + " on '" + c.gameObject()->name + "' got a non-finite value; ignored");
    return ok;
}

}  // namespace

// ---- Rigidbody --------------------------------------------------------------------------------

Rigidbody::Rigidbody() : state_(std::make_unique<BodyState>()) { moduleKind_ = physics_detail::kBodyKind; }

// Covers destruction while still joined to a world. After OnDisable the world pointer is empty and
// there is nothing left to remove.
Rigidbody::~Rigidbody() {
    if (state_->world) state_->world->RemoveBody(*this, false);
}

// The world pointer is stored first because the body is added through it. Settings and velocities
// given before this point wait in BodyState.
void Rigidbody::OnEnable() {
    state_->world = World::For(scene(), true);
    transform().Watch(this);  // its moves reach the world from now on
    state_->world->AddBody(*this);
}

// The early return makes a repeated call harmless. The pointer is released last because the
// removal still goes through it.
void Rigidbody::OnDisable() {
    if (!state_->world) return;
    state_->world->RemoveBody(*this, true);
    transform().Unwatch(this);
    state_->world.reset();
}

float Rigidbody::mass() const { return state_->mass; }
void Rigidbody::SetMass(float mass) {
    // Written as a negated >= so that NaN, which fails every comparison, is caught too; infinity
    // needs the second test. Unlike the other setters, this one replaces a bad value instead of
    // ignoring it: 0 becomes 0.0001.
    if (!(mass >= kMinMass) || !std::isfinite(mass)) {
        Log::Warning("Rigidbody.mass on '" + gameObject()->name + "' must be positive and finite; using " +
                     std::to_string(kMinMass));
        mass = kMinMass;
    }
    state_->mass = mass;
    // Here and in the setters below, a non-null body implies a non-null world, so the world is
    // used without its own check. With no body the value is simply kept.
    if (state_->body) state_->world->ReconfigureBody(*this);
}

float Rigidbody::drag() const { return state_->drag; }
// Negative drag becomes 0. Bullet is not touched here; the body is queued with the world, or the
// value just stays stored if there is none.
void Rigidbody::SetDrag(float drag) {
    if (!CheckFinite(std::isfinite(drag), *this, "Rigidbody.drag")) return;
    state_->drag = drag < 0 ? 0 : drag;
    state_->dampingStep = -1;
    if (state_->world) state_->world->QueueStepWork(*this);
}

float Rigidbody::angularDrag() const { return state_->angularDrag; }
void Rigidbody::SetAngularDrag(float drag) {
    if (!CheckFinite(std::isfinite(drag), *this, "Rigidbody.angularDrag")) return;
    state_->angularDrag = drag < 0 ? 0 : drag;
    state_->dampingStep = -1;
    if (state_->world) state_->world->QueueStepWork(*this);
}

bool Rigidbody::useGravity() const { return state_->useGravity; }
// Leaving early on an unchanged value spares the body a needless reconfiguration.
void Rigidbody::SetUseGravity(bool on) {
    if (state_->useGravity == on) return;
    state_->useGravity = on;
    if (state_->body) state_->world->ReconfigureBody(*this);
}

bool Rigidbody::isKinematic() const { return state_->isKinematic; }
void Rigidbody::SetIsKinematic(bool on) {
    if (state_->isKinematic == on) return;
    state_->isKinematic = on;
    if (!state_->body) return;
    state_->world->ReconfigureBody(*this);
    // Meshes under the body follow it as scenery either way; the rest keep their placement.
    state_->world->MarkTopologyDirty();
}

RigidbodyConstraints Rigidbody::constraints() const { return state_->constraints; }
void Rigidbody::SetConstraints(RigidbodyConstraints c) {
    if (state_->constraints == c) return;
    state_->constraints = c;
    if (state_->body) state_->world->ReconfigureBody(*this);
}

// Bullet's value is the current one while a body exists, and BodyState's is used otherwise.
// SetVelocity picks its destination the same way, so a read follows a write in both cases.
Vector3 Rigidbody::velocity() const {
    return state_->body ? FromBt(state_->body->getLinearVelocity()) : state_->velocity;
}
void Rigidbody::SetVelocity(const Vector3& v) {
    if (!CheckFinite(Finite(v), *this, "Rigidbody.velocity")) return;
    if (state_->isKinematic) return;  // a kinematic body's velocity is its motion
    if (btRigidBody* b = state_->body) {
        b->setLinearVelocity(ToBt(v));
        // Bullet does not move a sleeping body, so a non-zero velocity has to wake it. Setting
        // zero leaves a sleeper asleep.
        if (v.sqrMagnitude() > 0) b->activate(true);
    } else {
        state_->velocity = v;
    }
}

Vector3 Rigidbody::angularVelocity() const {
    return state_->body ? FromBt(state_->body->getAngularVelocity()) : state_->angularVelocity;
}
// The vector is a world-space axis scaled by radians per second, as Bullet expects.
void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (!CheckFinite(Finite(w), *this, "Rigidbody.angularVelocity")) return;
    if (state_->isKinematic) return;
    if (btRigidBody* b = state_->body) {
        b->setAngularVelocity(ToBt(w));
        if (w.sqrMagnitude() > 0) b->activate(true);
    } else {
        state_->angularVelocity = w;
    }
}

// Despite its name, getVelocityInLocalPoint wants an offset from the centre of mass in world axes,
// hence the plain subtraction without any rotation.
Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    if (btRigidBody* b = state_->body)
        return FromBt(b->getVelocityInLocalPoint(ToBt(worldPoint) - b->getCenterOfMassPosition()));
    // Linear velocity plus spin times lever arm: at rest with spin (0, 0, 2), a point one unit
    // along X moves at (0, 2, 0).
    return state_->velocity + Vector3::Cross(state_->angularVelocity, worldPoint - transform().position());
}

// A pending move target takes precedence over the simulated pose, so code that reads right after
// MovePosition sees the value it has set. rotation() does the same for MoveRotation.
Vector3 Rigidbody::position() const {
    if (state_->hasMovePosition) return state_->movePosition;
    return state_->body ? FromBt(state_->body->getWorldTransform().getOrigin()) : transform().position();
}
Quaternion Rigidbody::rotation() const {
    if (state_->hasMoveRotation) return state_->moveRotation;
    return state_->body ? FromBt(state_->body->getWorldTransform().getRotation()) : transform().rotation();
}

// Only records the target, so a later call before it is consumed replaces the earlier one.
void Rigidbody::MovePosition(const Vector3& p) {
    if (!CheckFinite(Finite(p), *this, "Rigidbody.MovePosition")) return;
    state_->movePosition = p;
    state_->hasMovePosition = true;
    if (state_->world) state_->world->QueueStepWork(*this);
}
void Rigidbody::MoveRotation(const Quaternion& q) {
    if (!CheckFinite(Finite(q), *this, "Rigidbody.MoveRotation")) return;
    state_->moveRotation = q.normalized();
    state_->hasMoveRotation = true;
    if (state_->world) state_->world->QueueStepWork(*this);
}

// Force and Acceleration add up in BodyState and queue the body for the step, so two calls with
// (10, 0, 0) make (20, 0, 0). Impulse and VelocityChange alter the velocity at once. Kinematic
// bodies ignore all four.
void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
    if (!CheckFinite(Finite(f), *this, "Rigidbody.AddForce")) return;
    BodyState& s = *state_;
    if (s.isKinematic) return;
    btRigidBody* b = s.body;
    switch (mode) {
        case ForceMode::Force:
            s.force += f;
            if (s.world) s.world->QueueStepWork(*this);
            break;
        case ForceMode::Acceleration:
            s.acceleration += f;
            if (s.world) s.world->QueueStepWork(*this);
            break;
        case ForceMode::Impulse:
            if (b) {
                b->applyCentralImpulse(ToBt(f));
                b->activate(true);
            } else {
                // Does by hand what Bullet would: an impulse of (10, 0, 0) on mass 2 adds 5 to the
                // X velocity.
                s.velocity += f / s.mass;
            }
            break;
        case ForceMode::VelocityChange:
            if (b) {
                // setLinearVelocity does not apply the linear factor, while applyCentralImpulse
                // does. The product is per component, so an axis whose factor is 0 gains nothing.
                b->setLinearVelocity(b->getLinearVelocity() + ToBt(f) * b->getLinearFactor());
                b->activate(true);
            } else {
                s.velocity += f;
            }
            break;
    }
}

void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) {
    if (!CheckFinite(Finite(t), *this, "Rigidbody.AddTorque")) return;
    BodyState& s = *state_;
    if (s.isKinematic) return;
    btRigidBody* b = s.body;
    switch (mode) {
        case ForceMode::Force:
            s.torque += t;
            if (s.world) s.world->QueueStepWork(*this);
            break;
        case ForceMode::Acceleration:
            s.angularAcceleration += t;
            if (s.world) s.world->QueueStepWork(*this);
            break;
        case ForceMode::Impulse:
            if (b) {
                b->applyTorqueImpulse(ToBt(t));
                b->activate(true);
            } else {
                // Turning an angular impulse into spin takes the inertia, not just the mass, so
                // without a body it is saved up instead of converted as AddForce does.
                s.angularImpulse += t;
                if (s.world) s.world->QueueStepWork(*this);
            }
            break;
        case ForceMode::VelocityChange:
            if (b) {
                // As in AddForce, the factor must be applied by hand to keep locked rotation axes
                // still.
                b->setAngularVelocity(b->getAngularVelocity() + ToBt(t) * b->getAngularFactor());
                b->activate(true);
            } else {
                s.angularVelocity += t;
            }
            break;
    }
}

void Rigidbody::AddForceAtPosition(const Vector3& f, const Vector3& p, ForceMode mode) {
    if (!CheckFinite(Finite(f) && Finite(p), *this, "Rigidbody.AddForceAtPosition")) return;
    AddForce(f, mode);
    // The lever arm starts at position(), which may be a pending move target. An offset of (1, 0,
    // 0) with force (0, 10, 0) gives torque (0, 0, 10).
    AddTorque(Vector3::Cross(p - position(), f), mode);
}

void Rigidbody::Sleep() {
    btRigidBody* b = state_->body;
    if (!b || state_->isKinematic) return;
    // Velocities are cleared first, otherwise the body would resume its old motion on waking.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

// The forced activation also restarts Bullet's timer for falling asleep.
void Rigidbody::WakeUp() {
    if (btRigidBody* b = state_->body) b->activate(true);
}

// Only a body fully asleep counts; one that Bullet merely wants to deactivate is still reported as
// awake.
bool Rigidbody::IsSleeping() const {
    const btRigidBody* b = state_->body;
    return b && !state_->isKinematic && b->getActivationState() == ISLAND_SLEEPING;
}

// ---- colliders --------------------------------------------------------------------------------

Collider::Collider(Kind kind) : state_(std::make_unique<ColliderState>()), kind_(kind) { moduleKind_ = physics_detail::kColliderKind; }

Collider::~Collider() {
    if (state_->world) state_->world->RemoveCollider(*this, false);
}

void Collider::OnEnable() {
    state_->world = World::For(scene(), true);
    transform().Watch(this);
    state_->world->AddCollider(*this);
}

// Same order as for Rigidbody: remove, stop watching, then let go of the world.
void Collider::OnDisable() {
    if (!state_->world) return;
    state_->world->RemoveCollider(*this, true);
    transform().Unwatch(this);
    state_->world.reset();
}

void Collider::SetIsTrigger(bool on) {
    if (isTrigger_ == on) return;
    isTrigger_ = on;
    MarkShapeDirty();
}

void Collider::SetCenter(const Vector3& c) {
    if (!CheckFinite(Finite(c), *this, "Collider.center")) return;
    center_ = c;
    MarkShapeDirty();
}

// Only sets flags, so several edits share one rebuild. meshChanged is never cleared here, so a
// later size or centre edit cannot hide an earlier mesh change.
void Collider::MarkShapeDirty(bool meshChanged) {
    state_->shapeDirty = true;
    if (meshChanged) state_->meshChanged = true;
    if (state_->world) state_->world->MarkTopologyDirty();
}

Rigidbody* Collider::attachedRigidbody() const {
    // The cached body is used only once the collider is placed and no topology change is
    // outstanding. Otherwise the parents are searched, as the cache may be stale.
    if (state_->placed && !(state_->world && state_->world->topologyDirty)) return state_->attached;
    return GetComponentInParent<Rigidbody>();
}

void BoxCollider::SetSize(const Vector3& s) {
    if (!CheckFinite(Finite(s), *this, "BoxCollider.size")) return;
    size_ = s;
    MarkShapeDirty();
}

void SphereCollider::SetRadius(float r) {
    if (!CheckFinite(std::isfinite(r), *this, "SphereCollider.radius")) return;
    // A negative radius loses its sign, so -0.5 is stored as 0.5.
    radius_ = std::fabs(r);
    MarkShapeDirty();
}

void CapsuleCollider::SetRadius(float r) {
    if (!CheckFinite(std::isfinite(r), *this, "CapsuleCollider.radius")) return;
    radius_ = std::fabs(r);
    MarkShapeDirty();
}

void CapsuleCollider::SetHeight(float h) {
    if (!CheckFinite(std::isfinite(h), *this, "CapsuleCollider.height")) return;
    height_ = std::fabs(h);
    MarkShapeDirty();
}

void CapsuleCollider::SetDirection(int axis) {
    if (axis < 0 || axis > 2) {
        Log::Warning("CapsuleCollider.direction on '" + gameObject()->name + "' must be 0, 1 or 2; got " +
                     std::to_string(axis) + ", keeping " + std::to_string(direction_));
        return;
    }
    direction_ = axis;
    MarkShapeDirty();
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<std::uint32_t> indices) {
    std::size_t dropped = 0;
    if (indices.size() % 3 != 0) {
        dropped += 1;
        // Cuts off a trailing partial triple, which counts as one drop: 8 indices leave 6. The
        // loop below can then read i + 2 without running past the end.
        indices.resize(indices.size() - indices.size() % 3);
    }
    std::vector<std::uint32_t> kept;
    kept.reserve(indices.size());
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        bool ok = true;
        // The && chain checks the index range before the vertex is read, so a bad index never
        // touches the array.
        for (std::size_t k = 0; k < 3; ++k)
            ok = ok && indices[i + k] < vertices.size() && Finite(vertices[indices[i + k]]);
        if (ok)
            kept.insert(kept.end(), {indices[i], indices[i + 1], indices[i + 2]});
        else
            ++dropped;
    }
    if (dropped > 0)
        Log::Error("MeshCollider on '" + gameObject()->name + "': dropped " + std::to_string(dropped) +
                   " bad triangle(s) (index out of range, non-finite vertex or a partial triple)");
    // The vertex list is stored whole, unused or non-finite entries included, because removing any
    // would shift the indices that were kept.
    vertices_ = std::move(vertices);
    indices_ = std::move(kept);
    MarkShapeDirty(true);
}

}  // namespace engine
