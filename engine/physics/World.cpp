// The per-scene world: placing colliders and bodies in the backend, following transforms moved
// by code, stepping, writing poses back and finding the pairs that begin touching.
#include "engine/physics/World.h"

#include "engine/physics/BulletMemory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine::physics_detail {
namespace {

// A contact point counts as touching up to this separation; the backend keeps points a little
// apart from the surface, so zero would flicker.
constexpr float kTouchDistance = 0.01f;
// A collider moved by code becomes a kinematic backend object; after this many still steps it
// goes back to static so parked scenery costs nothing.
constexpr int kStillStepsBeforeStatic = 50;
constexpr float kMinExtent = 1e-4f;
constexpr float kDefaultMargin = 0.04f;

btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform PoseOf(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

bool SameMatrix(const Matrix4x4& a, const Matrix4x4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }
bool SamePosition(const Vector3& p, const Matrix4x4& m) { return std::memcmp(&p.x, m.m + 12, 3 * sizeof(float)) == 0; }
bool Exactly(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Exactly(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// A body's backend pose, kept as bits (see BodyState::lastPose).
void KeepPose(BodyState& s, const btTransform& w) {
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) s.lastPose[r * 3 + k] = w.getBasis()[r][k];
    for (int k = 0; k < 3; ++k) s.lastPose[9 + k] = w.getOrigin()[k];
}
bool SamePoseBits(const BodyState& s, const btTransform& w) {
    float now[12];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) now[r * 3 + k] = w.getBasis()[r][k];
    for (int k = 0; k < 3; ++k) now[9 + k] = w.getOrigin()[k];
    return std::memcmp(now, s.lastPose, sizeof now) == 0;
}
// The kept pose as the backend reads it out: the same bits give the same position and rotation.
void KeptPose(const BodyState& s, Vector3& position, Quaternion& rotation) {
    const float* p = s.lastPose;
    const btMatrix3x3 basis(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    btQuaternion q;
    basis.getRotation(q);
    position = {p[9], p[10], p[11]};
    rotation = FromBt(q);
}

BackendObjectCounts gMade;
std::uint64_t gBodySerial = 0;

// A body taken back from the park starts as a fresh one would: at rest, awake, unforced.
void ResetParkedBody(btRigidBody& b, const btTransform& pose) {
    const btVector3 zero(0, 0, 0);
    b.setWorldTransform(pose);
    b.setInterpolationWorldTransform(pose);
    b.setInterpolationLinearVelocity(zero);
    b.setInterpolationAngularVelocity(zero);
    b.setLinearVelocity(zero);
    b.setAngularVelocity(zero);
    b.clearForces();
    b.setPushVelocity(zero);
    b.setTurnVelocity(zero);
    b.setDamping(0, 0);
    b.setDeactivationTime(0);
    b.setHitFraction(1);
    b.setIslandTag(-1);
    b.setCompanionId(-1);
    b.setWorldArrayIndex(-1);
}

// The last world that Find handed out, so a step needs no registry lookup.
Scene* gFoundScene = nullptr;
World* gFoundWorld = nullptr;

// The shape's world pose: the object's rotation at its scaled center.
void ColliderPose(const Collider& c, Vector3& position, Quaternion& rotation) {
    const Transform& t = c.transform();
    rotation = t.rotation();
    position = t.TransformPoint(c.center());
}

std::unordered_map<Scene*, std::weak_ptr<World>>& Registry() {
    static std::unordered_map<Scene*, std::weak_ptr<World>> registry;
    return registry;
}

const ObjectTag* TagOf(const btCollisionObject* o) { return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr; }

// Which pairs may touch: the layer matrix, then a simulated body on one side, or a trigger with a
// body on one side (a trigger on static scenery still sees kinematic movers).
bool PairAllowed(const ObjectTag& a, const ObjectTag& b) {
    if (a.inert || b.inert) return false;
    if (a.body && a.body == b.body) return false;
    // The matrix read in place for layers in range (every pair test comes here); the facade
    // warns about the rest.
    static const std::uint32_t* const ignored = IgnoredLayers();  // lives as long as the program
    if (static_cast<unsigned>(a.layer) < 32 && static_cast<unsigned>(b.layer) < 32) {
        if ((ignored[a.layer] >> b.layer) & 1u) return false;
    } else if (Physics::GetIgnoreLayerCollision(a.layer, b.layer)) {
        return false;
    }
    if (a.dynamic || b.dynamic) return true;
    return (a.trigger || b.trigger) && (a.body || b.body);
}

struct LayerFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const ObjectTag* a = TagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const ObjectTag* b = TagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        return a && b && PairAllowed(*a, *b);
    }
};

Vector3 VelocityAt(const ObjectTag& tag, const Vector3& point) {
    return tag.linear + Vector3::Cross(tag.angular, point - tag.origin);
}

bool PositionFrozen(RigidbodyConstraints c) { return HasConstraint(c, RigidbodyConstraints::FreezePosition); }

void SetFlags(btRigidBody* b, bool kinematic, bool noResponse) {
    int flags = b->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    flags |= kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : 0;
    if (!kinematic && b->getInvMass() == 0) flags |= btCollisionObject::CF_STATIC_OBJECT;
    flags |= noResponse ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    b->setCollisionFlags(flags);
    b->forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
}

template <class F>
void ForEachLiveComponent(GameObject* go, F&& f) {
    const auto& list = go->components();
    for (std::size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i].get();
        if (c && c->isActiveAndEnabled()) f(*c);
    }
}

// Fills a reused collision (its contact list keeps its capacity) with what `other` shows.
void FillCollision(Collision& col, Collider& other, const ContactPoint* first, std::size_t count, bool mirror,
                   const Vector3& relative) {
    col.collider = &other;
    col.gameObject = other.gameObject();
    col.rigidbody = other.attachedRigidbody();
    col.transform = col.rigidbody ? &col.rigidbody->transform() : &other.transform();
    col.contacts.assign(first, first + count);
    if (mirror)
        for (ContactPoint& p : col.contacts) {
            std::swap(p.thisCollider, p.otherCollider);
            p.normal = -p.normal;
        }
    col.relativeVelocity = relative;
}

}  // namespace

