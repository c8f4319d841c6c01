#pragma once
// Inside the physics module only: the per-scene world and the state behind each component.
// Backend types are only named here; their definitions stay in the module's .cpp files.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

class btBroadphaseInterface;
class btBvhTriangleMeshShape;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btCompoundShape;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btDynamicsWorld;
class btManifoldPoint;
class btRigidBody;
class btSequentialImpulseConstraintSolver;
class btTriangleIndexVertexArray;
class btTypedConstraint;
struct btOverlapFilterCallback;

namespace engine {
class Scene;
class Transform;

namespace physics_detail {

// Backend objects made so far (bodies, shapes, constraints): a disabled component keeps its own
// out of the world and takes them back when enabled, so switching parts on and off (a ragdoll's
// fall and respawn) makes none.
struct BackendObjectCounts {
    long bodies = 0;
    long shapes = 0;
    long constraints = 0;
    long total() const { return bodies + shapes + constraints; }
};
BackendObjectCounts BackendObjectsMade();
void NoteConstraintMade();
// The layer matrix behind Physics::GetIgnoreLayerCollision, 32 rows, for the broadphase filter.
const std::uint32_t* IgnoredLayers();

// Component::moduleKind of the physics components.
inline constexpr unsigned char kBodyKind = 1;
inline constexpr unsigned char kColliderKind = 2;

// What the world knows about one backend collision object (a body, or a collider standing alone).
struct ObjectTag {
    Collider* single = nullptr;                 // a collider standing alone
    const std::vector<Collider*>* children = nullptr;  // a body's compound, by child index
    Rigidbody* body = nullptr;                  // the body it is or follows
    int layer = 0;
    bool trigger = false;
    bool dynamic = false;  // simulated by forces
    bool inert = false;    // a body without solid colliders: touches nothing
    // Velocity just before the step's solve, for contacts' relative velocity.
    Vector3 linear;
    Vector3 angular;
    Vector3 origin;

    Collider* Resolve(int childIndex) const;
};

struct ColliderState {
    // What following a moved transform reads comes first (see BodyState).
    std::shared_ptr<World> world;
    int index = -1;                   // in world->colliders
    bool placed = false;              // in the backend, as a compound child or standing alone
    bool standalone = false;
    bool hasMatrix = false;
    bool mover = false;   // moved by code: a kinematic backend object until it rests
    // Placed, in the compound of the body on its own object: that body's pose places it.
    bool ownBodyChild = false;
    Rigidbody* attached = nullptr;    // the body whose compound holds it, or that it follows
    Vector3 builtScale{1, 1, 1};
    int stillSteps = 0;
    btRigidBody* object = nullptr;    // owned when standing alone
    Matrix4x4 lastMatrix;
    ObjectTag tag;
    // Local pose in the body's frame while a compound child.
    Vector3 childPosition;
    Quaternion childRotation;

    btCollisionShape* shape = nullptr;          // owned
    btBvhTriangleMeshShape* meshShape = nullptr;  // owned; `shape` scales it
    btTriangleIndexVertexArray* meshArray = nullptr;  // owned
    std::vector<float> meshVertices;  // what meshArray points into
    std::vector<int> meshIndices;
    bool shapeDirty = true;
    bool meshChanged = true;  // the triangles changed, not just the scale
    bool warnedDegenerate = false;
    bool warnedMeshOnBody = false;

    ~ColliderState();
};

struct BodyState {
    // What every step reads for each body (sync, velocity snapshot, write-back) comes first, so
    // a body costs the step as few cache lines as possible.
    btRigidBody* body = nullptr;
    std::shared_ptr<World> world;
    int index = -1;  // in world->bodies
    bool isKinematic = false;
    bool hasMatrix = false;
    bool hasStepPose = false;
    bool stepQueued = false;  // on the world's list of bodies with step work (flags, moves, forces)
    // Kinematic with no collider and no joint: kept out of the backend world, where it would
    // only cost broadphase upkeep; its motion still turns into velocity at each step.
    bool outside = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    ObjectTag tag;
    // The backend pose last pushed or read back, bit for bit (basis rows, then origin): an
    // unchanged pose is told without turning the basis back into a rotation.
    float lastPose[12] = {};
    // The world matrix last pushed. A root that moved is pushed without building its matrix
    // (its position alone shows the change): then only the position here is current and the
    // rest is built from lastRotation and lastScale when a later sync must compare.
    Matrix4x4 lastMatrix;
    bool lastMatrixPending = false;
    Quaternion lastRotation;
    Vector3 lastScale;
    // Code-driven motion of a body whose position is frozen, as velocity for contacts.
    Vector3 stepPosition;

