// The facade: settings shared by every world, the layer matrix, stepping by hand and queries.
#include "engine/physics/Physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/core/Scene.h"
#include "engine/physics/World.h"

namespace engine {

using physics_detail::ObjectTag;
using physics_detail::World;

namespace {

// Queries reach this far at most; beyond it float precision along the ray degrades.
constexpr float kMaxQueryDistance = 1e4f;

// Global physics settings live in one Settings object, and the static Physics calls either change
// it and tell the worlds, or query the current scene's world. A query checks its input first, then
// gets a prepared world from QueryWorld, runs a Bullet test with a callback, and turns the
// callback's hits into engine results. Filter is shared by the three callbacks and decides on
// layers and triggers, first per broadphase proxy and then per collider. Bad query input gives an
// empty answer and a warning shown once per kind.
btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Each value indexes Settings::warned, and kWarnCount gives that array its size, so it has to stay
// last.
enum Warn { kBadQuery, kZeroDirection, kBadDistance, kBadShape, kSimulateAuto, kBadLayer, kWarnCount };

// The member initializers are the defaults that Physics::Reset returns to. The warned flags live
// here too, so a reset lets each warning appear again.
struct Settings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool autoSimulation = true;
    bool autoSyncTransforms = true;
    bool queriesHitTriggers = false;
    std::array<std::uint32_t, 32> ignore{};  // bit b of row a: layers a and b never touch
    std::array<bool, kWarnCount> warned{};
};

// A function-local static is built on first use, so static initializers in other source files can
// call in without depending on initialization order.
Settings& S() {
    static Settings settings;
    return settings;
}

const bool kResetRegistered = StaticResets::Register([] { Physics::Reset(); });

// Bad query input would repeat every frame; one line says it, the query answers "nothing".
void WarnOnce(Warn kind, const std::string& message) {
    // Calls that share a kind share the one message: after a non-finite Raycast has been reported,
    // a non-finite SphereCast stays quiet.
    if (S().warned[kind]) return;
    S().warned[kind] = true;
    Log::Warning(message + " (further such warnings are not shown)");
}

bool ValidLayer(int layer) { return layer >= 0 && layer < 32; }

// Gives null when there is no current scene or it has no world, which callers answer as no hit.
// Preparation comes before the world is handed out, and the shared pointer keeps the world alive
// while the query runs.
std::shared_ptr<World> QueryWorld() {
    Scene* scene = Scene::Current();
    if (!scene) return nullptr;
    std::shared_ptr<World> w = World::For(*scene, false);
    if (w) w->PrepareQuery();
    return w;
}

bool HitTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && S().queriesHitTriggers);
}

// Checks a cast's origin, direction and reach; gives the unit direction and the clamped reach.
bool ValidCast(const char* what, const Vector3& origin, const Vector3& direction, float maxDistance, Vector3& unit,
               float& reach) {
    if (!Finite(origin) || !Finite(direction)) {
        WarnOnce(kBadQuery, std::string("Physics.") + what + ": non-finite origin or direction; no hit");
        return false;
    }
    // The zero check is made on the normalized vector, so it also catches a direction that
    // normalized() turns into zero.
    unit = direction.normalized();
    if (unit.sqrMagnitude() == 0.0f) {
        WarnOnce(kZeroDirection, std::string("Physics.") + what + ": zero direction; no hit");
        return false;
    }
    // NaN needs its own test because it compares false with everything. Infinity passes and is cut
    // to the maximum reach below.
    if (std::isnan(maxDistance) || maxDistance < 0.0f) {
        WarnOnce(kBadDistance, std::string("Physics.") + what + ": maxDistance must be 0 or more; no hit");
        return false;
    }
    reach = std::min(maxDistance, kMaxQueryDistance);
    // A distance of exactly 0 is valid input but can hit nothing, so it fails without a warning.
    return reach > 0.0f;
}

// Selects what a query may report. The proxy test cheaply skips whole objects before any shape
// test; Resolve then finds the collider that was really hit and judges it by itself.
struct Filter {
    int mask = Physics::DefaultRaycastLayers;
    bool triggers = false;

