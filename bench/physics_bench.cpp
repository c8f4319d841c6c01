// One physics step of a race-sized scene: the road, animated hazards and three racers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wpedantic"
#include <btBulletDynamicsCommon.h>
#pragma GCC diagnostic pop

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/World.h"

namespace {

using namespace engine;

// The race-sized scene: 60 road pieces, 10 hazards swung by code (kinematic bodies), three racers
// whose roots code moves with a frozen dynamic body and capsule inside. `ScenePose` gives each
// mover's and racer's pose at time t, so our world and the raw one move alike.
constexpr int kRoad = 60, kMovers = 10, kRacers = 3;
struct ScenePose {
    static Vector3 Mover(int i, float t) {
        return {2.5f * std::sin(2 * t + static_cast<float>(i)), 0.8f, 20.0f * static_cast<float>(i) + 5};
    }
    static Quaternion MoverTurn(int i, float t) { return Quaternion::Euler(0, 0, 40 * std::sin(2 * t + static_cast<float>(i))); }
    static Vector3 Racer(int i, float t) { return {static_cast<float>(i) * 1.5f - 1.5f, 0, std::fmod(6 * t, 230.0f)}; }
};

// Our physics module over the scene.
struct OurWorld {
    Scene scene;
    std::vector<GameObject*> movers, racers;
    float t = 0;
    OurWorld() {
        Scene::SetCurrent(&scene);
        for (int i = 0; i < kRoad; ++i) {
            GameObject* road = scene.CreateGameObject("Road");
            road->transform().SetPosition({0, -0.5f, 4.0f * static_cast<float>(i)});
            road->AddComponent<BoxCollider>()->SetSize({6, 1, 4});
        }
        for (int i = 0; i < kMovers; ++i) {
            GameObject* m = scene.CreateGameObject("Hammer");
            m->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
            m->AddComponent<Rigidbody>()->SetIsKinematic(true);
            movers.push_back(m);
        }
        for (int i = 0; i < kRacers; ++i) {
            GameObject* root = scene.CreateGameObject("Racer");
            GameObject* model = scene.CreateGameObject("Model", &root->transform());
            auto* rb = model->AddComponent<Rigidbody>();
            rb->SetUseGravity(false);
            rb->SetConstraints(RigidbodyConstraints::FreezeAll);
            model->AddComponent<CapsuleCollider>()->SetCenter({0, 1, 0});
            racers.push_back(root);
        }
    }
    // Out of line, so a profile shows each side's step on its own.
    [[gnu::noinline]] void Step() {
        t += 0.02f;
        for (int i = 0; i < kMovers; ++i)
            movers[static_cast<std::size_t>(i)]->transform().SetPositionAndRotation(ScenePose::Mover(i, t), ScenePose::MoverTurn(i, t));
        for (int i = 0; i < kRacers; ++i) racers[static_cast<std::size_t>(i)]->transform().SetPosition(ScenePose::Racer(i, t));
        Physics::Simulate(0.02f);
    }
    // The timed calls only, so a profile can leave out the settling steps.
    [[gnu::noinline]] void TimedStep() { Step(); }
};

// Our default angular drag (0.05) in the backend's per-second damping at 0.02 s steps.
float RacerAngularDamping() {
    const float step = 0.02f, perStep = 1.0f / (1.0f + 0.05f * step);
    return 1.0f - std::pow(perStep, 1.0f / step);
}

// The same scene straight in Bullet with the settings our world uses: a box per road piece, a
// kinematic compound per hammer, a frozen dynamic compound with a capsule per racer.
struct RawWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> objects;
    std::vector<btRigidBody*> movers, racers;
    float t = 0;
    static btTransform Pose(const Vector3& p, const Quaternion& q) {
        return btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z));
    }
    btRigidBody* Add(btCollisionShape* shape, float mass, const btTransform& pose) {
        shapes.emplace_back(shape);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = pose;
        objects.push_back(std::make_unique<btRigidBody>(info));
        return objects.back().get();
    }
    btCompoundShape* Compound(btCollisionShape* child, const btVector3& offset) {
        shapes.emplace_back(child);
        auto* c = new btCompoundShape(false, 1);
        c->addChildShape(btTransform(btQuaternion::getIdentity(), offset), child);
        return c;
    }
    RawWorld() {
        world.setForceUpdateAllAabbs(false);
        world.setGravity(btVector3(0, -9.81f, 0));
        for (int i = 0; i < kRoad; ++i)
            world.addRigidBody(Add(new btBoxShape(btVector3(3, 0.5f, 2)), 0, Pose({0, -0.5f, 4.0f * static_cast<float>(i)}, Quaternion::identity())));
        for (int i = 0; i < kMovers; ++i) {
            btRigidBody* b = Add(Compound(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), btVector3(0, 0, 0)), 0,
                                 Pose(ScenePose::Mover(i, 0), ScenePose::MoverTurn(i, 0)));
            // Kinematic only, as ours: a body left flagged static as well is not among the
            // world's non-static bodies and skips part of every step.
            b->setCollisionFlags((b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                 btCollisionObject::CF_KINEMATIC_OBJECT);
            b->forceActivationState(DISABLE_DEACTIVATION);
            b->setSleepingThresholds(0.1f, 0.1f);
            world.addRigidBody(b);
            movers.push_back(b);
        }
        for (int i = 0; i < kRacers; ++i) {
            btRigidBody* b = Add(Compound(new btCapsuleShape(0.5f, 1.0f), btVector3(0, 1, 0)), 1, Pose(ScenePose::Racer(i, 0), Quaternion::identity()));
            b->setLinearFactor(btVector3(0, 0, 0));
            b->setAngularFactor(btVector3(0, 0, 0));
            b->setSleepingThresholds(0.1f, 0.1f);
            b->setDamping(0, RacerAngularDamping());
            b->setFlags(b->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            world.addRigidBody(b);
            b->setGravity(btVector3(0, 0, 0));
            racers.push_back(b);
        }
    }
    ~RawWorld() {
        for (auto& o : objects) world.removeRigidBody(o.get());
    }
    [[gnu::noinline]] void Step() {
        t += 0.02f;
        for (int i = 0; i < kMovers; ++i)
            movers[static_cast<std::size_t>(i)]->setWorldTransform(Pose(ScenePose::Mover(i, t), ScenePose::MoverTurn(i, t)));
        for (int i = 0; i < kRacers; ++i) {
            btRigidBody* b = racers[static_cast<std::size_t>(i)];
            b->setCenterOfMassTransform(Pose(ScenePose::Racer(i, t), Quaternion::identity()));
            b->activate(true);
        }
        world.stepSimulation(0.02f, 0, 0.02f);
    }
    [[gnu::noinline]] void TimedStep() { Step(); }
};