BackendObjectCounts BackendObjectsMade() { return gMade; }
void NoteConstraintMade() { ++gMade.constraints; }

ColliderState::~ColliderState() {
    delete object;
    delete shape;
    delete meshShape;
    delete meshArray;
}

BodyState::~BodyState() {
    delete body;
    delete parkedBody;
    delete compound;
    delete parkedCompound;
}

Collider* ObjectTag::Resolve(int childIndex) const {
    if (single) return single;
    if (!children || children->empty()) return nullptr;
    if (childIndex < 0 || static_cast<std::size_t>(childIndex) >= children->size()) return (*children)[0];
    return (*children)[static_cast<std::size_t>(childIndex)];
}

// By place in the world's lists: the order a walk over every object meets them. Insertion
// sort: these lists are short and mostly in order already.
template <class T>
void World::SortByIndex(std::vector<T*>& list) {
    for (std::size_t i = 1; i < list.size(); ++i) {
        T* moving = list[i];
        const int key = moving->state_->index;
        std::size_t j = i;
        for (; j > 0 && list[j - 1]->state_->index > key; --j) list[j] = list[j - 1];
        list[j] = moving;
    }
}

// ---- lifetime -----------------------------------------------------------------------------

World::World(Scene& s) : scene(&s) {
    RouteBulletMemory();
    config = new btDefaultCollisionConfiguration();
    dispatcher = new btCollisionDispatcher(config);
    broadphase = new btDbvtBroadphase();
    solver = new btSequentialImpulseConstraintSolver();
    dynamics = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config);
    filter = new LayerFilter();
    dynamics->getPairCache()->setOverlapFilterCallback(filter);
    // Static scenery never moves without first becoming a kinematic object, so only active
    // objects need their bounds refreshed each step.
    dynamics->setForceUpdateAllAabbs(false);
    dynamics->setInternalTickCallback(&World::PreTick, this, true);
    dynamics->setGravity(ToBt(Physics::gravity()));
    hookToken = s.hooks.physicsStep.Add([this](float step) {
        if (Physics::autoSimulation()) Step(step);
    });
}

World::~World() {
    if (gFoundWorld == this) gFoundScene = nullptr, gFoundWorld = nullptr;
    scene->hooks.physicsStep.Remove(hookToken);
    // Components hold the world while registered, so nothing is left here but the backend.
    delete dynamics;
    delete filter;
    delete solver;
    delete broadphase;
    delete dispatcher;
    delete config;
    auto& registry = Registry();
    auto it = registry.find(scene);
    if (it != registry.end() && it->second.expired()) registry.erase(it);
}

std::shared_ptr<World> World::For(Scene& s, bool create) {
    auto& registry = Registry();
    auto it = registry.find(&s);
    if (it != registry.end())
        if (auto w = it->second.lock()) return w;
    if (!create) return nullptr;
    auto w = std::make_shared<World>(s);
    registry[&s] = w;
    return w;
}

World* World::Find(Scene& s) {
    if (gFoundScene == &s && gFoundWorld) return gFoundWorld;
    auto& registry = Registry();
    auto it = registry.find(&s);
    if (it == registry.end() || it->second.expired()) return nullptr;
    // The world lives while its components hold it; the destructor clears this.
    gFoundScene = &s;
    gFoundWorld = it->second.lock().get();
    return gFoundWorld;
}

void World::ForEach(void (*fn)(World&)) {
    // Collect first: fn may not add worlds, but locking keeps each alive while it runs.
    std::vector<std::shared_ptr<World>> live;
    for (auto& [scenePtr, weak] : Registry())
        if (auto w = weak.lock()) live.push_back(std::move(w));
    for (auto& w : live) fn(*w);
}

void World::ApplyGravity() {
    const btVector3 g = ToBt(Physics::gravity());
    dynamics->setGravity(g);
    // The backend skips sleeping bodies; they would wake up under the old gravity.
    for (Rigidbody* rb : bodies) {
        const BodyState& s = *rb->state_;
        if (s.body && s.useGravity && !s.isKinematic) s.body->setGravity(g);
    }
}

// ---- registration ---------------------------------------------------------------------------

void World::AddCollider(Collider& c) {
    ColliderState& s = *c.state_;
    s.index = static_cast<int>(colliders.size());
    colliders.push_back(&c);
    // A kept shape serves again unless its object's scale changed meanwhile.
    if (!s.shape || !(c.transform().lossyScale() == s.builtScale)) s.shapeDirty = true;
    topologyDirty = true;
}

void World::RemoveCollider(Collider& c, bool keep) {
    ColliderState& s = *c.state_;
    Unplace(c);
    // A disabled collider keeps its shape for its return; the triangles go with a destroyed one.
    if (!keep) {
        s.meshChanged = true;
        FreeShape(s);
    }
    SetMover(c, false);
    s.hasMatrix = false;
    if (s.index >= 0 && static_cast<std::size_t>(s.index) < colliders.size() && colliders[static_cast<std::size_t>(s.index)] == &c) {
        Collider* last = colliders.back();
        colliders[static_cast<std::size_t>(s.index)] = last;
        last->state_->index = s.index;
        colliders.pop_back();
    }
    s.index = -1;
    topologyDirty = true;
}

void World::AddBody(Rigidbody& rb) {
    BodyState& s = *rb.state_;
    s.index = static_cast<int>(bodies.size());
    bodies.push_back(&rb);
    // The lists beside `bodies` grow only when it does, never in a later step.
    if (bodyStates.capacity() < bodies.capacity()) bodyStates.reserve(bodies.capacity());
    bodyStates.push_back(&s);
    if (simulated_.capacity() < bodies.capacity()) simulated_.reserve(bodies.capacity());
    simulatedStale_ = true;
    s.compoundDirty = true;
    s.hasStepPose = false;
    topologyDirty = true;
    QueueStepWork(rb);
}

void World::QueueStepWork(Rigidbody& rb) {
    BodyState& s = *rb.state_;
    if (s.stepQueued || s.world.get() != this || s.index < 0) return;
    s.stepQueued = true;
    stepWork_.push_back(&rb);
}

