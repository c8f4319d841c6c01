#pragma once
// The physics facade: settings, the layer matrix, manual stepping and scene queries. Queries and
// Simulate act on the world of Scene::Current(); each scene gets its own world, made when its
// first collider, body or joint is enabled and gone when the last one leaves.
#include <limits>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

enum class ForceMode {
    Force,           // force x step / mass, on the next step
    Acceleration,    // accel x step, on the next step, mass ignored
    Impulse,         // impulse / mass, at once
    VelocityChange,  // added to the velocity at once, mass ignored
};

// Whether a query sees trigger colliders; UseGlobal follows Physics::queriesHitTriggers().
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;   // the collider's attached body, if any
    Transform* transform = nullptr;   // the body's transform, else the collider's
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // points from the other collider towards this one
    float separation = 0.0f;  // negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a collider's object is told when it begins touching another: everything about the other.
struct Collision {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;
    Rigidbody* rigidbody = nullptr;  // may be null: static scenery
    Transform* transform = nullptr;  // the other's body transform, else its collider's
    std::vector<ContactPoint> contacts;
    // The other body's velocity at the contact minus this body's, taken before the step's solve.
    Vector3 relativeVelocity;
};

class Physics {
public:
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr int AllLayers = ~0;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    static Vector3 gravity();
    static void SetGravity(const Vector3& g);

    // On: every scene's world steps on the scene's physicsStep hook. Off: only Simulate steps.
    static bool autoSimulation();
    static void SetAutoSimulation(bool on);
    // On: queries first push transforms moved by code into the world.
    static bool autoSyncTransforms();
    static void SetAutoSyncTransforms(bool on);
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);

    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every hit along the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                           float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool BoxCast(const Vector3& center, const Vector3& halfExtents, const Vector3& direction,
                        RaycastHit& hit, const Quaternion& orientation = Quaternion::identity(),
                        float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius, int layerMask = AllLayers,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // One step of the current scene's world, contact events included. Only with autoSimulation off.
    static void Simulate(float step);
    // Pushes transforms moved by code into the current scene's world now.
    static void SyncTransforms();

    // Back to defaults; registered with StaticResets.
    static void Reset();
};

}  // namespace engine