    bool Accept(const Collider& c) const {
        if (c.isTrigger() && !triggers) return false;
        // The mask has one bit per layer: layer 3 tests bit 8, so a mask of 8 accepts that layer
        // alone.
        return (mask & (1 << c.gameObject()->layer())) != 0;
    }
    bool AcceptProxy(const btBroadphaseProxy* proxy) const {
        const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* tag = obj ? static_cast<const ObjectTag*>(obj->getUserPointer()) : nullptr;
        // Objects with no tag have no collider to report, and inert ones are left out of queries.
        if (!tag || tag->inert) return false;
        // A compound's children may sit on other layers: judged per hit instead.
        return !tag->single || Accept(*tag->single);
    }
    Collider* Resolve(const btCollisionObject* obj, const btCollisionWorld::LocalShapeInfo* info) const {
        const auto* tag = obj ? static_cast<const ObjectTag*>(obj->getUserPointer()) : nullptr;
        if (!tag) return nullptr;
        // The index in the shape info tells the tag which of its colliders was hit; -1 stands for
        // no index.
        Collider* c = tag->Resolve(info ? info->m_triangleIndex : -1);
        return c && Accept(*c) ? c : nullptr;
    }
};

// A hit in the form the callbacks gather it: fraction runs from 0 at the start of the cast to 1 at
// its full reach, and ToHit later turns it into a distance.
struct Hit {
    float fraction = 1.0f;
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
};

// Serves both ray queries. With all set it collects each accepted hit; otherwise hits holds at
// most one entry, the nearest.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    Filter filter;
    bool all = false;
    btVector3 from, to;
    std::vector<Hit> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.AcceptProxy(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider* c = filter.Resolve(r.m_collisionObject, r.m_localShapeInfo);
        // Returning the fraction unchanged discards the hit without shortening the ray, so a
        // filtered collider does not hide what lies behind it.
        if (!c) return m_closestHitFraction;
        // Bullet may report the normal in the object's space; the object's rotation brings it to
        // world space.
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        Hit hit{r.m_hitFraction, c, FromBt(from.lerp(to, r.m_hitFraction)), FromBt(n).normalized()};
        if (all) {
            hits.push_back(hit);
            m_collisionObject = r.m_collisionObject;
            // The closest fraction is deliberately not lowered, or Bullet would skip the hits
            // farther along the ray.
            return m_closestHitFraction;
        }
        if (hits.empty()) hits.push_back(hit);
        if (r.m_hitFraction <= hits[0].fraction) hits[0] = hit;
        // Shortens the ray to this hit, so Bullet can pass over anything beyond it.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        return m_closestHitFraction;
    }
};

struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    Filter filter;
    Hit best;
    bool hit = false;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.AcceptProxy(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        Collider* c = filter.Resolve(r.m_hitCollisionObject, r.m_localShapeInfo);
        // Rejected colliders and hits farther than the best so far leave the sweep's reach as it
        // was.
        if (!c || r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        const btVector3 n = normalInWorldSpace
                                ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        best = {r.m_hitFraction, c, FromBt(r.m_hitPointLocal), FromBt(n).normalized()};
        hit = true;
        m_closestHitFraction = r.m_hitFraction;
        return m_closestHitFraction;
    }
};

// Gathers the distinct colliders touching a probe shape. Bullet can report several contact points
// for one pair, so a collider already found is not added again.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    Filter filter;
    const btCollisionObject* probe = nullptr;
    std::vector<Collider*> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.AcceptProxy(proxy); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports pairs that are close but still apart; a positive distance above this
        // small tolerance is not an overlap.
        if (cp.getDistance() > 1e-4f) return 0;
        // The probe may come as either of the two objects, and the child index must be taken from
        // the other side.
        const bool probeFirst = w0->getCollisionObject() == probe;
        const btCollisionObject* other = probeFirst ? w1->getCollisionObject() : w0->getCollisionObject();
        const auto* tag = static_cast<const ObjectTag*>(other->getUserPointer());
        if (!tag) return 0;
        Collider* c = tag->Resolve(probeFirst ? index1 : index0);
        if (c && filter.Accept(*c) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
        return 0;
    }
};

RaycastHit ToHit(const Hit& h, float reach) {
    RaycastHit out;
    out.point = h.point;
    out.normal = h.normal;
    // The cast's segment is exactly reach long, so a fraction of 0.25 with a reach of 40 is a
    // distance of 10.
    out.distance = h.fraction * reach;
    out.collider = h.collider;
    out.rigidbody = h.collider->attachedRigidbody();
    // The body's transform wins over the collider's, so a hit on a child collider reports the
    // object that moves.
    out.transform = out.rigidbody ? &out.rigidbody->transform() : &h.collider->transform();
    return out;
}