void World::RemoveBody(Rigidbody& rb, bool keep) {
    BodyState& s = *rb.state_;
    for (Joint* j : joints)
        if (j->state_->builtA == &rb || j->state_->builtB == &rb) DestroyConstraint(*j, keep);
    for (Collider* c : s.children) {
        ColliderState& cs = *c->state_;
        cs.placed = false;
        cs.ownBodyChild = false;
        cs.attached = nullptr;
    }
    s.children.clear();
    for (Collider* c : colliders)
        if (c->state_->attached == &rb) Unplace(*c);
    if (s.outside) {
        s.outside = false;
        std::erase(outside_, &rb);
    }
    if (s.body) {
        if (s.body->isInWorld()) dynamics->removeRigidBody(s.body);
        if (keep) {
            delete s.parkedBody;
            s.parkedBody = s.body;
        } else {
            delete s.body;
        }
        s.body = nullptr;
    }
    if (keep && s.compound) {
        delete s.parkedCompound;
        s.parkedCompound = s.compound;
    } else {
        delete s.compound;
    }
    s.compound = nullptr;
    if (!keep) {
        delete s.parkedBody;
        delete s.parkedCompound;
        s.parkedBody = nullptr;
        s.parkedCompound = nullptr;
    }
    // A body coming back (pooled scenery, a respawn) starts at rest.
    s.velocity = s.angularVelocity = Vector3::zero();
    s.force = s.acceleration = s.torque = s.angularAcceleration = s.angularImpulse = Vector3::zero();
    s.hasMatrix = false;
    s.lastMatrixPending = false;
    if (s.stepQueued) {
        std::erase(stepWork_, &rb);
        s.stepQueued = false;
    }
    if (s.index >= 0 && static_cast<std::size_t>(s.index) < bodies.size() && bodies[static_cast<std::size_t>(s.index)] == &rb) {
        bodies.erase(bodies.begin() + s.index);
        for (std::size_t i = static_cast<std::size_t>(s.index); i < bodies.size(); ++i)
            bodies[i]->state_->index = static_cast<int>(i);
        ListBodyStates();
    }
    s.index = -1;
    topologyDirty = true;
}

// ---- topology -------------------------------------------------------------------------------

Rigidbody* World::FindBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>();
        if (rb && rb->state_->world.get() == this && rb->state_->index >= 0) return rb;
    }
    return nullptr;
}

void World::ResolveTopology() {
    topologyDirty = false;
    for (Rigidbody* rb : bodies) {
        int depth = 0;
        for (const Transform* t = rb->transform().parent(); t; t = t->parent()) ++depth;
        rb->state_->depth = depth;
    }
    // Stable insertion sort: the list is short and mostly in order, and unlike std::stable_sort
    // it takes no buffer from the heap (a ragdoll switch changes the topology mid-race).
    for (std::size_t i = 1; i < bodies.size(); ++i) {
        Rigidbody* moving = bodies[i];
        std::size_t j = i;
        for (; j > 0 && bodies[j - 1]->state_->depth > moving->state_->depth; --j) bodies[j] = bodies[j - 1];
        bodies[j] = moving;
    }
    for (std::size_t i = 0; i < bodies.size(); ++i) bodies[i]->state_->index = static_cast<int>(i);
    ListBodyStates();

    for (Collider* c : colliders) {
        ColliderState& s = *c->state_;
        Rigidbody* want = FindBody(*c);
        const bool alone = !want || c->isTrigger() || c->kind_ == Collider::Kind::Mesh;
        if (s.placed && s.attached == want && s.standalone == alone && !s.shapeDirty) continue;
        Unplace(*c);
        Place(*c, want);
    }
    for (Rigidbody* rb : bodies)
        if (rb->state_->compoundDirty || !rb->state_->body) RebuildBody(*rb);
}

void World::ListBodyStates() {
    bodyStates.clear();  // keeps its capacity: as many as bodies
    for (Rigidbody* rb : bodies) bodyStates.push_back(rb->state_.get());
    simulatedStale_ = true;
}

void World::Unplace(Collider& c) {
    ColliderState& s = *c.state_;
    if (!s.placed) return;
    if (s.standalone) {
        FreeStandalone(s);
    } else if (s.attached) {
        BodyState& bs = *s.attached->state_;
        std::erase(bs.children, &c);
        bs.compoundDirty = true;
        // Out of the world until rebuilt, so nothing in the backend holds the child's shape.
        if (bs.body && bs.body->isInWorld()) dynamics->removeRigidBody(bs.body);
    }
    s.placed = false;
    s.ownBodyChild = false;
    s.standalone = false;
    s.attached = nullptr;
}

void World::Place(Collider& c, Rigidbody* body) {
    ColliderState& s = *c.state_;
    if (s.shapeDirty || !s.shape) {
        FreeShape(s);
        if (!BuildShape(c)) return;
    }
    s.attached = body;
    s.standalone = !body || c.isTrigger() || c.kind_ == Collider::Kind::Mesh;
    if (c.kind_ == Collider::Kind::Mesh && body && !body->isKinematic() && !s.warnedMeshOnBody) {
        s.warnedMeshOnBody = true;
        Log::Warning("MeshCollider on '" + c.gameObject()->name +
                     "' is under a dynamic Rigidbody: meshes are static, it follows the transform and adds no mass");
    }
    if (s.standalone) {
        MakeStandalone(c);
    } else {
        body->state_->children.push_back(&c);
        body->state_->compoundDirty = true;
    }
    s.placed = true;
    s.ownBodyChild = !s.standalone && body && body->gameObject() == c.gameObject();
}

void World::FreeShape(ColliderState& s) {
    delete s.shape;
    s.shape = nullptr;
    if (s.meshChanged) {
        delete s.meshShape;
        s.meshShape = nullptr;
        delete s.meshArray;
        s.meshArray = nullptr;
    }
}

