// Joints: hinge, fixed and character (cone and twist) constraints between a body and its
// connected body or the world.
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

using physics_detail::JointState;
using physics_detail::World;

namespace {

// Joint components hold settings and raise flags, and the world turns those flags into Bullet
// constraints. Setters store checked values and mark either a rebuild or a settings refresh; the
// change reaches the backend when World::SyncJoints next walks the joint list. There a stale
// constraint is dropped, BuildJoint makes a new one once the bodies are ready, and hinge limits
// and motor are pushed. OnEnable and OnDisable add and remove the joint, and disabling parks its
// constraint for reuse. JointState carries what both sides share: live and parked constraints,
// stored frames, list index and flags.
btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform PoseOf(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A rotation whose `main` column is `axis` and whose next column lies as close to `hint` as it can.
btQuaternion FrameFor(const btVector3& axis, const btVector3& hint, int main) {
    btVector3 a = axis.length2() > 1e-12f ? axis.normalized() : btVector3(1, 0, 0);
    // Removes the part of the hint that runs along the axis, leaving a perpendicular vector.
    btVector3 b = hint - a * a.dot(hint);
    // A hint parallel to the axis leaves nothing to normalize, as with a hinge axis of (0, 1, 0)
    // and the same hint; btPlaneSpace1 then supplies some perpendicular instead.
    if (b.length2() < 1e-8f) {
        btVector3 q;
        btPlaneSpace1(a, b, q);
    }
    b.normalize();
    // The cross product keeps the three columns right-handed, which the conversion to a quaternion
    // needs. Both layouts are cyclic orders of a, b, c, so neither mirrors the frame.
    const btVector3 c = a.cross(b);
    btMatrix3x3 m;
    if (main == 0) {  // columns: axis, hint, axis x hint
        m.setValue(a.x(), b.x(), c.x(), a.y(), b.y(), c.y(), a.z(), b.z(), c.z());
    } else {  // main == 2: columns hint, axis x hint, axis
        m.setValue(b.x(), c.x(), a.x(), b.y(), c.y(), a.y(), b.z(), c.z(), a.z());
    }
    btQuaternion q;
    m.getRotation(q);
    return q;
}

float Rad(float degrees) { return degrees * Mathf::Deg2Rad; }

}  // namespace

// ---- components -------------------------------------------------------------------------------

Joint::Joint(Kind kind) : state_(std::make_unique<JointState>()), kind_(kind) {}

Joint::~Joint() {
    // The world pointer is set only between OnEnable and OnDisable. A joint that dies while
    // enabled must leave the world's list, which holds raw pointers; keep is false because nothing
    // will reuse the constraint.
    if (state_->world) state_->world->RemoveJoint(*this, false);
}

void Joint::OnEnable() {
    state_->world = World::For(scene(), true);
    // The constraint itself is not made here; AddJoint only lists the joint, and a later
    // SyncJoints builds it.
    state_->world->AddJoint(*this);
}

void Joint::OnDisable() {
    if (!state_->world) return;
    // The constraint is parked rather than deleted, and the world pointer is dropped only
    // afterwards because the removal runs through it.
    state_->world->RemoveJoint(*this, true);
    state_->world.reset();
}

void Joint::SetConnectedBody(Rigidbody* body) {
    connected_ = body;
    // Another partner means another rest pose, so the frames are taken again at the next build.
    MarkDirty(true);
}

void Joint::SetAnchor(const Vector3& a) {
    if (!Finite(a)) {
        Log::Warning("Joint.anchor on '" + gameObject()->name + "' got a non-finite value; ignored");
        return;
    }
    anchor_ = a;
    MarkDirty(true);
}

void Joint::SetAxis(const Vector3& a) {
    if (!Finite(a) || a.sqrMagnitude() < 1e-12f) {
        Log::Warning("Joint.axis on '" + gameObject()->name + "' must be a finite non-zero vector; ignored");
        return;
    }
    axis_ = a.normalized();
    MarkDirty(true);
}

void Joint::SetEnableCollision(bool on) {
    // Setting the same value again must not cost a rebuild.
    if (enableCollision_ == on) return;
    enableCollision_ = on;
    // Bullet takes this choice when the constraint is added to the world, so it has to be removed
    // and added again; the frames stay, and with them the rest pose.
    MarkDirty(false);
}

bool Joint::isBuilt() const { return state_->constraint != nullptr; }

// Clearing parkedValid keeps a disabled joint from coming back with a constraint made from old
// values. Clearing hasFrames makes the next build read the bodies' current poses; without it the
// joint keeps the rest pose it had.
void Joint::MarkDirty(bool framesChanged) {
    state_->dirty = true;
    state_->parkedValid = false;
    if (framesChanged) state_->hasFrames = false;
}

void Joint::MarkSettingsDirty() { state_->settingsDirty = true; }

void HingeJoint::SetUseLimits(bool on) {
    useLimits_ = on;
    MarkSettingsDirty();
}
void HingeJoint::SetLimits(const JointLimits& l) {
    if (!std::isfinite(l.min) || !std::isfinite(l.max)) {
        Log::Warning("HingeJoint.limits on '" + gameObject()->name + "' must be finite; ignored");
        return;
    }
    // A reversed pair is swapped: min 30 and max -10 are stored as -10 to 30. This matters because
    // the backend reads low above high as no limit.
    limits_ = l.min <= l.max ? l : JointLimits{l.max, l.min};
    MarkSettingsDirty();
}
void HingeJoint::SetUseMotor(bool on) {
    useMotor_ = on;
    MarkSettingsDirty();
}
void HingeJoint::SetMotor(const JointMotor& m) {
    if (!std::isfinite(m.targetVelocity) || !std::isfinite(m.force)) {
        Log::Warning("HingeJoint.motor on '" + gameObject()->name + "' must be finite; ignored");
        return;
    }
    // The sign of the force is dropped; the direction of turn comes from targetVelocity alone.
    motor_ = {m.targetVelocity, std::fabs(m.force)};
    MarkSettingsDirty();
}
float HingeJoint::angle() const {
    // The cast holds because BuildJoint makes a btHingeConstraint for this kind, and a null
    // constraint stays null through it.
    auto* hinge = static_cast<btHingeConstraint*>(state()->constraint);
    return hinge ? hinge->getHingeAngle() * Mathf::Rad2Deg : 0.0f;
}

void CharacterJoint::SetSwingAxis(const Vector3& a) {
    if (!Finite(a) || a.sqrMagnitude() < 1e-12f) {
        Log::Warning("CharacterJoint.swingAxis on '" + gameObject()->name + "' must be a finite non-zero vector; ignored");
        return;
    }
    swingAxis_ = a.normalized();
    MarkDirty(true);
}
void CharacterJoint::SetTwistLimits(float low, float high) {
    if (!std::isfinite(low) || !std::isfinite(high)) {
        Log::Warning("CharacterJoint twist limits on '" + gameObject()->name + "' must be finite; ignored");
        return;
    }
    // Ordering comes before clamping: low 200 and high -30 become -30 and 200, then -30 and 180.
    if (low > high) std::swap(low, high);
    lowTwist_ = Mathf::Clamp(low, -180.0f, 180.0f);
    highTwist_ = Mathf::Clamp(high, -180.0f, 180.0f);
    // Cone and twist limits are given to the constraint when it is built, so a change needs a
    // rebuild, not just a settings refresh.
    MarkDirty(false);
}
void CharacterJoint::SetSwingLimits(float swing1, float swing2) {
    if (!std::isfinite(swing1) || !std::isfinite(swing2)) {
        Log::Warning("CharacterJoint swing limits on '" + gameObject()->name + "' must be finite; ignored");
        return;
    }
    swing1_ = Mathf::Clamp(std::fabs(swing1), 0.0f, 180.0f);
    swing2_ = Mathf::Clamp(std::fabs(swing2), 0.0f, 180.0f);
    MarkDirty(false);
}

// ---- the world's side -----------------------------------------------------------------------

namespace physics_detail {

void World::AddJoint(Joint& j) {
    JointState& s = *j.state_;
    // The joint remembers its slot so that RemoveJoint needs no search.
    s.index = static_cast<int>(joints.size());
    joints.push_back(&j);
    s.dirty = true;
}

// Removal swaps the last joint into the freed slot, so list order is not kept. With joints A, B,
// C, removing A gives C, B, and C's index becomes 0. The check that the slot really holds this
// joint makes a second call leave the list alone.
void World::RemoveJoint(Joint& j, bool keep) {
    JointState& s = *j.state_;
    DestroyConstraint(j, keep);
    if (s.index >= 0 && static_cast<std::size_t>(s.index) < joints.size() && joints[static_cast<std::size_t>(s.index)] == &j) {
        Joint* last = joints.back();
        joints[static_cast<std::size_t>(s.index)] = last;
        last->state_->index = s.index;
        joints.pop_back();
    }
    s.index = -1;
}

// Takes the constraint out of the world and either parks it or deletes it. With keep set and no
// live constraint, an earlier parked one stays where it is; without keep, that one is deleted too.
void World::DestroyConstraint(Joint& j, bool keep) {
    JointState& s = *j.state_;
    if (s.constraint) {
        // The world holds a raw pointer to the constraint, so it must be taken out before any
        // delete.
        dynamics->removeConstraint(s.constraint);
        delete s.parked;
        s.parked = nullptr;
        if (keep) {
            // Out of the world, it serves again between the same two backend bodies.
            s.parked = s.constraint;
            s.parkedValid = true;
        } else {
            delete s.constraint;
        }
        s.constraint = nullptr;
    } else if (!keep) {
        delete s.parked;
        s.parked = nullptr;
    }
    s.builtA = s.builtB = nullptr;
    s.dirty = true;
}

// Per joint the order is: detect changed bodies, drop the old constraint, build, then apply
// settings. A joint that could not be built stays in the list and is tried again on the next call.
void World::SyncJoints(float step) {
    for (std::size_t i = 0; i < joints.size(); ++i) {
        Joint& j = *joints[i];
        JointState& s = *j.state_;
        if (s.constraint && (s.builtB != j.connectedBody() || s.builtA != j.GetComponent<Rigidbody>())) {
            // Stored frames describe the old pair of bodies and would pull the new pair toward a
            // pose it never had.
            s.hasFrames = false;
            s.dirty = true;
        }
        if (s.constraint && s.dirty) DestroyConstraint(j);
        if (!s.constraint) BuildJoint(j);
        if (s.constraint) ApplyJointSettings(j, step);
    }
}

// Makes the joint's constraint, or returns without one while a needed body is not ready in this
// world. A parked constraint is tried first, then the stored frames, and only without those are
// frames read from the current poses.
void World::BuildJoint(Joint& j) {
    JointState& s = *j.state_;
    Rigidbody* a = j.GetComponent<Rigidbody>();
    if (!a) {
        if (!s.warnedNoBody) {
            s.warnedNoBody = true;
            Log::Error("Joint on '" + j.gameObject()->name + "' needs a Rigidbody on its object; it does nothing");
        }
        return;
    }
    if (!a->state_->body || a->state_->world.get() != this) return;  // not in this world yet
    Rigidbody* b = j.connectedBody();
    if (b == a) {
        if (!s.warnedNoBody) {
            s.warnedNoBody = true;
            Log::Warning("Joint on '" + j.gameObject()->name + "' is connected to its own body; tying it to the world");
        }
        b = nullptr;
    }
    if (b && (!b->state_->body || b->state_->world.get() != this)) return;  // waits for the other body
    // A body left out of the backend world for touching nothing comes in to be held.
    PutInWorld(*a->state_);
    if (b) PutInWorld(*b->state_);
    btRigidBody& ra = *a->state_->body;
    // Bullet's shared fixed body stands for the world; its partner frame is therefore in world
    // coordinates.
    btRigidBody& rb = b ? *b->state_->body : btTypedConstraint::getFixedBody();
    const std::uint64_t serialB = b ? b->state_->serial : 0;
    // A kept or new constraint goes into the world the same way.
    auto install = [&](btTypedConstraint* c) {
        dynamics->addConstraint(c, !j.enableCollision());
        // Sleeping bodies would not respond to the new constraint until something else woke them.
        ra.activate(true);
        if (b) rb.activate(true);
        s.constraint = c;
        s.builtA = a;
        s.builtB = b;
        s.serialA = a->state_->serial;
        s.serialB = serialB;
        s.dirty = false;
        // A fresh or reused hinge may not have the current limits and motor; SyncJoints applies
        // them right after the build.
        s.settingsDirty = true;
    };
    if (s.parked) {
        // The constraint refers to particular backend bodies, so reuse needs matching serials for
        // both as well as unchanged frames. Serial 0 stands for the world.
        if (s.parkedValid && s.hasFrames && s.serialA == a->state_->serial && s.serialB == serialB) {
            // The kept constraint holds the same frames between the same bodies: what a new one would.
            btTypedConstraint* c = s.parked;
            s.parked = nullptr;
            install(c);
            return;
        }
        delete s.parked;
        s.parked = nullptr;
    }

    if (!s.hasFrames) {
        const btTransform poseA = ra.getWorldTransform();
        const btTransform poseB = b ? rb.getWorldTransform() : btTransform::getIdentity();
        // The backend pose has no scale, so the anchor is scaled here: (0, 1, 0) on an object
        // scaled by 2 gives a pivot at (0, 2, 0).
        const Vector3 pivot = Vector3::Scale(j.anchor(), a->transform().lossyScale());
        btQuaternion rot = btQuaternion::getIdentity();
        if (j.kind_ == Joint::Kind::Hinge) {
            rot = FrameFor(ToBt(j.axis()), btVector3(0, 1, 0), 2);  // the hinge turns about the frame's z
        } else if (j.kind_ == Joint::Kind::Character) {
            rot = FrameFor(ToBt(j.axis()), ToBt(static_cast<CharacterJoint&>(j).swingAxis()), 0);  // twist about x
        }
        const btTransform frameA(rot, ToBt(pivot));
        // Expresses the same world frame in B's space, so both frames coincide at build time and
        // the joint starts with no error. With A unrotated at (0, 5, 0), pivot (0, 1, 0) and no B,
        // the origin of frame B is (0, 6, 0).
        const btTransform frameB = poseB.inverse() * poseA * frameA;
        s.frameAPos = FromBt(frameA.getOrigin());
        s.frameARot = FromBt(frameA.getRotation());
        s.frameBPos = FromBt(frameB.getOrigin());
        s.frameBRot = FromBt(frameB.getRotation());
        s.hasFrames = true;
    }
    // A working copy: the character case turns it, while the stored frame stays as taken, so
    // repeated rebuilds do not add up the turn.
    btTransform frameA = PoseOf(s.frameAPos, s.frameARot);
    const btTransform frameB = PoseOf(s.frameBPos, s.frameBRot);
    btTypedConstraint* c = nullptr;
    switch (j.kind_) {
        case Joint::Kind::Hinge: c = new btHingeConstraint(ra, rb, frameA, frameB); break;
        case Joint::Kind::Fixed: {
            auto* fixed = new btFixedConstraint(ra, rb, frameA, frameB);
            // Stiff: a fixed joint that sags under a load reads as a rubber one.
            for (int axis = 0; axis < 6; ++axis) {
                fixed->setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, axis);
                fixed->setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, axis);
            }
            c = fixed;
            break;
        }
        case Joint::Kind::Character: {
            const auto& cj = static_cast<const CharacterJoint&>(j);
            // The twist range need not be centred: turn A's frame to its middle.
            const float mid = 0.5f * (cj.lowTwistLimit() + cj.highTwistLimit());
            const float span = 0.5f * (cj.highTwistLimit() - cj.lowTwistLimit());
            frameA.setBasis(frameA.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), Rad(mid))));
            auto* cone = new btConeTwistConstraint(ra, rb, frameA, frameB);
            // The backend's first span turns about the frame's z (our swing 2), the second about y.
            cone->setLimit(Rad(cj.swing2Limit()), Rad(cj.swing1Limit()), Rad(span));
            c = cone;
            break;
        }
    }
    NoteConstraintMade();
    // Joints are few; more iterations keep chains and limits from stretching.
    c->setOverrideNumSolverIterations(20);
    install(c);
}