// Shared by SphereCast and BoxCast, which check their own shape before calling. The hit argument
// is written only when something was found.
bool Sweep(const char* what, btConvexShape& shape, const Vector3& origin, const Quaternion& orientation,
           const Vector3& direction, RaycastHit& hit, float maxDistance, int mask, QueryTriggerInteraction q) {
    Vector3 unit;
    float reach = 0;
    if (!ValidCast(what, origin, direction, maxDistance, unit, reach)) return false;
    std::shared_ptr<World> w = QueryWorld();
    if (!w) return false;
    SweepCallback cb;
    cb.filter = {mask, HitTriggers(q)};
    const btQuaternion rot = ToBt(orientation.normalized());
    const btTransform from(rot, ToBt(origin));
    // Start and end use the same rotation, so the shape slides along the direction without
    // turning.
    const btTransform to(rot, ToBt(origin + unit * reach));
    w->dynamics->convexSweepTest(&shape, from, to, cb);
    if (!cb.hit) return false;
    hit = ToHit(cb.best, reach);
    if (hit.normal.sqrMagnitude() == 0.0f) hit.normal = -unit;  // started inside: no surface to report
    return true;
}

}  // namespace

// ---- settings ---------------------------------------------------------------------------------

Vector3 Physics::gravity() { return S().gravity; }

void Physics::SetGravity(const Vector3& g) {
    if (!Finite(g)) {
        Log::Warning("Physics.gravity must be finite; ignored");
        return;
    }
    S().gravity = g;
    // Worlds that already exist hold the old gravity until they are told.
    World::ForEach([](World& w) { w.ApplyGravity(); });
}

bool Physics::autoSimulation() { return S().autoSimulation; }
void Physics::SetAutoSimulation(bool on) { S().autoSimulation = on; }
bool Physics::autoSyncTransforms() { return S().autoSyncTransforms; }
void Physics::SetAutoSyncTransforms(bool on) { S().autoSyncTransforms = on; }
bool Physics::queriesHitTriggers() { return S().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool on) { S().queriesHitTriggers = on; }

// The matrix is kept symmetric by writing both rows: ignoring layers 8 and 9 sets bit 9 in row 8
// and bit 8 in row 9. Equal arguments stop a layer from touching itself.
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        Log::Warning("Physics.IgnoreLayerCollision: layers must be 0 to 31; got " + std::to_string(a) + " and " +
                     std::to_string(b));
        return;
    }
    auto& m = S().ignore;
    const auto bitA = std::uint32_t{1} << a;
    const auto bitB = std::uint32_t{1} << b;
    if (ignore) {
        m[static_cast<std::size_t>(a)] |= bitB;
        m[static_cast<std::size_t>(b)] |= bitA;
    } else {
        m[static_cast<std::size_t>(a)] &= ~bitB;
        m[static_cast<std::size_t>(b)] &= ~bitA;
    }
    // Existing pairs were admitted under the old matrix.
    World::ForEach([](World& w) { w.MarkReaddAll(); });
}

namespace physics_detail {
// Points into the static Settings object. Reset assigns to that object in place, so the pointer
// stays valid and shows the new values.
const std::uint32_t* IgnoredLayers() { return S().ignore.data(); }
}  // namespace physics_detail

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) {
        WarnOnce(kBadLayer, "Physics.GetIgnoreLayerCollision: layers must be 0 to 31; got " + std::to_string(a) +
                                " and " + std::to_string(b));
        return false;
    }
    // Reading one row is enough because the two are written together.
    return (S().ignore[static_cast<std::size_t>(a)] >> b) & 1u;
}

void Physics::Reset() {
    // Has to be worked out before the settings are overwritten, since the old value is gone
    // afterwards.
    const bool gravityChanged = !(S().gravity == Settings{}.gravity);
    S() = Settings{};
    if (gravityChanged) World::ForEach([](World& w) { w.ApplyGravity(); });
    // The matrix may have changed with the reset, so pairs are judged anew, as after
    // IgnoreLayerCollision.
    World::ForEach([](World& w) { w.MarkReaddAll(); });
}

// ---- stepping ---------------------------------------------------------------------------------