bool World::BuildShape(Collider& c) {
    ColliderState& s = *c.state_;
    const Vector3 lossy = c.transform().lossyScale();
    const Vector3 scale = Abs(lossy);
    s.builtScale = lossy;
    bool degenerate = false;
    auto extent = [&degenerate](float v) {
        if (!(v >= kMinExtent)) {  // also catches NaN
            degenerate = true;
            return kMinExtent;
        }
        return v;
    };
    switch (c.kind_) {
        case Collider::Kind::Box: {
            const Vector3 size = Vector3::Scale(static_cast<BoxCollider&>(c).size(), scale);
            const btVector3 half(extent(std::fabs(size.x) * 0.5f), extent(std::fabs(size.y) * 0.5f),
                                 extent(std::fabs(size.z) * 0.5f));
            auto* box = new btBoxShape(half);
            ++gMade.shapes;
            // Small boxes need a small margin, or their corners round off.
            box->setMargin(std::min(kDefaultMargin, 0.5f * half[half.minAxis()]));
            s.shape = box;
            break;
        }
        case Collider::Kind::Sphere: {
            const float r = static_cast<SphereCollider&>(c).radius() * std::max({scale.x, scale.y, scale.z});
            s.shape = new btSphereShape(extent(r));
            ++gMade.shapes;
            break;
        }
        case Collider::Kind::Capsule: {
            const auto& cap = static_cast<CapsuleCollider&>(c);
            const int axis = cap.direction();
            const float across = axis == 0 ? std::max(scale.y, scale.z) : axis == 1 ? std::max(scale.x, scale.z)
                                                                                   : std::max(scale.x, scale.y);
            const float r = extent(cap.radius() * across);
            const float h = cap.height() * scale[axis];
            const float cylinder = std::max(0.0f, std::isfinite(h) ? h - 2.0f * r : 0.0f);
            ++gMade.shapes;
            if (axis == 0)
                s.shape = new btCapsuleShapeX(r, cylinder);
            else if (axis == 2)
                s.shape = new btCapsuleShapeZ(r, cylinder);
            else
                s.shape = new btCapsuleShape(r, cylinder);
            break;
        }
        case Collider::Kind::Mesh: {
            const auto& mesh = static_cast<MeshCollider&>(c);
            if (mesh.indices().size() < 3) {
                if (!s.warnedDegenerate) {
                    s.warnedDegenerate = true;
                    Log::Error("MeshCollider on '" + c.gameObject()->name + "' has no triangles; it collides with nothing");
                }
                s.shapeDirty = false;
                return false;
            }
            if (s.meshChanged || !s.meshShape) {
                delete s.meshShape;
                delete s.meshArray;
                s.meshVertices.clear();
                for (const Vector3& v : mesh.vertices()) s.meshVertices.insert(s.meshVertices.end(), {v.x, v.y, v.z});
                s.meshIndices.assign(mesh.indices().begin(), mesh.indices().end());
                s.meshArray = new btTriangleIndexVertexArray(
                    static_cast<int>(s.meshIndices.size() / 3), s.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
                    static_cast<int>(mesh.vertices().size()), s.meshVertices.data(), 3 * static_cast<int>(sizeof(float)));
                s.meshShape = new btBvhTriangleMeshShape(s.meshArray, true);
                ++gMade.shapes;
                s.meshChanged = false;
            }
            s.shape = new btScaledBvhTriangleMeshShape(s.meshShape, btVector3(extent(scale.x), extent(scale.y), extent(scale.z)));
            ++gMade.shapes;
            break;
        }
    }
    if (degenerate && !s.warnedDegenerate) {
        s.warnedDegenerate = true;
        Log::Warning("Collider on '" + c.gameObject()->name + "' has a zero or invalid size; using a tiny one");
    }
    s.shapeDirty = false;
    return true;
}

void World::MakeStandalone(Collider& c) {
    ColliderState& s = *c.state_;
    Vector3 p;
    Quaternion q;
    ColliderPose(c, p, q);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s.shape);
    info.m_startWorldTransform = PoseOf(p, q);
    s.object = new btRigidBody(info);
    ++gMade.bodies;
    s.tag = ObjectTag{};
    s.tag.single = &c;
    s.tag.body = s.attached;
    s.tag.layer = c.gameObject()->layer();
    s.tag.trigger = c.isTrigger();
    s.tag.origin = p;
    s.object->setUserPointer(&s.tag);
    SetFlags(s.object, s.mover, c.isTrigger());
    dynamics->addRigidBody(s.object);
    s.lastMatrix = c.transform().localToWorldMatrix();
    s.hasMatrix = true;
    s.stillSteps = 0;
}

void World::FreeStandalone(ColliderState& s) {
    if (!s.object) return;
    dynamics->removeRigidBody(s.object);
    delete s.object;
    s.object = nullptr;
}

btCompoundShape* World::TakeCompound(BodyState& s) {
    // The body's own compound (live or kept) is refilled, as long as it keeps no child tree: a
    // cleared compound with the same children added is what a new one would be.
    btCompoundShape* kept = s.compound ? s.compound : s.parkedCompound;
    if (kept == s.compound) {
        delete s.parkedCompound;
    }
    s.compound = s.parkedCompound = nullptr;
    const bool wantsTree = s.children.size() > 8;
    if (kept && !kept->getDynamicAabbTree() && !wantsTree) {
        while (kept->getNumChildShapes() > 0) kept->removeChildShapeByIndex(kept->getNumChildShapes() - 1);
        kept->recalculateLocalAabb();
        return kept;
    }
    delete kept;
    ++gMade.shapes;
    return new btCompoundShape(wantsTree, static_cast<int>(s.children.size()));
}