// Empty when both backend worlds hold the same objects with the same settings in the same
// order (shapes, flags, activation, mass, factors, damping, gravity, sleeping, broadphase
// filters, friction), run the same solver and have the same pairs touching; else what differs.
std::string SameWorld(btDiscreteDynamicsWorld& a, btDiscreteDynamicsWorld& b) {
    const auto& oa = a.getCollisionObjectArray();
    const auto& ob = b.getCollisionObjectArray();
    if (oa.size() != ob.size()) return "object count";
    auto shapeKey = [](const btCollisionShape* s) {
        std::string k = std::to_string(s->getShapeType()) + "/" + std::to_string(s->getMargin());
        if (s->isCompound()) {
            const auto* c = static_cast<const btCompoundShape*>(s);
            for (int i = 0; i < c->getNumChildShapes(); ++i) {
                const btVector3& o = c->getChildTransform(i).getOrigin();
                k += "[" + std::to_string(c->getChildShape(i)->getShapeType()) + " " + std::to_string(o.x()) + " " +
                     std::to_string(o.y()) + " " + std::to_string(o.z()) + "]";
            }
        }
        btVector3 lo, hi;
        s->getAabb(btTransform::getIdentity(), lo, hi);
        return k + " " + std::to_string(hi.x() - lo.x()) + " " + std::to_string(hi.y() - lo.y()) + " " + std::to_string(hi.z() - lo.z());
    };
    auto v3 = [](const btVector3& v) { return std::to_string(v.x()) + "," + std::to_string(v.y()) + "," + std::to_string(v.z()); };
    for (int i = 0; i < oa.size(); ++i) {
        const btRigidBody* x = btRigidBody::upcast(oa[i]);
        const btRigidBody* y = btRigidBody::upcast(ob[i]);
        const std::string at = " of object " + std::to_string(i);
        if (!x || !y) return "kind" + at;
        if (x->getCollisionFlags() != y->getCollisionFlags()) return "collision flags" + at;
        if (x->getActivationState() != y->getActivationState()) return "activation state" + at;
        if (shapeKey(x->getCollisionShape()) != shapeKey(y->getCollisionShape())) return "shape" + at;
        if (x->getInvMass() != y->getInvMass() || v3(x->getLocalInertia()) != v3(y->getLocalInertia())) return "mass" + at;
        if (v3(x->getLinearFactor()) != v3(y->getLinearFactor()) || v3(x->getAngularFactor()) != v3(y->getAngularFactor()))
            return "factors" + at;
        if (x->getLinearDamping() != y->getLinearDamping() || x->getAngularDamping() != y->getAngularDamping()) return "damping" + at;
        if (v3(x->getGravity()) != v3(y->getGravity()) || x->getFlags() != y->getFlags()) return "gravity" + at;
        if (x->getLinearSleepingThreshold() != y->getLinearSleepingThreshold() ||
            x->getAngularSleepingThreshold() != y->getAngularSleepingThreshold())
            return "sleeping" + at;
        if (x->getFriction() != y->getFriction() || x->getRestitution() != y->getRestitution()) return "material" + at;
        const btBroadphaseProxy* px = x->getBroadphaseHandle();
        const btBroadphaseProxy* py = y->getBroadphaseHandle();
        if (!px || !py || px->m_collisionFilterGroup != py->m_collisionFilterGroup || px->m_collisionFilterMask != py->m_collisionFilterMask)
            return "broadphase filter" + at;
    }
    if (a.getNumConstraints() != b.getNumConstraints()) return "constraints";
    const btContactSolverInfo& sa = a.getSolverInfo();
    const btContactSolverInfo& sb = b.getSolverInfo();
    if (sa.m_numIterations != sb.m_numIterations || sa.m_solverMode != sb.m_solverMode || sa.m_splitImpulse != sb.m_splitImpulse ||
        sa.m_erp != sb.m_erp || sa.m_erp2 != sb.m_erp2)
        return "solver settings";
    if (a.getPairCache()->getNumOverlappingPairs() != b.getPairCache()->getNumOverlappingPairs()) return "overlapping pairs";
    auto touching = [](btDiscreteDynamicsWorld& w) {
        int n = 0;
        for (int i = 0; i < w.getDispatcher()->getNumManifolds(); ++i) n += w.getDispatcher()->getManifoldByIndexInternal(i)->getNumContacts();
        return n;
    };
    if (touching(a) != touching(b)) return "contact points";
    return {};
}