    btCompoundShape* compound = nullptr;
    // Kept while the body is out of the world (disabled), taken back when it returns.
    btRigidBody* parkedBody = nullptr;
    btCompoundShape* parkedCompound = nullptr;
    std::uint64_t serial = 0;  // which backend body this is: renewed whenever one is made
    std::vector<Collider*> children;
    bool compoundDirty = true;
    int depth = 0;

    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    Vector3 velocity;  // kept while out of the world
    Vector3 angularVelocity;
    Vector3 force;     // pending for the next step
    Vector3 acceleration;
    Vector3 torque;
    Vector3 angularAcceleration;
    Vector3 angularImpulse;
    bool hasMovePosition = false;
    bool hasMoveRotation = false;
    Vector3 movePosition;
    Quaternion moveRotation;
    bool sleepRequested = false;
    float dampingStep = -1.0f;  // the step length the backend damping was set for
    Quaternion stepRotation;

    ~BodyState();
};

struct JointState {
    std::shared_ptr<World> world;
    int index = -1;
    btTypedConstraint* constraint = nullptr;
    Rigidbody* builtA = nullptr;
    Rigidbody* builtB = nullptr;
    // Kept while the joint is disabled; valid again for the same backend bodies (by serial)
    // as long as no setting changed meanwhile.
    btTypedConstraint* parked = nullptr;
    bool parkedValid = false;
    std::uint64_t serialA = 0, serialB = 0;
    bool dirty = true;
    bool settingsDirty = true;
    bool hasFrames = false;   // frames kept across rebuilds so limits keep their zero
    Vector3 frameAPos, frameBPos;
    Quaternion frameARot, frameBRot;
    bool warnedNoBody = false;

    ~JointState();
};

struct World : std::enable_shared_from_this<World> {
    explicit World(Scene& scene);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The scene's world, made on demand; null if none and create is false.
    static std::shared_ptr<World> For(Scene& scene, bool create);
    // The scene's world without taking a share of it (the stepping path); null if none.
    static World* Find(Scene& scene);
    static void ForEach(void (*fn)(World&));

    // Removing keeps the backend objects for a return (disabled) or frees them (destroyed).
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c, bool keep);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb, bool keep);
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j, bool keep);

    void Step(float step);
    // Everything moved by code goes into the backend (stepping: with velocities and forces).
    void Sync(bool stepping, float step);
    // Before a query: topology always, transforms when autoSyncTransforms is on.
    void PrepareQuery();
    void ApplyGravity();
    void MarkTopologyDirty() { topologyDirty = true; }
    // Collision objects in the backend world (and so in its broadphase).
    int BackendWorldObjects() const;
    void MarkReaddAll() { readdAll = true; }

    // The body has work for the next sync: a move, forces, damping or its layer to apply.
    void QueueStepWork(Rigidbody& rb);
    // Body settings changed while in the world.
    void ReconfigureBody(Rigidbody& rb);
    void RebuildBody(Rigidbody& rb);
    void DestroyConstraint(Joint& j, bool keep = false);

    Scene* scene;
    btDefaultCollisionConfiguration* config = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    btBroadphaseInterface* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* dynamics = nullptr;
    btOverlapFilterCallback* filter = nullptr;
    int hookToken = 0;

    std::vector<Collider*> colliders;
    std::vector<Rigidbody*> bodies;  // parents before children once topology is resolved
    std::vector<BodyState*> bodyStates;  // bodies' states in the same order, for the per-step loops
    std::vector<Joint*> joints;
    bool topologyDirty = true;
    bool readdAll = false;
    float lastStep = 0.02f;

    // Touching pairs by collider instance ids, sorted; this step's and the last.
    struct PairKey {
        std::int64_t lo = 0;
        std::int64_t hi = 0;
        friend bool operator<(const PairKey& a, const PairKey& b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; }
        friend bool operator==(const PairKey& a, const PairKey& b) { return a.lo == b.lo && a.hi == b.hi; }
    };
    struct Touch {
        PairKey key;
        Collider* lo = nullptr;
        Collider* hi = nullptr;
        const ObjectTag* loTag = nullptr;
        const ObjectTag* hiTag = nullptr;
        // The backend's point, read out only for a pair that begins touching (most go on).
        const btManifoldPoint* contact = nullptr;
        bool loIsB = false;  // lo is the manifold's second object: the normal points to lo already
    };
    std::vector<Touch> touches;
    std::vector<PairKey> current;
    std::vector<PairKey> previous;

    // A step's begin events, copied before any handler can change the world. Kept between steps
    // so a contact does not cost an allocation.
    struct PendingEvent {
        Ref<Collider> lo;
        Ref<Collider> hi;
        bool trigger = false;
        std::size_t firstContact = 0;  // in the store's contacts, as seen from lo
        std::size_t contactCount = 0;
        Vector3 relativeForLo;
    };
    struct EventStore {
        std::vector<PendingEvent> events;
        std::vector<ContactPoint> contacts;
        Collision collision;  // handed to the handlers, refilled for each
    };