void World::RebuildBody(Rigidbody& rb) {
    BodyState& s = *rb.state_;
    s.compoundDirty = false;
    const Transform& t = rb.transform();
    const Vector3 pos = t.position();
    const Quaternion rot = t.rotation();
    const btTransform pose = PoseOf(pos, rot);
    const btTransform inverse = pose.inverse();

    const bool existed = s.body != nullptr;
    btVector3 linear = ToBt(s.velocity);
    btVector3 angular = ToBt(s.angularVelocity);
    if (existed) {
        linear = s.body->getLinearVelocity();
        angular = s.body->getAngularVelocity();
        if (s.body->isInWorld()) dynamics->removeRigidBody(s.body);
    }
    btCompoundShape* compound = TakeCompound(s);
    for (Collider* c : s.children) {
        Vector3 p;
        Quaternion q;
        ColliderPose(*c, p, q);
        const btTransform local = inverse * PoseOf(p, q);
        compound->addChildShape(local, c->state_->shape);
        c->state_->childPosition = FromBt(local.getOrigin());
        c->state_->childRotation = FromBt(local.getRotation());
    }
    if (existed) {
        s.body->setCollisionShape(compound);
    } else if (s.parkedBody) {
        s.body = s.parkedBody;
        s.parkedBody = nullptr;
        ResetParkedBody(*s.body, pose);
        s.body->setCollisionShape(compound);
    } else {
        btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound);
        info.m_startWorldTransform = pose;
        s.body = new btRigidBody(info);
        s.body->setUserPointer(&s.tag);
        s.serial = ++gBodySerial;
        ++gMade.bodies;
    }
    s.compound = compound;
    s.body->setWorldTransform(pose);
    if (!existed || !s.isKinematic) s.body->setInterpolationWorldTransform(pose);
    ReconfigureBody(rb);
    if (!s.isKinematic) {
        s.body->setLinearVelocity(linear);
        s.body->setAngularVelocity(angular);
    }
    s.lastMatrix = t.localToWorldMatrix();
    s.lastMatrixPending = false;
    s.hasMatrix = true;
    KeepPose(s, s.body->getWorldTransform());
}