void Physics::Simulate(float step) {
    // Stepping by hand is accepted only with automatic simulation off, so the two do not both
    // advance the world.
    if (S().autoSimulation) {
        WarnOnce(kSimulateAuto, "Physics.Simulate is ignored while autoSimulation is on");
        return;
    }
    // Written as a negation so that NaN is refused along with zero and negative steps.
    if (!(step > 0.0f) || !std::isfinite(step)) {
        Log::Warning("Physics.Simulate needs a positive finite step; got " + std::to_string(step));
        return;
    }
    Scene* scene = Scene::Current();
    if (!scene) {
        Log::Warning("Physics.Simulate: no current scene");
        return;
    }
    // Find is used without creating anything: a scene with no physics world has nothing to step,
    // and the call ends quietly.
    if (World* w = World::Find(*scene)) w->Step(step);
}

void Physics::SyncTransforms() {
    Scene* scene = Scene::Current();
    if (!scene) return;
    // Syncs without stepping, so the length of the last step is passed where Sync wants one.
    if (std::shared_ptr<World> w = World::For(*scene, false)) w->Sync(false, w->lastStep);
}

// ---- queries ----------------------------------------------------------------------------------

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction q) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, q);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction q) {
    Vector3 unit;
    float reach = 0;
    // The input check comes first, so a bad call costs no world preparation.
    if (!ValidCast("Raycast", origin, direction, maxDistance, unit, reach)) return false;
    std::shared_ptr<World> w = QueryWorld();
    if (!w) return false;
    RayCallback cb;
    cb.filter = {layerMask, HitTriggers(q)};
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + unit * reach);
    w->dynamics->rayTest(cb.from, cb.to, cb);
    if (cb.hits.empty()) return false;
    // In this mode the callback keeps the nearest hit in slot 0.
    hit = ToHit(cb.hits[0], reach);
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction q) {
    std::vector<RaycastHit> out;
    Vector3 unit;
    float reach = 0;
    if (!ValidCast("RaycastAll", origin, direction, maxDistance, unit, reach)) return out;
    std::shared_ptr<World> w = QueryWorld();
    if (!w) return out;
    RayCallback cb;
    cb.filter = {layerMask, HitTriggers(q)};
    cb.all = true;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + unit * reach);
    w->dynamics->rayTest(cb.from, cb.to, cb);
    // Bullet reports hits in the order it visits objects, not by distance, so they are sorted
    // nearest first.
    std::sort(cb.hits.begin(), cb.hits.end(), [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
    out.reserve(cb.hits.size());
    for (const Hit& h : cb.hits) out.push_back(ToHit(h, reach));
    return out;
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction q) {
    // The negated comparison also refuses a NaN radius.
    if (!(radius > 0.0f) || !std::isfinite(radius)) {
        WarnOnce(kBadShape, "Physics.SphereCast: radius must be positive and finite; no hit");
        return false;
    }
    btSphereShape sphere(radius);
    return Sweep("SphereCast", sphere, origin, Quaternion::identity(), direction, hit, maxDistance, layerMask, q);
}

bool Physics::BoxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction, RaycastHit& hit,
                      const Quaternion& orientation, float maxDistance, int layerMask, QueryTriggerInteraction q) {
    // Negative extents are accepted by their size; a zero on any axis is refused below.
    const Vector3 half(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z));
    if (!Finite(half) || !(std::min({half.x, half.y, half.z}) > 0.0f)) {
        WarnOnce(kBadShape, "Physics.BoxCast: half extents must be non-zero and finite; no hit");
        return false;
    }
    btBoxShape box(ToBt(half));
    // Bullet's usual margin of 0.04 would exceed a thin box. With a smallest half extent of 0.02
    // the margin becomes 0.01, which leaves a core inside it.
    box.setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
    return Sweep("BoxCast", box, center, orientation, direction, hit, maxDistance, layerMask, q);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction q) {
    if (!Finite(position) || !(radius >= 0.0f) || !std::isfinite(radius)) {
        WarnOnce(kBadShape, "Physics.OverlapSphere: position and radius must be finite, radius 0 or more; nothing found");
        return {};
    }
    std::shared_ptr<World> w = QueryWorld();
    if (!w) return {};
    // A radius of 0 is allowed and asks what lies at a point; the tiny minimum gives Bullet a real
    // sphere to test.
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe is never added to the world, so it needs no removal and can live on the stack with
    // its shape.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(position)));
    OverlapCallback cb;
    cb.filter = {layerMask, HitTriggers(q)};
    // The callback tells the probe from the collider by this pointer, so it must be set before the
    // test runs.
    cb.probe = &probe;
    w->dynamics->contactTest(&probe, cb);
    return cb.found;
}

}  // namespace engine