private:
    void ResolveTopology();
    void ListBodyStates();
    // Which bodies the backend simulates (by place in `bodies`): the only ones read back.
    std::vector<std::size_t> simulated_;
    bool simulatedStale_ = true;
    void Unplace(Collider& c);
    void Place(Collider& c, Rigidbody* body);
    bool BuildShape(Collider& c);
    void FreeShape(ColliderState& s);
    btCompoundShape* TakeCompound(BodyState& s);
    void MakeStandalone(Collider& c);
    void FreeStandalone(ColliderState& s);
    // Layer, MovePosition, damping and forces: flags, read for every body each step.
    void SyncBodyStep(Rigidbody& rb, bool stepping, float step);
    // The pose, pushed when the transform changed.
    void SyncBodyPose(BodyState& s, Transform& t, bool stepping);
    // What moved since the last sync, in list order (as a walk over every object would meet it),
    // plus the movers counting still steps.
    void CollectMoved();
    void CollectMovedTransform(Transform& t);
    void CollectMovedComponent(Transform& t, Component& c);
    template <class T>
    static void SortByIndex(std::vector<T*>& list);
    void FinishMoved();
    void SyncCollider(Collider& c, bool stepping);
    void SyncJoints(float step);
    void BuildJoint(Joint& j);
    void ApplyJointSettings(Joint& j, float step);
    void ReaddAll();
    void WriteBack();
    void GatherContacts();
    void Deliver(EventStore& store);
    void SetMover(Collider& c, bool on);
    // The backend world takes the body (left out while it touched nothing), or leaves it out.
    void PutInWorld(BodyState& s);
    void LeaveOut(Rigidbody& rb);
    bool HasJoint(const Rigidbody& rb) const;
    EventStore events_;
    std::vector<Rigidbody*> outside_;  // bodies kept out of the backend world, see BodyState
    int delivering_ = 0;
    // A moved body with what its pose push reads, so the push goes to neither the component
    // nor its object.
    struct MovedBody {
        int index;  // in bodies, for the order
        Rigidbody* rb;
        BodyState* state;
        Transform* transform;
    };
    std::vector<MovedBody> movedBodies_;
    std::vector<Collider*> movedColliders_;
    std::vector<Collider*> movers_;  // standalone colliders moved by code, not yet back to static
    std::vector<Rigidbody*> stepWork_;  // bodies with step work, see QueueStepWork
    std::vector<Rigidbody*> relayered_;  // moved bodies whose object changed layer
    float dampedStep_ = -1.0f;          // the step length every body's damping was set for
    void SnapshotVelocities(float step);
    Rigidbody* FindBody(const Collider& c) const;
    static void PreTick(btDynamicsWorld* world, float step);
    friend struct TickAccess;
};

}  // namespace physics_detail
}  // namespace engine