void World::ReconfigureBody(Rigidbody& rb) {
    BodyState& s = *rb.state_;
    btRigidBody* b = s.body;
    if (!b) return;
    simulatedStale_ = true;
    if (b->isInWorld()) dynamics->removeRigidBody(b);
    const bool kinematic = s.isKinematic;
    const bool inert = s.children.empty();
    const btScalar mass = kinematic ? 0.0f : s.mass;
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        if (inert)
            inertia = btVector3(1, 1, 1) * (0.1f * mass);
        else
            s.compound->calculateLocalInertia(mass, inertia);
    }
    b->setMassProps(mass, inertia);
    b->updateInertiaTensor();
    SetFlags(b, kinematic, inert);
    const auto c = s.constraints;
    b->setLinearFactor(btVector3(HasConstraint(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                                 HasConstraint(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                                 HasConstraint(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f));
    b->setAngularFactor(btVector3(HasConstraint(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
                                  HasConstraint(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
                                  HasConstraint(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f));
    // The backend's defaults put slow bodies to sleep while they still visibly move.
    b->setSleepingThresholds(0.1f, 0.1f);
    b->setFlags(s.useGravity ? (b->getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (b->getFlags() | BT_DISABLE_WORLD_GRAVITY));
    s.dampingStep = -1.0f;
    QueueStepWork(rb);
    KeepPose(s, b->getWorldTransform());
    if (kinematic) {
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
    }
    s.tag.single = nullptr;
    s.tag.children = &s.children;
    s.tag.body = &rb;
    s.tag.layer = rb.gameObject()->layer();
    s.tag.trigger = false;
    s.tag.dynamic = !kinematic;
    s.tag.inert = inert;
    if (kinematic && inert && !HasJoint(rb))
        LeaveOut(rb);
    else
        PutInWorld(s);
    b->setGravity(s.useGravity && !kinematic ? dynamics->getGravity() : btVector3(0, 0, 0));
    s.hasStepPose = false;
}

void World::PutInWorld(BodyState& s) {
    if (s.outside) {
        s.outside = false;
        std::erase_if(outside_, [&s](const Rigidbody* rb) { return rb->state_.get() == &s; });
    }
    if (!s.body->isInWorld()) {
        dynamics->addRigidBody(s.body);
        // Only a dynamic body with gravity gets the world's from the backend.
        s.body->setGravity(s.useGravity && !s.isKinematic ? dynamics->getGravity() : btVector3(0, 0, 0));
    }
}

void World::LeaveOut(Rigidbody& rb) {
    BodyState& s = *rb.state_;
    if (s.body->isInWorld()) dynamics->removeRigidBody(s.body);
    if (!s.outside) {
        s.outside = true;
        outside_.push_back(&rb);
    }
}

int World::BackendWorldObjects() const { return dynamics->getNumCollisionObjects(); }

bool World::HasJoint(const Rigidbody& rb) const {
    for (const Joint* j : joints)
        if (j->gameObject() == rb.gameObject() || j->connectedBody() == &rb) return true;
    return false;
}

void World::ReaddAll() {
    readdAll = false;
    for (Rigidbody* rb : bodies)
        if (rb->state_->body) ReconfigureBody(*rb);
    for (Collider* c : colliders) {
        ColliderState& s = *c->state_;
        if (!s.object) continue;
        dynamics->removeRigidBody(s.object);
        s.tag.layer = c->gameObject()->layer();
        dynamics->addRigidBody(s.object);
    }
}

// ---- following transforms ---------------------------------------------------------------------

void World::PrepareQuery() {
    if (Physics::autoSyncTransforms())
        Sync(false, lastStep);
    else if (topologyDirty || readdAll)
        Sync(false, lastStep);
}

void World::Sync(bool stepping, float step) {
    if (readdAll) ReaddAll();
    if (topologyDirty) ResolveTopology();
    // Flags first, in list order, for the bodies with work queued (moves, forces, damping): a
    // MovePosition moves the transform, which the collection below then sees.
    if (stepping && step != dampedStep_) {
        for (Rigidbody* rb : bodies) QueueStepWork(*rb);
        dampedStep_ = step;
    }
    if (!stepWork_.empty()) {
        SortByIndex(stepWork_);
        for (std::size_t i = 0; i < stepWork_.size(); ++i) SyncBodyStep(*stepWork_[i], stepping, step);
        // Forces and damping wait for a step; the rest is done.
        if (stepping) {
            for (Rigidbody* rb : stepWork_) rb->state_->stepQueued = false;
            stepWork_.clear();
        }
    }
    CollectMoved();
    // A moved body's object may have changed layer (that touches its transform): it goes into
    // its new layer as the flags pass above would have put it.
    if (!relayered_.empty()) {
        SortByIndex(relayered_);
        for (Rigidbody* rb : relayered_) SyncBodyStep(*rb, stepping, step);
        relayered_.clear();
    }
    for (const MovedBody& moved : movedBodies_) SyncBodyPose(*moved.state, *moved.transform, stepping);
    for (Collider* c : movedColliders_) SyncCollider(*c, stepping);
    if (topologyDirty) ResolveTopology();
    if (stepping) SyncJoints(step);
}

void World::CollectMoved() {
    movedBodies_.clear();
    movedColliders_.clear();
    scene->DrainMovedTransforms([this](Transform& t) { CollectMovedTransform(t); });
    FinishMoved();
}

// Inlined into the drain: a call per component costs more than the check itself.
[[gnu::always_inline]] inline void World::CollectMovedComponent(Transform& t, Component& c) {
    if (c.moduleKind() == kBodyKind) {
        auto* rb = static_cast<Rigidbody*>(&c);
        const BodyState& s = *rb->state_;
        if (s.world.get() != this || s.index < 0) return;
        movedBodies_.push_back({s.index, rb, rb->state_.get(), &t});
        if (s.body && s.tag.layer != rb->gameObject()->layer()) relayered_.push_back(rb);
    } else if (c.moduleKind() == kColliderKind) {
        auto* col = static_cast<Collider*>(&c);
        ColliderState& s = *col->state_;
        if (s.world.get() != this || s.index < 0) return;
        if (s.ownBodyChild) {
            // Its body's pose places it; only a new scale changes its shape (a root's is its own).
            if (!((t.parent() ? t.lossyScale() : t.localScale()) == s.builtScale)) {
                s.shapeDirty = true;
                topologyDirty = true;
            }
            return;
        }
        movedColliders_.push_back(col);
    }
}

void World::CollectMovedTransform(Transform& t) {
    if (!t.watched()) return;  // its physics components left the world meanwhile
    // Cleaned, or for a root unmarked, so its next change comes back on the list; a root's
    // body sync may then read its pose without the matrix.
    if (t.parent())
        t.localToWorldMatrix();
    else
        t.MarkDrained();
    // The watchers the transform keeps are all the physics components of its object there are;
    // only a crowded object has its components walked.
    if (Component* const* watching = t.watchingComponents()) {
        const int count = t.watchingCount();
        for (int i = 0; i < count; ++i) CollectMovedComponent(t, *watching[i]);
        return;
    }
    for (const auto& owned : t.gameObject()->components()) CollectMovedComponent(t, *owned);
}

void World::FinishMoved() {
    // Movers that stood still count towards going static.
    movedColliders_.insert(movedColliders_.end(), movers_.begin(), movers_.end());
    // In list order, as a walk over every object would meet them. The lists are short and
    // mostly in order already.
    // By the index each entry carries: no trip through the body to its state per comparison.
    for (std::size_t i = 1; i < movedBodies_.size(); ++i) {
        if (movedBodies_[i - 1].index <= movedBodies_[i].index) continue;
        const MovedBody moving = movedBodies_[i];
        std::size_t j = i;
        for (; j > 0 && movedBodies_[j - 1].index > moving.index; --j) movedBodies_[j] = movedBodies_[j - 1];
        movedBodies_[j] = moving;
    }
    movedBodies_.erase(std::unique(movedBodies_.begin(), movedBodies_.end(),
                                   [](const MovedBody& a, const MovedBody& b) { return a.rb == b.rb; }),
                       movedBodies_.end());
    SortByIndex(movedColliders_);
    movedColliders_.erase(std::unique(movedColliders_.begin(), movedColliders_.end()), movedColliders_.end());
}

void World::SetMover(Collider& c, bool on) {
    ColliderState& s = *c.state_;
    if (s.mover == on) return;
    s.mover = on;
    if (on)
        movers_.push_back(&c);
    else
        std::erase(movers_, &c);
}

void World::SyncBodyStep(Rigidbody& rb, bool stepping, float step) {
    BodyState& s = *rb.state_;
    btRigidBody* b = s.body;
    if (!b) return;
    if (s.tag.layer != rb.gameObject()->layer()) ReconfigureBody(rb);
    if (s.hasMovePosition || s.hasMoveRotation) {
        Transform& t = rb.transform();
        const Vector3 p = s.hasMovePosition ? s.movePosition : t.position();
        const Quaternion q = s.hasMoveRotation ? s.moveRotation : t.rotation();
        s.hasMovePosition = s.hasMoveRotation = false;
        t.SetPositionAndRotation(p, q);
    }
    if (!stepping || s.isKinematic) return;
    if (s.dampingStep != step) {
        // Drag as v / (1 + drag x step) per step, in the backend's per-second damping.
        auto damping = [step](float drag) {
            if (!(drag > 0.0f)) return 0.0f;
            const float perStep = 1.0f / (1.0f + drag * step);
            return std::clamp(1.0f - std::pow(perStep, 1.0f / step), 0.0f, 1.0f);
        };
        b->setDamping(damping(s.drag), damping(s.angularDrag));
        s.dampingStep = step;
    }
    const bool pushed = s.force.sqrMagnitude() > 0 || s.acceleration.sqrMagnitude() > 0 || s.torque.sqrMagnitude() > 0 ||
                        s.angularAcceleration.sqrMagnitude() > 0 || s.angularImpulse.sqrMagnitude() > 0;
    if (!pushed) return;
    b->applyCentralForce(ToBt(s.force + s.acceleration * s.mass));
    b->applyTorque(ToBt(s.torque));
    if (s.angularImpulse.sqrMagnitude() > 0) b->applyTorqueImpulse(ToBt(s.angularImpulse));
    if (s.angularAcceleration.sqrMagnitude() > 0)
        b->setAngularVelocity(b->getAngularVelocity() + ToBt(s.angularAcceleration * step) * b->getAngularFactor());
    s.force = s.acceleration = s.torque = s.angularAcceleration = s.angularImpulse = Vector3::zero();
    b->activate(true);
}

void World::SyncBodyPose(BodyState& s, Transform& t, bool stepping) {
    btRigidBody* b = s.body;
    if (!b) return;
    Vector3 position;
    Quaternion rotation;
    if (s.hasMatrix && !t.parent() && !SamePosition(t.localPosition(), s.lastMatrix)) {
        // A root that moved: its matrix holds its position as is, so the matrix changed too and
        // is left for whoever reads it. A root's pose is its local one.
        position = t.localPosition();
        rotation = t.localRotation();
        std::memcpy(s.lastMatrix.m + 12, &position.x, 3 * sizeof(float));
        s.lastRotation = rotation;
        s.lastScale = t.localScale();
        s.lastMatrixPending = true;
    } else {
        const Matrix4x4& m = t.localToWorldMatrix();
        if (s.hasMatrix) {
            if (s.lastMatrixPending)
                s.lastMatrix = Transform::RootMatrix(s.lastMatrix.GetPosition(), s.lastRotation, s.lastScale);
            s.lastMatrixPending = false;
            if (SameMatrix(m, s.lastMatrix)) return;
        }
        s.lastMatrix = m;
        s.lastMatrixPending = false;
        s.hasMatrix = true;
        position = m.GetPosition();
        rotation = t.rotation();
    }
    const btTransform pose = PoseOf(position, rotation);
    if (s.isKinematic) {
        // The backend turns the move into velocity at the step.
        b->setWorldTransform(pose);
    } else {
        b->setCenterOfMassTransform(pose);
        b->activate(true);
    }
    if (!stepping && b->isInWorld()) dynamics->updateSingleAabb(b);
    // Only simulated bodies are read back; one turning dynamic keeps its pose then.
    if (!s.isKinematic) KeepPose(s, b->getWorldTransform());
}

void World::SyncCollider(Collider& c, bool stepping) {
    ColliderState& s = *c.state_;
    if (!s.placed) return;
    const Transform& t = c.transform();
    if (s.standalone && s.tag.layer != c.gameObject()->layer()) {
        dynamics->removeRigidBody(s.object);
        s.tag.layer = c.gameObject()->layer();
        dynamics->addRigidBody(s.object);
    }
    const Matrix4x4& m = t.localToWorldMatrix();
    if (s.hasMatrix && SameMatrix(m, s.lastMatrix)) {
        if (stepping && s.mover && ++s.stillSteps >= kStillStepsBeforeStatic) {
            SetMover(c, false);
            dynamics->removeRigidBody(s.object);
            s.object->setLinearVelocity(btVector3(0, 0, 0));
            s.object->setAngularVelocity(btVector3(0, 0, 0));
            SetFlags(s.object, false, c.isTrigger());
            dynamics->addRigidBody(s.object);
            s.tag.linear = s.tag.angular = Vector3::zero();
        }
        return;
    }
    s.lastMatrix = m;
    s.hasMatrix = true;
    s.stillSteps = 0;
    if (!(t.lossyScale() == s.builtScale)) {
        s.shapeDirty = true;
        topologyDirty = true;
        return;
    }
    Vector3 p;
    Quaternion q;
    ColliderPose(c, p, q);
    if (s.standalone) {
        if (!s.mover) {
            SetMover(c, true);
            dynamics->removeRigidBody(s.object);
            SetFlags(s.object, true, c.isTrigger());
            dynamics->addRigidBody(s.object);
        }
        s.object->setWorldTransform(PoseOf(p, q));
        if (!stepping) dynamics->updateSingleAabb(s.object);
        return;
    }
    // A compound child on the body's own object moves with it; one on a child object may move
    // relative to the body (an animated limb) and then its place in the compound changes.
    Rigidbody* rb = s.attached;
    if (!rb || c.gameObject() == rb->gameObject()) return;
    BodyState& bs = *rb->state_;
    const Transform& bt = rb->transform();
    const btTransform local = PoseOf(bt.position(), bt.rotation()).inverse() * PoseOf(p, q);
    const Vector3 lp = FromBt(local.getOrigin());
    const Quaternion lq = FromBt(local.getRotation());
    if ((lp - s.childPosition).sqrMagnitude() < 1e-10f && std::fabs(Quaternion::Dot(lq, s.childRotation)) > 1.0f - 1e-7f)
        return;
    const auto it = std::find(bs.children.begin(), bs.children.end(), &c);
    if (it == bs.children.end() || !bs.compound) return;
    s.childPosition = lp;
    s.childRotation = lq;
    bs.compound->updateChildTransform(static_cast<int>(it - bs.children.begin()), local);
    if (!stepping && bs.body) dynamics->updateSingleAabb(bs.body);
}

// ---- stepping ---------------------------------------------------------------------------------

void World::PreTick(btDynamicsWorld* w, float step) { static_cast<World*>(w->getWorldUserInfo())->SnapshotVelocities(step); }

void World::SnapshotVelocities(float step) {
    for (BodyState* state : bodyStates) {
        BodyState& s = *state;
        if (!s.body) continue;
        s.tag.linear = FromBt(s.body->getLinearVelocity());
        s.tag.angular = FromBt(s.body->getAngularVelocity());
        s.tag.origin = FromBt(s.body->getWorldTransform().getOrigin());
        // A body frozen in place is moved by code through the hierarchy; that motion is its
        // velocity as far as whatever it runs into is concerned.
        if (!s.isKinematic && PositionFrozen(s.constraints)) {
            if (s.hasStepPose && step > 0) s.tag.linear += (s.tag.origin - s.stepPosition) / step;
            s.stepPosition = s.tag.origin;
            s.hasStepPose = true;
        }
    }
    for (Collider* c : movers_) {
        ColliderState& s = *c->state_;
        if (!s.object || !s.mover) continue;
        s.tag.linear = FromBt(s.object->getLinearVelocity());
        s.tag.angular = FromBt(s.object->getAngularVelocity());
        s.tag.origin = FromBt(s.object->getWorldTransform().getOrigin());
    }
}

void World::Step(float step) {
    if (!(step > 0.0f) || !std::isfinite(step)) return;
    lastStep = step;
    Sync(true, step);
    // What the backend does for a kinematic body at the start of its step.
    for (Rigidbody* rb : outside_) {
        if (btFuzzyZero(step)) break;
        btRigidBody* b = rb->state_->body;
        if (b && b->getActivationState() != ISLAND_SLEEPING) b->saveKinematicState(step);
    }
    dynamics->stepSimulation(step, 0, step);
    WriteBack();
    GatherContacts();
}

void World::WriteBack() {
    if (simulatedStale_) {
        // Kinematic flips and new backend bodies all pass through ReconfigureBody, which marks
        // this stale; the capacity was reserved when the bodies were added.
        simulatedStale_ = false;
        simulated_.clear();
        for (std::size_t i = 0; i < bodyStates.size(); ++i)
            if (bodyStates[i]->body && !bodyStates[i]->isKinematic) simulated_.push_back(i);
    }
    // In list order, parents before children, as they always were.
    for (const std::size_t i : simulated_) {
        BodyState& s = *bodyStates[i];
        if (!s.body || s.isKinematic) continue;
        const btTransform& w = s.body->getWorldTransform();
        // Unmoved bodies (asleep, frozen) are left alone so their local pose never drifts.
        if (SamePoseBits(s, w)) continue;
        const Vector3 p = FromBt(w.getOrigin());
        const Quaternion q = FromBt(w.getRotation());
        Vector3 lastP;
        Quaternion lastQ;
        KeptPose(s, lastP, lastQ);
        KeepPose(s, w);
        if (Exactly(p, lastP) && Exactly(q, lastQ)) continue;
        Transform& t = bodies[i]->transform();
        t.SetPositionAndRotation(p, q);
        s.lastMatrix = t.localToWorldMatrix();
        s.lastMatrixPending = false;
    }
}

void World::Deliver(EventStore& store) {
    for (const PendingEvent& ev : store.events) {
        Collider* lo = ev.lo.get();
        Collider* hi = ev.hi.get();
        if (!lo || !hi) continue;
        if (ev.trigger) {
            if (lo->isActiveAndEnabled() && hi->isActiveAndEnabled())
                ForEachLiveComponent(lo->gameObject(), [hi](Component& c) { c.OnTriggerEnter(*hi); });
            lo = ev.lo.get();
            hi = ev.hi.get();
            if (lo && hi && lo->isActiveAndEnabled() && hi->isActiveAndEnabled())
                ForEachLiveComponent(hi->gameObject(), [lo](Component& c) { c.OnTriggerEnter(*lo); });
            continue;
        }
        const ContactPoint* first = store.contacts.data() + ev.firstContact;
        if (lo->isActiveAndEnabled() && hi->isActiveAndEnabled()) {
            FillCollision(store.collision, *hi, first, ev.contactCount, false, ev.relativeForLo);
            ForEachLiveComponent(lo->gameObject(), [&store](Component& c) { c.OnCollisionEnter(store.collision); });
        }
        lo = ev.lo.get();
        hi = ev.hi.get();
        if (lo && hi && lo->isActiveAndEnabled() && hi->isActiveAndEnabled()) {
            FillCollision(store.collision, *lo, first, ev.contactCount, true, -ev.relativeForLo);
            ForEachLiveComponent(hi->gameObject(), [&store](Component& c) { c.OnCollisionEnter(store.collision); });
        }
    }
}

void World::GatherContacts() {
    touches.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const ObjectTag* t0 = TagOf(m->getBody0());
        const ObjectTag* t1 = TagOf(m->getBody1());
        if (!t0 || !t1) continue;
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance) continue;
            Collider* c0 = t0->Resolve(pt.m_index0);
            Collider* c1 = t1->Resolve(pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            Touch touch;
            touch.contact = &pt;
            const std::int64_t id0 = c0->GetInstanceID();
            const std::int64_t id1 = c1->GetInstanceID();
            if (id0 < id1) {
                touch.key = {id0, id1};
                touch.lo = c0;
                touch.hi = c1;
                touch.loTag = t0;
                touch.hiTag = t1;
            } else {
                touch.key = {id1, id0};
                touch.lo = c1;
                touch.hi = c0;
                touch.loTag = t1;
                touch.hiTag = t0;
                touch.loIsB = true;
            }
            touches.push_back(touch);
        }
    }
    std::sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) { return a.key < b.key; });
    current.clear();
    // The world's own store, unless a handler stepped the world from inside a delivery.
    std::optional<EventStore> nested;  // made only then: a step without one builds none
    EventStore& store = delivering_ ? nested.emplace() : events_;
    store.events.clear();
    store.contacts.clear();
    std::size_t prev = 0;
    for (std::size_t i = 0; i < touches.size();) {
        std::size_t end = i + 1;
        while (end < touches.size() && touches[end].key == touches[i].key) ++end;
        const PairKey key = touches[i].key;
        current.push_back(key);
        while (prev < previous.size() && previous[prev] < key) ++prev;
        const bool wasTouching = prev < previous.size() && previous[prev] == key;
        if (!wasTouching) {
            PendingEvent& ev = store.events.emplace_back();
            ev.lo = touches[i].lo;
            ev.hi = touches[i].hi;
            ev.trigger = touches[i].lo->isTrigger() || touches[i].hi->isTrigger();
            ev.firstContact = store.contacts.size();
            ev.contactCount = 0;
            if (!ev.trigger) {
                for (std::size_t k = i; k < end; ++k) {
                    const btManifoldPoint& pt = *touches[k].contact;
                    const Vector3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
                    const Vector3 normalOnB = FromBt(pt.m_normalWorldOnB);  // from B towards A
                    // Points from hi towards lo.
                    const Vector3 normalOnHi = touches[k].loIsB ? -normalOnB : normalOnB;
                    store.contacts.push_back({point, normalOnHi, pt.getDistance(), touches[k].lo, touches[k].hi});
                }
                ev.contactCount = end - i;
                const Vector3& p = store.contacts[ev.firstContact].point;
                ev.relativeForLo = VelocityAt(*touches[i].hiTag, p) - VelocityAt(*touches[i].loTag, p);
            }
        }
        i = end;
    }
    previous.swap(current);
    if (store.events.empty()) return;
    const std::shared_ptr<World> keep = shared_from_this();  // a handler may release the last component
    ++delivering_;
    Deliver(store);
    --delivering_;
    // Let go of the handles now rather than keep the colliders' life tokens until the next event.
    for (PendingEvent& ev : store.events) ev.lo = ev.hi = {};
}

}  // namespace engine::physics_detail