// DestroyConstraint nulls a pointer once it has parked or deleted the constraint, so neither is
// freed twice here.
JointState::~JointState() {
    delete constraint;
    delete parked;
}

void World::ApplyJointSettings(Joint& j, float step) {
    JointState& s = *j.state_;
    // Fixed joints have no such settings, and character limits go through a rebuild, so only the
    // flag needs clearing.
    if (j.kind_ != Joint::Kind::Hinge) {
        s.settingsDirty = false;
        return;
    }
    auto& hj = static_cast<HingeJoint&>(j);
    auto* hinge = static_cast<btHingeConstraint*>(s.constraint);
    if (s.settingsDirty) {
        if (hj.useLimits())
            hinge->setLimit(Rad(hj.limits().min), Rad(hj.limits().max));
        else
            hinge->setLimit(1.0f, -1.0f);  // low above high: free
        // Only switching off happens here; a running motor is set below on each call, because its
        // impulse depends on the step.
        if (!hj.useMotor()) hinge->enableMotor(false);
        s.settingsDirty = false;
        s.builtA->state_->body->activate(true);
    }
    if (hj.useMotor()) {
        // The motor's budget is an impulse per step.
        hinge->enableAngularMotor(true, Rad(hj.motor().targetVelocity), hj.motor().force * step);
        // A body that has gone to sleep would ignore its motor, so it is kept awake while the
        // motor is on.
        s.builtA->state_->body->activate(true);
    }
}

}  // namespace physics_detail
}  // namespace engine