// Our step and Bullet's own step of the same scene, timed in turns within one run: the
// counters give both and their ratio (the wrapper's share). The reported time is ours.
void BM_PhysicsStepVersusRawBullet(benchmark::State& state) {
    StaticResets::RunAll();
    Time::Reset();
    Physics::SetAutoSimulation(false);
    {
        OurWorld ours;
        RawWorld raw;
        for (int i = 0; i < 100; ++i) {  // past the first steps' placement work
            ours.Step();
            raw.Step();
        }
        btDiscreteDynamicsWorld& ourBackend = *physics_detail::World::For(ours.scene, false)->dynamics;
        // An error here skips the timed loop.
        if (const std::string diff = SameWorld(ourBackend, raw.world); !diff.empty())
            state.SkipWithError(("the raw world is not ours: " + diff).c_str());
        using Clock = std::chrono::steady_clock;
        double oursSeconds = 0, rawSeconds = 0;
        // Which side goes first changes every kTurnBlock turns. The first step after the loop's
        // own bookkeeping measures about 0.3 us slower whichever world it is, so a fixed order
        // put that on one side (ours first: ratio 1.14; raw first: 1.06, on the same build).
        // Blocks, not every turn, so that a world follows itself only once a block.
        constexpr std::int64_t kTurnBlock = 64;
        std::int64_t turn = 0;
        for (auto _ : state) {
            const bool oursFirst = (turn++ / kTurnBlock) % 2 == 0;
            const auto a = Clock::now();
            if (oursFirst)
                ours.TimedStep();
            else
                raw.TimedStep();
            const auto b = Clock::now();
            if (oursFirst)
                raw.TimedStep();
            else
                ours.TimedStep();
            const auto c = Clock::now();
            const double first = std::chrono::duration<double>(b - a).count();
            const double second = std::chrono::duration<double>(c - b).count();
            const double o = oursFirst ? first : second;
            oursSeconds += o;
            rawSeconds += oursFirst ? second : first;
            state.SetIterationTime(o);
        }
        const double n = static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
        state.counters["ours_us"] = oursSeconds / n * 1e6;
        state.counters["raw_us"] = rawSeconds / n * 1e6;
        state.counters["ratio"] = rawSeconds > 0 ? oursSeconds / rawSeconds : 0;
        if (state.error_occurred()) {
        } else if (raw.world.getNumCollisionObjects() != kRoad + kMovers + kRacers || raw.world.getDispatcher()->getNumManifolds() == 0)
            state.SkipWithError("the raw world is not the scene: objects missing or nothing touching");
        else if (const std::string diff = SameWorld(ourBackend, raw.world); !diff.empty())
            state.SkipWithError(("the raw world drifted from ours: " + diff).c_str());
    }
    Physics::Reset();
}
BENCHMARK(BM_PhysicsStepVersusRawBullet)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_PhysicsStepRaceScene(benchmark::State& state) {
    StaticResets::RunAll();
    Time::Reset();
    Physics::SetAutoSimulation(false);
    {
        OurWorld ours;
        for (int i = 0; i < 100; ++i) ours.Step();  // past the first steps' placement work
        for (auto _ : state) ours.Step();
        state.SetItemsProcessed(state.iterations());
    }
    Physics::Reset();
}
BENCHMARK(BM_PhysicsStepRaceScene);

}  // namespace
