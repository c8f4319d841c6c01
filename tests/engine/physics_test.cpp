/*
 * These tests drive the engine's physics through its public components and check falls, pushes,
 * queries, contacts, joints and the way objects enter and leave the physics world. The fixture
 * resets the static physics and time settings around each test, collects logged warnings and
 * supplies a scene with small builders for boxes, balls and racers. Control runs one way: a test
 * builds objects, advances frames of one fixed step each, then reads transforms, bodies, query
 * results or what a Recorder component was told. Many tests walk a table of cases and give each
 * case its own local scene, so that nothing carries over from the case before. A few look below
 * the API, at counts of backend objects and at the size of the heap.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/World.h"

using namespace engine;

namespace {

// Seconds passed to each Scene::Frame. The tests count on one frame of this length making one
// physics step, so 50 frames are 1 s and 0.1 m per frame is 5 m/s.
constexpr float kStep = 0.02f;

// Everything a collider's object is told.
struct Recorder : Component {
    // Copies, because the reference handed to the callback is not kept and the tests read contacts
    // and velocities many steps later.
    std::vector<Collision> hits;
    // Grows together with hits, so the same index gives the moment of that collision on the scaled
    // game clock.
    std::vector<float> hitTimes;
    std::vector<std::string> triggers;  // names of the other colliders' objects
    void OnCollisionEnter(const Collision& c) override {
        hits.push_back(c);
        hitTimes.push_back(Time::time());
    }
    void OnTriggerEnter(Collider& other) override { triggers.push_back(other.gameObject()->name); }
};

// Everything static that a test may change is put back both before and after it. The scene is a
// member, so it is built before SetUp runs and destroyed after TearDown, once the log sink is
// already gone.
struct PhysicsTest : ::testing::Test {
    void SetUp() override {
        Physics::Reset();
        Time::Reset();
        Log::SetStderr(false);
        // The sink captures this fixture, which is why TearDown has to remove it. Only levels
        // other than plain Log are kept, so a test can read an empty list as nothing having gone
        // wrong.
        sink = Log::AddSink([this](LogLevel level, const std::string& m) {
            if (level != LogLevel::Log) warnings.push_back(m);
        });
    }
    void TearDown() override {
        Log::RemoveSink(sink);
        Log::SetStderr(true);
        Physics::Reset();
    }

    // The size goes to the collider and the scale stays untouched, so extents follow directly:
    // position z 5 with size 2 spans z 4 to 6. There is no Rigidbody, which makes the box static
    // scenery until a test adds one. The position is in world space even when a parent is given.
    GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, Transform* parent = nullptr) {
        GameObject* go = scene.CreateGameObject(name, parent);
        go->transform().SetPosition(pos);
        go->AddComponent<BoxCollider>()->SetSize(size);
        return go;
    }
    GameObject* Ball(const std::string& name, Vector3 pos, float radius, bool body = true) {
        GameObject* go = scene.CreateGameObject(name);
        go->transform().SetPosition(pos);
        go->AddComponent<SphereCollider>()->SetRadius(radius);
        if (body) go->AddComponent<Rigidbody>();
        return go;
    }
    // A racer as the game builds it: a moved root, and inside it a dynamic body without gravity,
    // frozen, holding the capsule.
    GameObject* Racer(const std::string& name, Vector3 pos, Recorder** recorder) {
        GameObject* root = scene.CreateGameObject(name);
        root->transform().SetPosition(pos);
        GameObject* model = scene.CreateGameObject(name + "Model", &root->transform());
        auto* rb = model->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetConstraints(RigidbodyConstraints::FreezeAll);
        auto* cap = model->AddComponent<CapsuleCollider>();
        cap->SetRadius(0.3f);
        cap->SetHeight(1.6f);
        // Half the height of 1.6, so the capsule's middle is 0.8 above the root. The hammer test
        // places its box at the same height to strike it squarely from the side.
        cap->SetCenter({0, 0.8f, 0});
        *recorder = model->AddComponent<Recorder>();
        return root;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kStep);
    }

    int sink = 0;
    // Messages logged above the plain level since SetUp. Some tests want this empty, others count
    // on bad input filling it.
    std::vector<std::string> warnings;
    Scene scene;
};

// ---- stepping and bodies ---------------------------------------------------------------------

TEST_F(PhysicsTest, FallingSphereLandsOnBoxAtTheHandComputedTime) {
    GameObject* ground = Box("Ground", {0, -0.5f, 0}, {10, 1, 10});
    ground->tag = "Floor";
    auto* groundRec = ground->AddComponent<Recorder>();
    GameObject* ball = Ball("Ball", {0, 5, 0}, 0.5f);
    auto* ballRec = ball->AddComponent<Recorder>();

    Steps(150);  // 3 s

    // Centre falls 4.5 m: t = sqrt(2 h / g).
    const float expected = std::sqrt(2.0f * 4.5f / 9.81f);
    // The ball lies on the ground for about two of the three seconds, so a single entry also shows
    // that a lasting contact is not announced again.
    ASSERT_EQ(ballRec->hits.size(), 1u);
    EXPECT_NEAR(ballRec->hitTimes[0], expected, 0.05f);
    const Collision& c = ballRec->hits[0];
    EXPECT_EQ(c.gameObject, ground);
    EXPECT_EQ(c.gameObject->tag, "Floor");
    // Static scenery has no body to report, while the ground's own record below names the ball's
    // Rigidbody.
    EXPECT_EQ(c.rigidbody, nullptr);
    EXPECT_EQ(c.transform, &ground->transform());
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].normal.y, 1.0f, 1e-3f);  // from the ground towards the ball
    EXPECT_NEAR(c.contacts[0].point.y, 0.0f, 0.1f);  // found up to one step's fall deep
    EXPECT_EQ(c.contacts[0].thisCollider, ball->GetComponent<Collider>());
    // Ground (at rest) minus ball (falling at g t): upwards, at impact speed.
    EXPECT_NEAR(c.relativeVelocity.y, 9.81f * expected, 0.5f);

    // The same contact told to the other object. Normal and relative velocity are seen from the
    // receiver, so both change sign: the other's velocity minus one's own is -9.4 here and was
    // +9.4 for the ball.
    ASSERT_EQ(groundRec->hits.size(), 1u);
    EXPECT_EQ(groundRec->hits[0].gameObject, ball);
    EXPECT_EQ(groundRec->hits[0].rigidbody, ball->GetComponent<Rigidbody>());
    EXPECT_NEAR(groundRec->hits[0].contacts[0].normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(groundRec->hits[0].relativeVelocity.y, -9.81f * expected, 0.5f);

    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);
}

// Separates the four modes by when they act and whether mass counts. With mass 2 and a push of 10
// for 0.02 s, Force gives 10 * 0.02 / 2 = 0.1 and Acceleration 0.2, both only after the step.
// Impulse gives 10 / 2 = 5 and VelocityChange 10, both at once.
TEST_F(PhysicsTest, EachForceModeChangesVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float atOnce;     // velocity right after the call
        float afterStep;  // after one step
    };
    // mass 2, push 10, step 0.02
    const Case cases[] = {
        {ForceMode::Force, 0.0f, 10.0f * kStep / 2.0f},
        {ForceMode::Acceleration, 0.0f, 10.0f * kStep},
        {ForceMode::Impulse, 5.0f, 5.0f},
        {ForceMode::VelocityChange, 10.0f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        Scene local;
        GameObject* go = local.CreateGameObject("body");
        go->AddComponent<SphereCollider>();
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetMass(2);
        // Without this each step would add to the y velocity, which has to stay at zero for the
        // last check of the case.
        rb->SetUseGravity(false);
        local.Frame(kStep);  // in the world, at rest
        rb->AddForce({10, 0, 0}, c.mode);
        EXPECT_NEAR(rb->velocity().x, c.atOnce, 1e-4f);
        local.Frame(kStep);
        EXPECT_NEAR(rb->velocity().x, c.afterStep, 1e-4f);
        local.Frame(kStep);  // a push lasts one step
        // The same value as a step earlier: the push has been used up and is not applied again,
        // and the speed it gave is neither damped nor doubled.
        EXPECT_NEAR(rb->velocity().x, c.afterStep, 1e-4f);
        EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f);
    }
}

// Pushes along a frozen and a free axis in one call, to show that only the frozen part is dropped.
// The body then turns kinematic with 10 m/s still on it. Since its transform stays put, the
// velocity must read zero after the steps, whatever it had before and whatever is added.
TEST_F(PhysicsTest, FrozenAxesAndKinematicBodiesIgnorePushes) {
    GameObject* go = Ball("Ball", {0, 0, 0}, 0.5f);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetConstraints(RigidbodyConstraints::FreezePositionX);
    Steps(1);
    rb->AddForce({10, 10, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->velocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(rb->velocity().y, 10.0f, 1e-4f);

    rb->SetIsKinematic(true);
    rb->AddForce({0, 10, 0}, ForceMode::VelocityChange);
    Steps(2);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-6f);  // a kinematic body's velocity is its motion
}

// Covers both directions of control. First the transform is moved and the body has to follow, then
// MovePosition moves the body and the transform has to follow. In both cases velocity is distance
// over step time: 0.1 / 0.02 = 5 m/s, then a jump from 0.5 to 1.0 in one step, 25 m/s.
TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndReportsThatVelocity) {
    GameObject* go = Box("Mover", {0, 0, 0}, {1, 1, 1});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    Steps(1);
    for (int i = 1; i <= 5; ++i) {
        go->transform().SetPosition({0.1f * static_cast<float>(i), 0, 0});
        Steps(1);
    }
    EXPECT_NEAR(rb->velocity().x, 0.1f / kStep, 1e-2f);
    EXPECT_NEAR(rb->position().x, 0.5f, 1e-5f);
    // Only a request until the next step carries it out, hence the step before the transform is
    // read.
    rb->MovePosition({1, 0, 0});
    Steps(1);
    EXPECT_NEAR(go->transform().position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(rb->velocity().x, 0.5f / kStep, 1e-2f);
}

// A step may come from the frame loop or from Physics::Simulate, and autoSimulation decides which
// of the two counts. Calling the other one has to leave the ball untouched, as do a stopped clock,
// a fixed step of zero and a Simulate step that is not positive.
TEST_F(PhysicsTest, StepsRunOnlyFromTheirSource) {
    struct Case {
        const char* name;
        std::function<void(Scene&)> advance;  // 10 steps' worth
        bool moves;
    };
    const Case cases[] = {
        {"frames with autoSimulation", [](Scene& s) { for (int i = 0; i < 10; ++i) s.Frame(kStep); }, true},
        {"time scale 0", [](Scene& s) { Time::SetTimeScale(0); for (int i = 0; i < 10; ++i) s.Frame(kStep); }, false},
        {"fixed step 0", [](Scene& s) { Time::SetFixedDeltaTime(0); for (int i = 0; i < 10; ++i) s.Frame(kStep); }, false},
        {"frames, autoSimulation off",
         [](Scene& s) { Physics::SetAutoSimulation(false); for (int i = 0; i < 10; ++i) s.Frame(kStep); }, false},
        {"Simulate, autoSimulation off",
         [](Scene&) { Physics::SetAutoSimulation(false); for (int i = 0; i < 10; ++i) Physics::Simulate(kStep); }, true},
        {"Simulate, autoSimulation on", [](Scene&) { for (int i = 0; i < 10; ++i) Physics::Simulate(kStep); }, false},
        {"Simulate with a zero or negative step",
         [](Scene&) { Physics::SetAutoSimulation(false); Physics::Simulate(0); Physics::Simulate(-kStep); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases change static settings inside their lambdas, and those outlive the case's
        // scene. Without both resets, autoSimulation off or a time scale of 0 would leak into the
        // next case.
        Physics::Reset();
        Time::Reset();
        Scene local;
        // Physics::Simulate takes no scene argument, so the local scene has to be the current one
        // rather than the fixture's.
        Scene::SetCurrent(&local);
        GameObject* ball = local.CreateGameObject("Ball");
        ball->AddComponent<SphereCollider>();
        auto* rb = ball->AddComponent<Rigidbody>();
        c.advance(local);
        if (c.moves) {
            // Ten steps of gravity add up to -9.81 * 0.2 = -1.962 m/s. The position is only
            // bounded, since the exact drop, about 0.2 m, depends on how the step integrates.
            EXPECT_NEAR(rb->velocity().y, -9.81f * 10 * kStep, 1e-3f);
            EXPECT_LT(ball->transform().position().y, -0.05f);
        } else {
            // Exact comparison is right here: when no step ran, nothing was added to the starting
            // zeros.
            EXPECT_EQ(rb->velocity().y, 0.0f);
            EXPECT_EQ(ball->transform().position().y, 0.0f);
        }
    }
}

// Moves each setting away from its default first, so that a reset which skipped one would show.
// The layer pair is set as (3, 9) and read as (9, 3), because the matrix has no order within a
// pair.
TEST_F(PhysicsTest, ResetRestoresEverySettingAtBoot) {
    Physics::SetGravity({0, -1, 0});
    Physics::SetAutoSimulation(false);
    Physics::SetQueriesHitTriggers(true);
    Physics::IgnoreLayerCollision(3, 9);
    StaticResets::RunAll();
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));
    EXPECT_TRUE(Physics::autoSimulation());
    EXPECT_FALSE(Physics::queriesHitTriggers());
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(9, 3));
}

// ---- queries ----------------------------------------------------------------------------------

TEST_F(PhysicsTest, QueriesReportPointNormalDistanceAndFilter) {
    Box("Near", {0, 0, 5}, {2, 2, 2})->SetLayer(8);       // front face z = 4
    Box("Far", {0, 0, 10}, {2, 2, 2});                     // front face z = 9
    // Stands in front of everything else on the +Z axis, so a query that wrongly counted triggers
    // would report 1.5 in place of 4.
    Box("Gate", {0, 0, 2}, {1, 1, 1})->GetComponent<Collider>()->SetIsTrigger(true);  // z = 1.5
    GameObject* scaled = Box("Scaled", {6, 0, 0}, {1, 1, 1});
    // Size 1 times scale 4 gives a half width of 2 around x 6. A collider that ignored the scale
    // would have its face at 5.5.
    scaled->transform().SetLocalScale({4, 4, 4});          // face at x = 4
    GameObject* cart = scene.CreateGameObject("Cart");
    cart->transform().SetPosition({-6, 0, 0});
    cart->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Box("Front", {-5, 0, 0}, {1, 1, 1}, &cart->transform());  // compound children: faces x = -4.5, -6.5
    Box("Back", {-7, 0, 0}, {1, 1, 1}, &cart->transform());
    auto* floor = scene.CreateGameObject("Floor")->AddComponent<MeshCollider>();
    // Three metres down, clear of the sweeps at y 0, which reach only 0.5 below their path. The
    // mesh case starts at y 5 and z -15, away from all the boxes, and so travels 5 + 3 = 8.
    floor->transform().SetPosition({0, -3, 0});
    floor->SetMesh({{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}}, {0, 1, 2, 0, 2, 3});

    enum Kind { Ray, Sphere, BoxSweep };
    struct Case {
        const char* name;
        Kind kind;
        Vector3 origin, direction;
        float maxDistance;
        int mask;
        QueryTriggerInteraction triggers;
        const char* hit;  // null: no hit
        // For sweeps this is how far the shape's centre travels, not the gap to the surface: a
        // radius of 0.5 meets the face at z 4 after 3.5.
        float distance;
        Vector3 normal;
    };
    const auto all = Physics::AllLayers;
    const auto ignore = QueryTriggerInteraction::UseGlobal;
    const auto collide = QueryTriggerInteraction::Collide;
    const Case cases[] = {
        {"nearest solid", Ray, {0, 0, 0}, {0, 0, 1}, Physics::Infinity, all, ignore, "Near", 4, {0, 0, -1}},
        {"unnormalised direction", Ray, {0, 0, 0}, {0, 0, 7}, Physics::Infinity, all, ignore, "Near", 4, {0, 0, -1}},
        {"mask skips layer 8", Ray, {0, 0, 0}, {0, 0, 1}, Physics::Infinity, ~(1 << 8), ignore, "Far", 9, {0, 0, -1}},
        {"triggers when asked", Ray, {0, 0, 0}, {0, 0, 1}, Physics::Infinity, all, collide, "Gate", 1.5f, {0, 0, -1}},
        {"short ray", Ray, {0, 0, 0}, {0, 0, 1}, 3.9f, all, ignore, nullptr, 0, {}},
        {"lossy scale", Ray, {0, 0, 0}, {1, 0, 0}, Physics::Infinity, all, ignore, "Scaled", 4, {-1, 0, 0}},
        {"compound child", Ray, {0, 0, 0}, {-1, 0, 0}, Physics::Infinity, all, ignore, "Front", 4.5f, {1, 0, 0}},
        {"mesh", Ray, {0, 5, -15}, {0, -1, 0}, Physics::Infinity, all, ignore, "Floor", 8, {0, 1, 0}},
        {"zero direction", Ray, {0, 0, 0}, {0, 0, 0}, Physics::Infinity, all, ignore, nullptr, 0, {}},
        {"sphere", Sphere, {0, 0, 0}, {0, 0, 1}, Physics::Infinity, all, ignore, "Near", 3.5f, {0, 0, -1}},
        {"sphere past the mask", Sphere, {0, 0, 0}, {0, 0, 1}, Physics::Infinity, ~(1 << 8), ignore, "Far", 8.5f, {0, 0, -1}},
        {"box", BoxSweep, {0, 0, 0}, {0, 0, 1}, Physics::Infinity, all, ignore, "Near", 3.5f, {0, 0, -1}},
        {"box too short", BoxSweep, {0, 0, 0}, {0, 0, 1}, 3.0f, all, ignore, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        bool got = false;
        switch (c.kind) {
            case Ray: got = Physics::Raycast(c.origin, c.direction, hit, c.maxDistance, c.mask, c.triggers); break;
            case Sphere: got = Physics::SphereCast(c.origin, 0.5f, c.direction, hit, c.maxDistance, c.mask, c.triggers); break;
            case BoxSweep:
                got = Physics::BoxCast(c.origin, {0.5f, 0.5f, 0.5f}, c.direction, hit, Quaternion::identity(), c.maxDistance,
                                       c.mask, c.triggers);
                break;
        }
        // Expected misses are checked here and leave the loop body just below, so the hit is read
        // only after a query that found something. A failed ASSERT ends the whole test, skipping
        // the cases that follow.
        ASSERT_EQ(got, c.hit != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider->gameObject()->name, c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0.0f, 2e-3f);
        // The hit point lies on the surface where the shape stopped.
        const Vector3 reach = c.origin + c.direction.normalized() * c.distance;
        // A ray ends on the surface itself. A swept shape ends with its centre half a metre short,
        // so the surface lies against the normal from there: z 3.5 - (-1 * 0.5) = 4.
        const Vector3 surface = c.kind == Ray ? reach : reach - c.normal * 0.5f;
        // Measures only along the normal. A box landing flat on a face touches over an area, and
        // any point of that area is a valid answer.
        EXPECT_NEAR(Vector3::Dot(hit.point - surface, c.normal), 0.0f, 2e-3f);
    }
    RaycastHit cartHit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {-1, 0, 0}, cartHit));
    // For a compound the collider named is the child's, as the table checked, while rigidbody and
    // transform belong to the parent that carries the body.
    EXPECT_EQ(cartHit.rigidbody, cart->GetComponent<Rigidbody>());
    EXPECT_EQ(cartHit.transform, &cart->transform());
    EXPECT_FALSE(warnings.empty());  // the zero direction said so
}

// The boxes are created as Near, Far, Gate but have to come back as Gate, Near, Far, at distances
// 1.5, 4 and 9, so the order must come from the distance. Without the explicit trigger argument
// the gate drops out and two remain.
TEST_F(PhysicsTest, RaycastAllAndOverlapSphereFindEveryMatch) {
    Box("Near", {0, 0, 5}, {2, 2, 2})->SetLayer(8);
    Box("Far", {0, 0, 10}, {2, 2, 2});
    Box("Gate", {0, 0, 2}, {1, 1, 1})->GetComponent<Collider>()->SetIsTrigger(true);

    const auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100, Physics::AllLayers, QueryTriggerInteraction::Collide);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.collider->gameObject()->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Gate", "Near", "Far"}));
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100).size(), 2u);

    // The sphere covers z 3.5 to 7.5. Near spans 4 to 6 and is inside, Far begins at 9, and the
    // gate ends at 2.5.
    const auto around = Physics::OverlapSphere({0, 0, 5.5f}, 2.0f, Physics::AllLayers);
    ASSERT_EQ(around.size(), 1u);
    EXPECT_EQ(around[0]->gameObject()->name, "Near");
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 5.5f}, 2.0f, ~(1 << 8)).empty());
}

// ---- contacts ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, TriggerEnterIsRaisedOncePerEntry) {
    GameObject* gate = Box("Gate", {0, 0, 0}, {2, 2, 2});
    gate->GetComponent<Collider>()->SetIsTrigger(true);
    auto* gateRec = gate->AddComponent<Recorder>();
    GameObject* probe = Ball("Probe", {-5, 0, 0}, 0.5f);
    probe->GetComponent<Rigidbody>()->SetIsKinematic(true);
    auto* probeRec = probe->AddComponent<Recorder>();

    const float path[] = {-5, 0, 0, 0, 0, 0, 5, 5, 0, 0, 0};  // in, stay, out, in again
    std::vector<std::size_t> counts;
    for (float x : path) {
        probe->transform().SetPosition({x, 0, 0});
        Steps(1);
        counts.push_back(gateRec->triggers.size());
    }
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(gateRec->triggers, (std::vector<std::string>{"Probe", "Probe"}));
    EXPECT_EQ(probeRec->triggers, (std::vector<std::string>{"Gate", "Gate"}));
    // A trigger reports through OnTriggerEnter alone. The same overlap must not arrive as a
    // collision too.
    EXPECT_TRUE(gateRec->hits.empty());
}

// A kinematic box is driven by its transform into a frozen dynamic body. Its front face starts at
// x -1.5 and the capsule's side is at -0.3, so they meet after about 12 of the 25 moves. The
// overlap lasts for the remaining steps and still has to count as one hit.
TEST_F(PhysicsTest, HammerHitsStandingRacerOnceWithItsVelocity) {
    Recorder* racerRec = nullptr;
    GameObject* racer = Racer("Racer", {0, 0, 0}, &racerRec);
    GameObject* hammer = Box("Hammer", {-2, 0.8f, 0}, {1, 1, 1});
    hammer->tag = "Hammer";
    auto* hammerBody = hammer->AddComponent<Rigidbody>();
    hammerBody->SetIsKinematic(true);
    auto* hammerRec = hammer->AddComponent<Recorder>();
    // Brings both bodies into the world at rest, so the hammer's first move is measured from its
    // starting place.
    Steps(1);
    for (int i = 1; i <= 25; ++i) {  // 5 m/s towards +X, on through the racer
        hammer->transform().SetPosition({-2 + 0.1f * static_cast<float>(i), 0.8f, 0});
        Steps(1);
    }
    ASSERT_EQ(racerRec->hits.size(), 1u);
    const Collision& c = racerRec->hits[0];
    EXPECT_EQ(c.gameObject, hammer);
    EXPECT_EQ(c.gameObject->tag, "Hammer");
    EXPECT_EQ(c.rigidbody, hammerBody);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_GT(c.contacts[0].normal.x, 0.9f);  // from the hammer towards the racer
    // Hammer minus standing racer: the hammer's own velocity, away from it, through the racer.
    EXPECT_NEAR(c.relativeVelocity.x, 5.0f, 0.1f);
    EXPECT_NEAR(c.relativeVelocity.y, 0.0f, 0.1f);
    ASSERT_EQ(hammerRec->hits.size(), 1u);
    EXPECT_NEAR(hammerRec->hits[0].relativeVelocity.x, -5.0f, 0.1f);
    // The hammer is told of the object that holds the body, which is the model inside the racer,
    // not the root that gets moved.
    EXPECT_EQ(hammerRec->hits[0].gameObject, racer->transform().GetChild(0)->gameObject());
}

// Runs the same meeting three ways, differing only in who moves and whether the scenery has a
// body. Contact is due after 2 m, about step 40 of 50. The static box moved by code has no
// Rigidbody to ask, yet its motion must still show up in the relative velocity.
TEST_F(PhysicsTest, RacerMovedThroughItsParentTouchesStaticAndMovingScenery) {
    enum Mover { RacerRuns, KinematicBox, StaticBoxMovedByCode };
    struct Case {
        const char* name;
        Mover mover;
    };
    const Case cases[] = {
        {"racer runs into a static box", RacerRuns},
        {"kinematic box runs into the racer", KinematicBox},
        {"static box moved by code runs into the racer", StaticBoxMovedByCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene local;
        GameObject* root = local.CreateGameObject("Racer");
        GameObject* model = local.CreateGameObject("Model", &root->transform());
        auto* rb = model->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetConstraints(RigidbodyConstraints::FreezeAll);
        model->AddComponent<CapsuleCollider>()->SetCenter({0, 1, 0});
        auto* rec = model->AddComponent<Recorder>();
        GameObject* box = local.CreateGameObject("Box");
        box->AddComponent<BoxCollider>();
        box->transform().SetPosition({3, 1, 0});
        if (c.mover == KinematicBox) box->AddComponent<Rigidbody>()->SetIsKinematic(true);
        local.Frame(kStep);
        for (int i = 1; i <= 50; ++i) {  // 0.05 per step: 2.5 m/s; they meet after 2 m
            const float d = 0.05f * static_cast<float>(i);
            if (c.mover == RacerRuns)
                root->transform().SetPosition({d, 0, 0});
            else
                box->transform().SetPosition({3 - d, 1, 0});
            local.Frame(kStep);
        }
        ASSERT_EQ(rec->hits.size(), 1u);
        EXPECT_EQ(rec->hits[0].gameObject, box);
        // Scenery minus racer: -2.5 along X whichever of them moved.
        EXPECT_NEAR(rec->hits[0].relativeVelocity.x, -2.5f, 0.1f);
        // Frozen inside its parent: the model never drifts from it.
        EXPECT_EQ(model->transform().localPosition(), Vector3::zero());
        EXPECT_EQ(model->transform().localRotation().w, 1.0f);
    }
}

// One bump brings two separate contacts, one with static scenery and one with a kinematic box. The
// count therefore goes from 2, to 2 again while the racer is kinematic, to 4 once it is dynamic.
TEST_F(PhysicsTest, KinematicRacerBodyTouchesNoSceneryUntilDynamicAgain) {
    Recorder* rec = nullptr;
    GameObject* racer = Racer("Racer", {0, 0, 0}, &rec);
    auto* rb = racer->transform().GetChild(0)->gameObject()->GetComponent<Rigidbody>();
    Box("Wall", {2, 1, 0}, {1, 2, 1});
    GameObject* mover = Box("Mover", {-2, 1, 0}, {1, 2, 1});
    mover->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Steps(1);

    auto bump = [&] {  // racer into the wall and the mover into the racer, then both apart
        // The capsule then spans x 1.0 to 1.6. The wall's face at 1.5 is 0.1 inside it and the
        // mover's face at 1.2 is 0.2 inside it, so both touch in the same steps.
        racer->transform().SetPosition({1.3f, 0, 0});
        mover->transform().SetPosition({0.7f, 1, 0});
        Steps(3);
        // Both pairs must come fully apart for a while. Contacts are announced on entry only, so
        // without the gap the next bump would add nothing even when it should.
        racer->transform().SetPosition({0, 0, 0});
        mover->transform().SetPosition({-2, 1, 0});
        Steps(3);
    };
    bump();
    EXPECT_EQ(rec->hits.size(), 2u);
    rb->SetIsKinematic(true);  // hit: no more contacts with scenery
    bump();
    EXPECT_EQ(rec->hits.size(), 2u);
    rb->SetIsKinematic(false);
    bump();
    EXPECT_EQ(rec->hits.size(), 4u);
}

// Changes the layer rule before landing, while resting, or by moving the ball to another layer.
// The ball drops 0.5 m in about 0.32 s, so 50 frames leave it at rest. Another 50 let it fall
// nearly 5 m if nothing holds it, well past the -1 checked.
TEST_F(PhysicsTest, LayerMatrixIgnoreStopsContacts) {
    struct Case {
        const char* name;
        bool ignoreBeforeLanding;
        bool ignoreAfterLanding;
        bool fallsThrough;
        int layerAfterLanding = 8;  // the ball's object moved to another layer while resting
    };
    const Case cases[] = {
        {"layers touch", false, false, false},
        {"ignored from the start", true, false, true},
        {"ignored while resting", false, true, true},
        {"moved to an ignored layer while resting", false, false, true, 7},
        {"moved to a touching layer while resting", false, false, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ignore matrix is static and would otherwise carry one case's pairs into the next.
        Physics::Reset();
        Scene local;
        GameObject* ground = local.CreateGameObject("Ground");
        ground->SetLayer(9);
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
        GameObject* ball = local.CreateGameObject("Ball");
        ball->SetLayer(8);
        ball->transform().SetPosition({0, 1, 0});
        ball->AddComponent<SphereCollider>();
        ball->AddComponent<Rigidbody>();
        auto* rec = ball->AddComponent<Recorder>();
        Physics::IgnoreLayerCollision(7, 9);
        if (c.ignoreBeforeLanding) Physics::IgnoreLayerCollision(8, 9);
        for (int i = 0; i < 50; ++i) local.Frame(kStep);
        // Given in the opposite order to the call above, on purpose: either order has to set the
        // same pair.
        if (c.ignoreAfterLanding) Physics::IgnoreLayerCollision(9, 8);
        ball->SetLayer(c.layerAfterLanding);
        for (int i = 0; i < 50; ++i) local.Frame(kStep);
        EXPECT_EQ(Physics::GetIgnoreLayerCollision(8, 9), c.ignoreBeforeLanding || c.ignoreAfterLanding);
        if (c.fallsThrough) {
            EXPECT_LT(ball->transform().position().y, -1.0f);
        } else {
            EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);
        }
        // The hit from landing stays on record when the ball later falls through. Moving to layer
        // 6, which still touches the ground, must not make the resting contact count as a new one.
        EXPECT_EQ(rec->hits.size(), c.ignoreBeforeLanding ? 0u : 1u);
    }
}

// ---- joints -----------------------------------------------------------------------------------

TEST_F(PhysicsTest, JointsKeepBodiesConnectedUnderGravity) {
    enum Kind { Hinge, LimitedHinge, MotorHinge, Fixed, Character };
    struct Case {
        const char* name;
        Kind kind;
        bool toWorld;
        float lowestY, highestY;  // where the bob ends, 1 m out from the pivot
    };
    const Case cases[] = {
        {"hinge to a body", Hinge, false, -1.05f, -0.8f},
        {"hinge to the world", Hinge, true, -1.05f, -0.8f},
        {"hinge limited to 30 degrees", LimitedHinge, false, -0.55f, -0.4f},
        {"hinge motor lifts against gravity", MotorHinge, false, 0.7f, 0.9f},
        {"fixed", Fixed, false, -0.05f, 0.05f},
        {"character joint swings inside its cone", Character, true, -0.72f, -0.45f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene local;
        Rigidbody* anchorBody = nullptr;
        if (!c.toWorld) {
            GameObject* anchor = local.CreateGameObject("Anchor");
            anchorBody = anchor->AddComponent<Rigidbody>();
            anchorBody->SetIsKinematic(true);
        }
        GameObject* bob = local.CreateGameObject("Bob");
        bob->transform().SetPosition({1, 0, 0});
        bob->AddComponent<SphereCollider>()->SetRadius(0.2f);
        auto* rb = bob->AddComponent<Rigidbody>();
        Joint* joint = nullptr;
        HingeJoint* hinge = nullptr;
        if (c.kind == Fixed) {
            joint = bob->AddComponent<FixedJoint>();
        } else if (c.kind == Character) {
            auto* cj = bob->AddComponent<CharacterJoint>();
            cj->SetSwingLimits(40, 40);
            joint = cj;
        } else {
            hinge = bob->AddComponent<HingeJoint>();
            hinge->SetAxis({0, 0, 1});
            if (c.kind == LimitedHinge) {
                hinge->SetUseLimits(true);
                hinge->SetLimits({-30, 30});
            }
            if (c.kind == MotorHinge) {
                hinge->SetUseMotor(true);
                hinge->SetMotor({90, 1000});  // +90 deg/s about +Z turns +X towards +Y
            }
            joint = hinge;
        }
        // Given in the bob's own space: with the bob at x 1, an offset of -1 lands on the origin,
        // where the anchor body stands as well.
        joint->SetAnchor({-1, 0, 0});  // the pivot sits at the world origin
        // Null in the cases marked toWorld, which ties the bob to the world itself in place of a
        // body.
        joint->SetConnectedBody(anchorBody);
        float maxRadiusError = 0;
        for (int i = 0; i < 30; ++i) {  // 0.6 s: a free swing is near its lowest
            local.Frame(kStep);
            // Tracks the largest error over the whole swing. Looking only at the end would miss a
            // joint that gives way and then pulls back.
            maxRadiusError = std::max(maxRadiusError, std::fabs(rb->position().magnitude() - 1.0f));
        }
        EXPECT_TRUE(joint->isBuilt());
        EXPECT_LT(maxRadiusError, 0.05f);
        EXPECT_GE(rb->position().y, c.lowestY);
        EXPECT_LE(rb->position().y, c.highestY);
        if (hinge) {
            EXPECT_NEAR(rb->position().z, 0.0f, 0.01f);  // stays in the hinge's plane
        }
        if (c.kind == LimitedHinge) {
            EXPECT_NEAR(hinge->angle(), -30.0f, 2.0f);  // turned about -Z
        }
        if (c.kind == MotorHinge) {
            EXPECT_NEAR(hinge->angle(), 54.0f, 4.0f);
        }
    }
}

// ---- lifetime ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, InactiveOrDestroyedObjectsLeaveTheWorldAndComeBack) {
    enum Action { Deactivate, DisableCollider, Destroy };
    struct Case {
        const char* name;
        Action action;
    };
    const Case cases[] = {{"SetActive(false)", Deactivate}, {"collider disabled", DisableCollider}, {"Destroy", Destroy}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene local;
        Scene::SetCurrent(&local);
        GameObject* ground = local.CreateGameObject("Ground");
        ground->transform().SetPosition({0, -0.5f, 0});
        auto* groundCol = ground->AddComponent<BoxCollider>();
        groundCol->SetSize({10, 1, 10});
        GameObject* ball = local.CreateGameObject("Ball");
        ball->transform().SetPosition({0, 0.5f, 0});
        ball->AddComponent<SphereCollider>();
        auto* rb = ball->AddComponent<Rigidbody>();
        auto* rec = ball->AddComponent<Recorder>();
        for (int i = 0; i < 10; ++i) local.Frame(kStep);
        ASSERT_EQ(rec->hits.size(), 1u);
        EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, ~0));

        if (c.action == Deactivate) ground->SetActive(false);
        if (c.action == DisableCollider) groundCol->SetEnabled(false);
        // Qualified because the enumerator Destroy declared in this test hides the engine function
        // of the same name.
        if (c.action == Destroy) engine::Destroy(ground);
        for (int i = 0; i < 10; ++i) local.Frame(kStep);
        EXPECT_LT(ball->transform().position().y, 0.4f);  // nothing holds it up
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10, ~0));
        EXPECT_EQ(hit.collider->gameObject(), ball);
        // A destroyed ground cannot return, so the second half applies only to the other two
        // actions.
        if (c.action == Destroy) continue;

        // The ball leaves too while inactive; both come back where they are.
        ball->SetActive(false);
        // The ground is still out, so with the ball gone as well the ray has nothing left to meet.
        EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, ~0));
        ball->transform().SetPosition({0, 0.5f, 0});
        if (c.action == Deactivate) ground->SetActive(true);
        if (c.action == DisableCollider) groundCol->SetEnabled(true);
        ball->SetActive(true);
        // The speed gained while falling must not survive the time spent inactive, or the ball
        // would be driven into the ground on its return.
        EXPECT_EQ(rb->velocity(), Vector3::zero());
        for (int i = 0; i < 10; ++i) local.Frame(kStep);
        EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);
        EXPECT_EQ(rec->hits.size(), 2u);  // touching again is a new contact
    }
}

// A disabled object keeps its body, shape and joint for its return: they serve again only while
// nothing they were made from changed; a change makes new ones, which the object then shows.
TEST_F(PhysicsTest, KeptBackendObjectsServeAgainOnlyWhileNothingTheyWereMadeFromChanged) {
    enum Change { None, Radius, Scale, JointAxis, DestroyAnchor };
    struct Case {
        const char* name;
        Change change;
        float restHeight;  // of the ball's centre on the ground
        long newShapes, newBodies, newConstraints;
    };
    const Case cases[] = {
        {"nothing changed", None, 0.5f, 0, 0, 0},
        {"radius changed", Radius, 1.0f, 1, 0, 0},
        {"object scaled", Scale, 1.0f, 1, 0, 0},
        {"joint axis changed", JointAxis, 0.5f, 0, 0, 1},
        {"joint's other body destroyed", DestroyAnchor, 0.5f, 1, 1, 1},  // and a new one made, with its compound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene local;
        Scene::SetCurrent(&local);
        GameObject* ground = local.CreateGameObject("Ground");
        ground->transform().SetPosition({0, -0.5f, 0});
        ground->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
        // The ball hangs on a loose hinge from a kinematic anchor far above: free to fall onto
        // the ground, its joint built whenever both bodies are in the world.
        auto makeAnchor = [&] {
            GameObject* anchor = local.CreateGameObject("Anchor");
            anchor->transform().SetPosition({0, 20, 0});
            anchor->AddComponent<Rigidbody>()->SetIsKinematic(true);
            return anchor;
        };
        GameObject* anchor = makeAnchor();
        GameObject* ball = local.CreateGameObject("Ball");
        ball->transform().SetPosition({3, 0.5f, 0});
        auto* sphere = ball->AddComponent<SphereCollider>();
        ball->AddComponent<Rigidbody>();
        auto* joint = ball->AddComponent<FixedJoint>();
        joint->SetConnectedBody(anchor->GetComponent<Rigidbody>());
        joint->SetEnabled(false);  // a fixed joint would hold it in the air: only built, then off
        for (int i = 0; i < 5; ++i) local.Frame(kStep);
        joint->SetEnabled(true);
        local.Frame(kStep);
        // The constraint has to exist before the first count is taken, or its first making would
        // look like a remake.
        ASSERT_TRUE(joint->isBuilt());
        joint->SetEnabled(false);
        for (int i = 0; i < 30; ++i) local.Frame(kStep);

        ball->SetActive(false);
        const physics_detail::BackendObjectCounts before = physics_detail::BackendObjectsMade();
        if (c.change == Radius) sphere->SetRadius(1.0f);
        if (c.change == Scale) ball->transform().SetLocalScale({2, 2, 2});
        if (c.change == JointAxis) joint->SetAxis({0, 0, 1});
        // Dropping from y 3 makes the ball find its height anew. The 100 frames below are 2 s, and
        // the fall of at most 2.5 m takes about 0.7 s.
        ball->transform().SetPosition({0, 3, 0});
        ball->SetActive(true);
        // Done after the ball is back and its joint still off. The frame in between lets the
        // destruction happen before a new anchor is made and connected.
        if (c.change == DestroyAnchor) {
            engine::Destroy(anchor);
            local.Frame(kStep);
            anchor = makeAnchor();
            joint->SetConnectedBody(anchor->GetComponent<Rigidbody>());
        }
        for (int i = 0; i < 100; ++i) local.Frame(kStep);
        EXPECT_NEAR(ball->transform().position().y, c.restHeight, 0.03f);
        // The joint comes back too.
        joint->SetEnabled(true);
        local.Frame(kStep);
        EXPECT_TRUE(joint->isBuilt());
        const physics_detail::BackendObjectCounts after = physics_detail::BackendObjectsMade();
        EXPECT_EQ(after.shapes - before.shapes, c.newShapes);
        EXPECT_EQ(after.bodies - before.bodies, c.newBodies);
        EXPECT_EQ(after.constraints - before.constraints, c.newConstraints);
    }
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// A course rebuild destroys its road colliders and makes new ones: the triangle meshes of the
// old ones must go with them, or every race grows the heap (about 100 KB per road here).
TEST_F(PhysicsTest, MeshCollidersLeavingTheWorldFreeTheirTriangles) {
    std::vector<Vector3> vertices;
    std::vector<std::uint32_t> indices;
    for (int z = 0; z <= 500; ++z)
        for (float x : {-1.0f, 1.0f}) vertices.push_back({x, 0, static_cast<float>(z) * 0.1f});
    // Joins each pair of rows with two triangles that share the edge i + 1 to i + 2. The 501 rows
    // give 1002 vertices, so i runs to 998 and yields 500 quads, 1000 triangles.
    for (std::uint32_t i = 0; i + 3 < vertices.size(); i += 2) indices.insert(indices.end(), {i, i + 1, i + 2, i + 1, i + 3, i + 2});
    GameObject* keeper = Ball("Keeper", {0, 5, 0}, 0.5f);  // keeps the world alive between roads
    (void)keeper;
    auto cycle = [&](int times) {
        for (int i = 0; i < times; ++i) {
            GameObject* road = scene.CreateGameObject("Road");
            road->AddComponent<MeshCollider>()->SetMesh(vertices, indices);
            Steps(1);
            // Odd rounds take the road out by deactivating it before it is destroyed, even rounds
            // destroy it while it is still in the world. Both paths have to release the mesh.
            if (i % 2) road->SetActive(false), Steps(1);  // both ways out of the world
            engine::Destroy(road);
            Steps(1);
        }
    };
    // A warm-up, so that buffers and pools which grow once and are then kept do not count as
    // growth in the measured run.
    cycle(10);
    const std::size_t before = mallinfo2().uordblks;
    cycle(100);
    const std::size_t after = mallinfo2().uordblks;
    // The difference is unsigned, but it is computed only on failure, when after is larger than
    // before, so it cannot wrap.
    EXPECT_LT(after, before + 512 * 1024) << "heap grew by " << (after - before) / 1024 << " KB over 100 roads";
}

// Feeds each setter something it cannot use and expects a warning plus a usable value: direction 5
// ends as 1, and a mass of -3 ends above zero. The steps in between matter, because a NaN that got
// through would spread into the position there.
TEST_F(PhysicsTest, BadInputIsLoggedAndSafe) {
    GameObject* go = scene.CreateGameObject("Odd");
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize({0, 1, 1});
    auto* cap = go->AddComponent<CapsuleCollider>();
    cap->SetDirection(5);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(-3);
    rb->AddForce({NAN, 0, 0});
    auto* mesh = scene.CreateGameObject("Mesh")->AddComponent<MeshCollider>();
    // Seven indices for three vertices: one good triangle, one that names vertex 9, and a single
    // index left over. Only the first three may remain.
    mesh->SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2, 0, 1, 9, 0});
    Steps(5);
    EXPECT_EQ(cap->direction(), 1);
    EXPECT_GT(rb->mass(), 0.0f);
    EXPECT_TRUE(std::isfinite(rb->position().y));
    EXPECT_EQ(mesh->indices().size(), 3u);
    EXPECT_GE(warnings.size(), 5u);  // size, direction, mass, force, mesh
}

}  // namespace

namespace {

// Scenery follows its transform however that changes: the world pushes what moved, found from
// the transforms' change marks rather than a look at every object.
TEST_F(PhysicsTest, SceneryFollowsEveryWayItsTransformChanges) {
    struct Case {
        const char* what;
        std::function<void(GameObject* grand, GameObject* parent, GameObject* box, GameObject* other)> act;
        Vector3 expect;  // where the box stands after
    };
    const Case cases[] = {
        {"grandparent moved", [](GameObject* g, GameObject*, GameObject*, GameObject*) { g->transform().SetPosition({5, 0, 0}); }, {5, 0, 2}},
        {"parent moved twice with a read and a step between",
         [](GameObject*, GameObject* p, GameObject* b, GameObject*) {
             p->transform().SetPosition({2, 0, 0});
             (void)b->transform().position();  // someone reads it: clean again before the sync
             // A full sync happens between the two moves, so the mark set by the first is used up.
             // The second move must set it again or the box stays at x 2.
             Scene::Current()->Frame(kStep);
             p->transform().SetPosition({-4, 0, 0});
         },
         {-4, 0, 2}},
        {"moved while its collider is off",
         [](GameObject*, GameObject*, GameObject* b, GameObject*) {
             b->GetComponent<BoxCollider>()->SetEnabled(false);
             // Nothing is in the world to be moved at this point. The new place has to be picked
             // up when the collider returns.
             b->transform().SetLocalPosition({3, 0, 0});
             b->GetComponent<BoxCollider>()->SetEnabled(true);
         },
         {3, 0, 0}},
        {"moved under another parent",
         [](GameObject*, GameObject*, GameObject* b, GameObject* o) { b->transform().SetParent(&o->transform(), false); }, {-6, 0, 0}},
        {"parent moved and turned half round",
         [](GameObject*, GameObject* p, GameObject*, GameObject*) {
             p->transform().SetPosition({3, 0, 0});
             // Half a turn about Y takes the local offset (0, 0, 2) to (0, 0, -2), and the
             // parent's x of 3 is added to that. Moving alone would leave the box at z 2.
             p->transform().SetRotation(Quaternion::Euler(0, 180, 0));
         },
         {3, 0, -2}},
    };
    const Vector3 down{0, -1, 0}, above{0, 5, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene local;
        Scene::SetCurrent(&local);
        GameObject* grand = local.CreateGameObject("Grand");
        GameObject* parent = local.CreateGameObject("Parent", &grand->transform());
        GameObject* box = local.CreateGameObject("Box", &parent->transform());
        box->transform().SetLocalPosition({0, 0, 2});
        box->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
        GameObject* other = local.CreateGameObject("Other");
        other->transform().SetPosition({-6, 0, -2});
        for (int i = 0; i < 3; ++i) local.Frame(kStep);
        ASSERT_TRUE(Physics::Raycast(Vector3{0, 0, 2} + above, down, 10, ~0));
        c.act(grand, parent, box, other);
        local.Frame(kStep);
        EXPECT_TRUE(Physics::Raycast(c.expect + above, down, 10, ~0));
        EXPECT_FALSE(Physics::Raycast(Vector3{0, 0, 2} + above, down, 10, ~0)) << "still found where it was";
        // And it keeps following: the next change is seen too.
        box->transform().SetPosition(c.expect + Vector3{0, 0, 10});
        local.Frame(kStep);
        EXPECT_TRUE(Physics::Raycast(c.expect + Vector3{0, 0, 10} + above, down, 10, ~0));
        EXPECT_FALSE(Physics::Raycast(c.expect + above, down, 10, ~0));
    }
}

// Several physics components on one object watch its transform; however they come and go, a
// move reaches every one still on. Each collider stands one metre further along x.
TEST_F(PhysicsTest, EveryColliderOnAMovedObjectFollowsHoweverTheyCameAndWent) {
    struct Case {
        const char* what;
        int colliders;
        bool body;
        std::function<void(Scene&, std::vector<BoxCollider*>&)> act;
        // One entry per collider, in the order they were added, so the index is also the
        // collider's x offset.
        std::vector<bool> on;  // which colliders are in the world after
    };
    const Case cases[] = {
        {"two, the first off and on again", 2, false,
         [](Scene&, std::vector<BoxCollider*>& c) {
             c[0]->SetEnabled(false);
             c[0]->SetEnabled(true);
         },
         {true, true}},
        {"three and a kinematic body, the middle one off", 3, true,
         [](Scene&, std::vector<BoxCollider*>& c) { c[1]->SetEnabled(false); },
         {true, false, true}},
        {"five, more than the transform keeps", 5, false, [](Scene&, std::vector<BoxCollider*>&) {}, {true, true, true, true, true}},
        {"five, then back down to two", 5, false,
         [](Scene&, std::vector<BoxCollider*>& c) {
             for (int i : {0, 2, 4}) c[static_cast<std::size_t>(i)]->SetEnabled(false);
         },
         {false, true, false, true, false}},
        {"three, the first destroyed", 3, false,
         [](Scene& s, std::vector<BoxCollider*>& c) {
             s.Destroy(c[0]);
             s.Frame(kStep);  // the destruction lands
         },
         {false, true, true}},
    };
    const Vector3 down{0, -1, 0};
    // The boxes are 0.5 wide and 1 apart, so a ray at a whole x can meet only the collider of that
    // number. Checking by place also avoids the pointers, one of which a case may have destroyed.
    auto standsAt = [&down](float x, float z) { return Physics::Raycast({x, 5, z}, down, 10, ~0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene local;
        Scene::SetCurrent(&local);
        GameObject* go = local.CreateGameObject("Crowded");
        std::vector<BoxCollider*> colliders;
        for (int i = 0; i < c.colliders; ++i) {
            auto* box = go->AddComponent<BoxCollider>();
            box->SetSize({0.5f, 1, 0.5f});
            box->SetCenter({static_cast<float>(i), 0, 0});
            colliders.push_back(box);
        }
        if (c.body) go->AddComponent<Rigidbody>()->SetIsKinematic(true);
        for (int i = 0; i < 3; ++i) local.Frame(kStep);
        c.act(local, colliders);
        local.Frame(kStep);
        for (float z : {4.0f, -3.0f}) {  // two moves in a row, each seen
            go->transform().SetPosition({0, 0, z});
            local.Frame(kStep);
            for (std::size_t i = 0; i < c.on.size(); ++i) {
                SCOPED_TRACE("collider " + std::to_string(i) + " at z " + std::to_string(z));
                EXPECT_EQ(standsAt(static_cast<float>(i), z), c.on[i]);
                // The place left behind is z 0 for the first move and z 4 for the second. This
                // holds for colliders that are off as well, as they must be found nowhere.
                EXPECT_FALSE(standsAt(static_cast<float>(i), z == 4.0f ? 0.0f : 4.0f)) << "still found where it was";
            }
        }
    }
}

}  // namespace

// A kinematic body with no enabled collider touches nothing, so it stays out of the backend
// world; it comes in with a collider, as a dynamic body or held by a joint, and its motion
// reads as velocity either way.
TEST_F(PhysicsTest, KinematicBodyWithoutCollidersStaysOutOfTheWorldButKeepsItsVelocity) {
    Box("Ground", {0, -5, 0}, {10, 1, 10});
    GameObject* go = scene.CreateGameObject("Mover");
    auto* col = go->AddComponent<SphereCollider>();
    col->SetEnabled(false);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetIsKinematic(true);
    Steps(1);
    physics_detail::World* world = physics_detail::World::Find(scene);
    ASSERT_NE(world, nullptr);
    // The ground box is always in the world, so it is the base to which the mover adds 0 or 1.
    const int ground = 1;
    float x = 0;
    // Keeps x running on from one case to the next, so every step moves by the same 0.1 and no
    // jump back spoils the velocity.
    auto moveAndCheck = [&](int inWorld) {
        for (int i = 0; i < 3; ++i) {
            x += 0.1f;
            go->transform().SetPosition({x, 0, 0});
            Steps(1);
        }
        EXPECT_EQ(world->BackendWorldObjects(), ground + inWorld);
        EXPECT_NEAR(rb->velocity().x, 0.1f / kStep, 1e-2f);
        EXPECT_NEAR(rb->position().x, x, 1e-5f);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        int inWorld;
    };
    // The order matters: each entry starts from the state the one before it left. The collider is
    // off again when the joint is added, so only the joint can account for the mover being in the
    // world.
    const Case cases[] = {
        {"collider off", [] {}, 0},
        {"collider on", [&] { col->SetEnabled(true); }, 1},
        {"collider off again", [&] { col->SetEnabled(false); }, 0},
        {"joint to the world", [&] { go->AddComponent<FixedJoint>(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        moveAndCheck(c.inWorld);
    }
    // Dynamic, it falls under gravity though it has no collider.
    Destroy(go->GetComponent<FixedJoint>());
    GameObject* loose = scene.CreateGameObject("Loose");
    auto* looseBody = loose->AddComponent<Rigidbody>();
    looseBody->SetIsKinematic(true);
    // Lets the joint's destruction take effect and settles both kinematic bodies before the count
    // is taken. The one object added afterwards can then only be the loose body turning dynamic.
    Steps(1);
    const int before = world->BackendWorldObjects();
    looseBody->SetIsKinematic(false);
    Steps(5);
    EXPECT_EQ(world->BackendWorldObjects(), before + 1);
    EXPECT_LT(loose->transform().position().y, -0.01f);
}
