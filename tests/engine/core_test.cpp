/*
 * Pins down the engine core by running small scenes and comparing the results with exact expected
 * values: hook order, activation, deferred destruction, hierarchy lookups, transforms, prefabs,
 * fixed steps, events, random numbers and logging. The hook tests attach little components that
 * append to a vector, step the scene with Frame, and compare the ordered entries, so a call that
 * is extra, absent or out of place fails. Enabling and reparenting act at once, while Destroy
 * waits for the end of the frame. Time and Log are shared static state: the fixture resets Time
 * before each of its tests, and the log tests put their own settings back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

// Gives each test a fresh scene and a known clock. Time is static, so without the reset a time
// scale or fixed step set by one test would carry into the next. With the fixed step at 0 no
// FixedUpdate entries appear unless a test sets a step itself.
struct CoreTest : ::testing::Test {
    void SetUp() override {
        Time::Reset();
        Time::SetFixedDeltaTime(0);  // tests that want fixed steps ask for them
    }
    std::vector<std::string> log;  // outlives the scene, whose teardown still writes to it
    Scene scene;
    void Frame(float dt = 0.1f) { scene.Frame(dt); }
};

// Writes each hook it receives into a shared journal.
struct Journal : Component {
    // Not owned. Note dereferences it without a null check, so it must be set before the first
    // hook can fire.
    std::vector<std::string>* out = nullptr;
    std::string id;
    void Note(const char* hook) { out->push_back(id + "." + hook); }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

// Attaches a Journal that is ready to write from its very first hook. EndBuild delivers the
// held-back Awake, and OnEnable too if the object is active, so those entries are already in the
// vector when this returns.
Journal* AddJournal(GameObject* go, std::vector<std::string>& out, std::string id) {
    // Built inside a build so the fields are set before Awake runs.
    go->scene().BeginBuild();
    auto* j = go->AddComponent<Journal>();
    j->out = &out;
    j->id = std::move(id);
    go->scene().EndBuild();
    return j;
}

TEST_F(CoreTest, HooksRunInFrameOrderAndStartOnce) {
    GameObject* go = scene.CreateGameObject("a");
    AddJournal(go, log, "a");
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    log.clear();
    // A step equal to the frame time gives exactly one FixedUpdate per frame, which keeps the
    // expected list short. The steps come after Start and before Update.
    Time::SetFixedDeltaTime(0.1f);
    Frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    log.clear();
    // The second frame shows that Start is not repeated while the other hooks are.
    Frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(CoreTest, BuildDefersAwakeUntilTheWholeTreeExists) {
    struct Finder : Component {
        bool sawSibling = false;
        // Looks for an object that is created only after this component is added. It can be found
        // only if Awake is held back until EndBuild; run inside AddComponent, the lookup would
        // give null.
        void Awake() override { sawSibling = scene().Find("later") != nullptr; }
    };
    scene.BeginBuild();
    auto* finder = scene.CreateGameObject("first")->AddComponent<Finder>();
    scene.CreateGameObject("later");
    scene.EndBuild();
    EXPECT_TRUE(finder->sawSibling);
}

TEST_F(CoreTest, InactiveObjectsGetNoUpdatesAndKeepState) {
    GameObject* parent = scene.CreateGameObject("p");
    GameObject* child = scene.CreateGameObject("c", &parent->transform());
    AddJournal(child, log, "c");
    Frame();
    // Switching off the parent silences the child without touching the child's own flag.
    // activeInHierarchy depends on the ancestors, activeSelf does not, and that is how the child
    // comes back by itself when the parent does.
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    // Drops what the first frame and the deactivation wrote, so the next check sees only the
    // inactive frame.
    log.clear();
    Frame();
    EXPECT_TRUE(log.empty());
    // OnEnable arrives inside SetActive, with no frame needed. Awake and Start are absent because
    // both have already run once for this component.
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c.OnEnable"}));
}

TEST_F(CoreTest, StartWaitsForFirstActivation) {
    GameObject* go = scene.CreateGameObject("a");
    go->SetActive(false);
    // An inactive object still gets Awake when its component is added, but OnEnable and Start wait
    // for activation. The frame that follows must therefore add nothing.
    AddJournal(go, log, "a");
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake"}));
    go->SetActive(true);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
}

TEST_F(CoreTest, DestroyIsDeferredChildrenFirstAndRefsGoNull) {
    GameObject* parent = scene.CreateGameObject("p");
    GameObject* child = scene.CreateGameObject("c", &parent->transform());
    AddJournal(parent, log, "p");
    AddJournal(child, log, "c");
    // Refs are what can still be asked after the frame that destroys their targets. The raw
    // pointers parent and child must not be dereferenced from then on.
    Ref<GameObject> parentRef(parent);
    Ref<Journal> childJournal(child->GetComponent<Journal>());
    Frame();
    log.clear();
    // Only the parent is named here; the child goes with it because destruction covers the whole
    // subtree.
    scene.Destroy(parent);
    EXPECT_TRUE(parentRef);  // still answers until the end of the frame
    EXPECT_EQ(scene.Find("c"), child);
    // This frame writes two Update and two LateUpdate entries and then four teardown entries,
    // eight in all. The tail below takes the last four, and stepping back by 4 is valid only
    // because at least that many were written.
    Frame();
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childJournal);
    EXPECT_EQ(scene.Find("c"), nullptr);
    // The frame still ran for them, then children went first.
    const std::vector<std::string> tail(log.end() - 4, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"}));
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(CoreTest, DestroyingAComponentLeavesItsObject) {
    GameObject* go = scene.CreateGameObject("a");
    auto* c = go->AddComponent<Component>();
    scene.Destroy(c);
    Frame();
    // Null even for the base type, so the object's transform does not turn up in this lookup once
    // the added component is gone.
    EXPECT_EQ(go->GetComponent<Component>(), nullptr);
    EXPECT_EQ(scene.Find("a"), go);
}

TEST_F(CoreTest, ComponentLookupsFollowTheHierarchy) {
    struct Marker : Component {};
    GameObject* root = scene.CreateGameObject("root");
    GameObject* a = scene.CreateGameObject("a", &root->transform());
    GameObject* b = scene.CreateGameObject("b", &a->transform());
    // The deeper object gets its marker first, so finding ma from the root below proves that the
    // search follows the tree and not the order of adding.
    auto* mb = b->AddComponent<Marker>();
    auto* ma = a->AddComponent<Marker>();
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), ma);
    // The upward search starts at the object itself: b finds its own marker before the one on its
    // parent.
    EXPECT_EQ(b->GetComponentInParent<Marker>(), mb);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>().size(), 2u);
    // Hides both markers, since b sits under a. The default searches then find nothing, and
    // passing true brings inactive objects back in.
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true), ma);
    EXPECT_EQ(scene.FindObjectsOfType<Marker>().size(), 0u);
    EXPECT_EQ(scene.FindObjectsOfType<Marker>(true).size(), 2u);
    // The path is relative to the transform asked and leaves out its own name. A path that fails
    // at its last part gives null, not the deepest match.
    EXPECT_EQ(root->transform().Find("a/b"), &b->transform());
    EXPECT_EQ(root->transform().Find("a/x"), nullptr);
}

// A transform's cached world matrix is the plain matrix arithmetic to the bit (the physics
// compares these bits to tell a move), through a chain, with odd scales and signed zeros.
TEST_F(CoreTest, TransformWorldMatrixMatchesMatrixArithmeticBitForBit) {
    struct Pose {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    // Values picked to expose a different order of arithmetic: mixed magnitudes, mirrored and zero
    // scales, and a quaternion written with squared length 0.95 instead of 1. Negative zero
    // matters because it equals 0.0f under == but has different bits.
    const Pose poses[] = {
        {{-0.0f, 0.0f, -0.0f}, Quaternion::identity(), {1, 1, 1}},
        {{1.5f, -2.25f, 1e-7f}, Quaternion::Euler(33.3f, -71.7f, 12.9f), {1, -0.0f, 3}},
        {{1e6f, -1e-6f, 3.14159f}, Quaternion(0.3f, -0.1f, 0.9f, 0.2f), {-2, 0.5f, 1}},
        {{-0.0f, 7, -9}, Quaternion::Euler(-179.9f, 0.01f, 90), {1, 1, -1}},
    };
    // Each of the 4 poses takes each place in the chain, giving 4 * 4 * 4 = 64 combinations.
    for (const Pose& rootPose : poses)
        for (const Pose& midPose : poses)
            for (const Pose& leafPose : poses) {
                Scene s;
                GameObject* root = s.CreateGameObject("root");
                GameObject* mid = s.CreateGameObject("mid", &root->transform());
                GameObject* leaf = s.CreateGameObject("leaf", &mid->transform());
                Matrix4x4 expected;
                // Must go from root to leaf, because expected is built up as root * mid * leaf and
                // each turn multiplies its local matrix on the right.
                for (auto [go, pose] : {std::pair{root, &rootPose}, std::pair{mid, &midPose}, std::pair{leaf, &leafPose}}) {
                    go->transform().SetLocalPosition(pose->position);
                    go->transform().SetLocalRotation(pose->rotation);
                    go->transform().SetLocalScale(pose->scale);
                    const Transform& t = go->transform();
                    // Reads the pose back from the transform, so the reference uses the values the
                    // setters stored, whether or not they match the ones passed in.
                    const Matrix4x4 local = Matrix4x4::TRS(t.localPosition(), t.localRotation(), t.localScale());
                    expected = go == root ? local : expected * local;
                }
                const Matrix4x4& got = leaf->transform().localToWorldMatrix();
                // Compares raw bytes, since a float comparison would accept 0.0f for -0.0f and
                // hide the difference this test is after.
                ASSERT_EQ(std::memcmp(got.m, expected.m, sizeof got.m), 0)
                    << "root " << (&rootPose - poses) << " mid " << (&midPose - poses) << " leaf " << (&leafPose - poses);
                // What the physics sync rebuilds for a root drained without its matrix.
                const Transform& r = root->transform();
                const Matrix4x4 rebuilt = Transform::RootMatrix(r.localPosition(), r.localRotation(), r.localScale());
                ASSERT_EQ(std::memcmp(rebuilt.m, r.localToWorldMatrix().m, sizeof rebuilt.m), 0) << "root " << (&rootPose - poses);
            }
}

TEST_F(CoreTest, TransformKeepsWorldPoseAcrossReparenting) {
    GameObject* p = scene.CreateGameObject("p");
    p->transform().SetPosition({10, 0, 0});
    p->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    p->transform().SetLocalScale({2, 2, 2});
    GameObject* c = scene.CreateGameObject("c", &p->transform());
    c->transform().SetLocalPosition({0, 0, 1});
    // Parent turned +90 about up: its forward is +X, scaled by 2.
    EXPECT_EQ(c->transform().position(), Vector3(12, 0, 0));
    EXPECT_EQ(c->transform().forward(), Vector3(1, 0, 0));
    // The way back: (12, 0, 0) less the parent's position is (2, 0, 0), turned back it is (0, 0,
    // 2), and divided by the scale of 2 it is (0, 0, 1).
    EXPECT_EQ(p->transform().InverseTransformPoint({12, 0, 0}), Vector3(0, 0, 1));
    // Moving the parent moves the cached child.
    p->transform().SetPosition({0, 5, 0});
    // The child's position was read before the parent moved, so a stale cached value would still
    // say (12, 0, 0). The offset of (2, 0, 0) is now added to (0, 5, 0).
    EXPECT_EQ(c->transform().position(), Vector3(2, 5, 0));
    // With true the world pose is kept and the local values are rewritten: the parent's scale of 2
    // moves into the child's own local scale.
    c->transform().SetParent(nullptr, true);
    EXPECT_EQ(c->transform().position(), Vector3(2, 5, 0));
    EXPECT_EQ(c->transform().localScale(), Vector3(2, 2, 2));
    // With false the local numbers stay and the world pose changes instead. The local position is
    // still (2, 5, 0), now measured in the parent's turned and scaled space.
    c->transform().SetParent(&p->transform(), false);
    EXPECT_EQ(c->transform().localPosition(), Vector3(2, 5, 0));
    EXPECT_EQ(c->transform().GetSiblingIndex(), 0);
}

TEST_F(CoreTest, ReparentingIntoOwnSubtreeIsRefused) {
    GameObject* a = scene.CreateGameObject("a");
    GameObject* b = scene.CreateGameObject("b", &a->transform());
    // Accepting this would make a and b each other's parent, a loop that any walk up or down the
    // tree would never leave. The call changes neither link.
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(b->transform().parent(), &a->transform());
}

TEST_F(CoreTest, PrefabsBuildFreshTreesWithTheirIdentity) {
    // The builder receives a root that already exists and only fills it in. It runs once per
    // Instantiate, so each copy gets its own Lid.
    auto prefab = std::make_shared<Prefab>(Prefab{"Crate", [](GameObject& root) {
        root.scene().CreateGameObject("Lid", &root.transform());
    }});
    GameObject* one = scene.Instantiate(prefab, Vector3(1, 2, 3), Quaternion::identity());
    GameObject* two = scene.Instantiate(prefab);
    EXPECT_NE(one, two);
    EXPECT_EQ(one->name, "Crate");
    // Identity is the prefab's address, not its name, so two prefabs called the same could still
    // be told apart.
    EXPECT_EQ(one->prefab(), prefab.get());
    // Checked after the second copy is made: a builder working on a shared tree would have left
    // two children here.
    EXPECT_EQ(one->transform().childCount(), 1);
    EXPECT_EQ(one->transform().position(), Vector3(1, 2, 3));
}

TEST_F(CoreTest, FixedStepsFollowGameTimeAndNeverDivideByZero) {
    struct Counter : Component {
        int fixed = 0;
        float seenDelta = -1;
        void FixedUpdate() override {
            ++fixed;
            // During a fixed step deltaTime reports the step's length and not the frame's, so this
            // reads 0.02 while the frame is 0.1.
            seenDelta = Time::deltaTime();
        }
    };
    auto* c = scene.CreateGameObject("a")->AddComponent<Counter>();
    int physics = 0;
    scene.hooks.physicsStep += [&](float) { ++physics; };
    // A frame of 0.1 holds five steps of 0.02, and the physics hook is raised once for each of
    // them.
    Time::SetFixedDeltaTime(0.02f);
    Frame(0.1f);
    EXPECT_EQ(c->fixed, 5);
    EXPECT_EQ(physics, 5);
    EXPECT_FLOAT_EQ(c->seenDelta, 0.02f);
    // Scaled time stands still at 0, so a full frame passes without a step and the count stays at
    // 5.
    Time::SetTimeScale(0);
    Frame(0.1f);
    EXPECT_EQ(c->fixed, 5);
    Time::SetTimeScale(1);
    // A step of zero length means no fixed steps at all. Dividing the frame by it would give no
    // usable count.
    Time::SetFixedDeltaTime(0);
    Frame(0.1f);
    EXPECT_EQ(c->fixed, 5);
    // A long hitch is clamped to the maximum frame time.
    Time::SetFixedDeltaTime(0.02f);
    Frame(10.0f);
    EXPECT_NEAR(Time::deltaTime(), 1.0f / 3.0f, 1e-6);
}

// Changes one component makes to another during the Update pass. The pass keeps registration
// order: a change behind the current place shows in this pass, one ahead of it in the next.
TEST_F(CoreTest, StepsFollowChangesMadeDuringThePass) {
    struct Stepper : Component {
        std::vector<std::string>* out = nullptr;
        std::string id;
        std::function<void()> once;
        void Update() override {
            out->push_back(id + ".U");
            // Empties the field before calling, so the action runs in one pass only and the next
            // frame shows its settled effect.
            if (once) std::exchange(once, nullptr)();
        }
        void LateUpdate() override { out->push_back(id + ".L"); }
    };
    // One scenario: before runs between frames, act runs inside the actor's Update, first is the
    // log of that frame and second the log of the one after.
    struct Case {
        const char* what;
        char actor;
        std::function<void(Stepper* a, Stepper* b, Stepper* c)> before, act;
        std::vector<std::string> first, second;
    };
    const std::vector<std::string> all{"a.U", "b.U", "c.U", "a.L", "b.L", "c.L"};
    const auto none = [](Stepper*, Stepper*, Stepper*) {};
    const std::vector<Case> cases{
        {"a enables c", 'a', [](Stepper*, Stepper*, Stepper* c) { c->SetEnabled(false); },
         [](Stepper*, Stepper*, Stepper* c) { c->SetEnabled(true); }, all, all},
        {"c enables a", 'c', [](Stepper* a, Stepper*, Stepper*) { a->SetEnabled(false); },
         [](Stepper* a, Stepper*, Stepper*) { a->SetEnabled(true); }, {"b.U", "c.U", "a.L", "b.L", "c.L"}, all},
        {"a disables c", 'a', none, [](Stepper*, Stepper*, Stepper* c) { c->SetEnabled(false); },
         {"a.U", "b.U", "a.L", "b.L"}, {"a.U", "b.U", "a.L", "b.L"}},
        {"a deactivates c", 'a', none, [](Stepper*, Stepper*, Stepper* c) { c->gameObject()->SetActive(false); },
         {"a.U", "b.U", "a.L", "b.L"}, {"a.U", "b.U", "a.L", "b.L"}},
        {"a activates c", 'a', [](Stepper*, Stepper*, Stepper* c) { c->gameObject()->SetActive(false); },
         [](Stepper*, Stepper*, Stepper* c) { c->gameObject()->SetActive(true); }, all, all},
        {"c turns a off and on: a keeps its place", 'c', none,
         [](Stepper* a, Stepper*, Stepper*) {
             // By now a has had its turn. It must neither run twice in this pass nor move behind c
             // in the next.
             a->gameObject()->SetActive(false);
             a->gameObject()->SetActive(true);
         },
         all, all},
        {"b moves c under a", 'b', none,
         [](Stepper* a, Stepper*, Stepper* c) { c->transform().SetParent(&a->transform()); }, all, all},
        {"a destroys c: it answers until the frame ends", 'a', none,
         [](Stepper*, Stepper*, Stepper* c) { Destroy(c->gameObject()); }, all, {"a.U", "b.U", "a.L", "b.L"}},
        {"a turns c off and on: c runs this pass, in its place", 'a', none,
         [](Stepper*, Stepper*, Stepper* c) {
             // Here c is still ahead of the walk, so after the round trip it runs once, in its old
             // place, and not twice.
             c->SetEnabled(false);
             c->SetEnabled(true);
         },
         all, all},
        {"b switches c off and adds d: d comes after the gap c left", 'b', none,
         [](Stepper* a, Stepper*, Stepper* c) {
             c->SetEnabled(false);
             // No build is needed: Stepper has no hook that fires on adding, and d's first Update
             // comes a frame later, when out and id are set. Although d sits on a's object, it
             // runs after b, because order follows registration and not the object.
             auto* d = a->gameObject()->AddComponent<Stepper>();
             d->out = a->out;
             d->id = "d";
         },
         {"a.U", "b.U", "a.L", "b.L"}, {"a.U", "b.U", "d.U", "a.L", "b.L", "d.L"}},
        {"b disables itself", 'b', none, [](Stepper*, Stepper* b, Stepper*) { b->SetEnabled(false); },
         {"a.U", "b.U", "c.U", "a.L", "c.L"}, {"a.U", "c.U", "a.L", "c.L"}},
        {"b adds d: it starts next frame, last", 'b', none,
         [](Stepper* a, Stepper*, Stepper*) {
             auto* d = a->gameObject()->AddComponent<Stepper>();
             d->out = a->out;
             d->id = "d";
         },
         all, {"a.U", "b.U", "c.U", "d.U", "a.L", "b.L", "c.L", "d.L"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> out;
        Scene local;
        Stepper* s[3];
        for (int i = 0; i < 3; ++i) {
            s[i] = local.CreateGameObject(std::string(1, static_cast<char>('a' + i)))->AddComponent<Stepper>();
            s[i]->out = &out;
            s[i]->id = std::string(1, static_cast<char>('a' + i));
        }
        // A settling frame, so that all three have started before the scenario begins.
        local.Frame(0.1f);
        k.before(s[0], s[1], s[2]);
        // The actor's letter picks the index, for example 'c' - 'a' = 2. Capturing by reference is
        // fine because the action is used up within the next frame, while k and s are still alive.
        s[k.actor - 'a']->once = [&] { k.act(s[0], s[1], s[2]); };
        out.clear();
        local.Frame(0.1f);
        EXPECT_EQ(out, k.first);
        out.clear();
        // In the case that destroys c, s[2] no longer points at a live component after this pass,
        // so only the log is read from here on.
        local.Frame(0.1f);
        EXPECT_EQ(out, k.second);
    }
}

// The walk keeps its place when the list it walks outgrows its storage under it.
TEST_F(CoreTest, AStepListThatGrowsDuringItsPassKeepsItsOrder) {
    struct Counter : Component {
        std::vector<int>* out = nullptr;
        int id = 0;
        std::function<void()> once;
        // Started but switched off at once: never on the list until switched on again.
        void Start() override {
            // Start runs ahead of Update in the same frame, so these components leave without a
            // single Update, and only 0 and 1 are logged.
            if (id >= 2) SetEnabled(false);
        }
        void Update() override {
            out->push_back(id);
            if (once) std::exchange(once, nullptr)();
        }
    };
    std::vector<int> out;
    Scene local;
    std::vector<Counter*> all;
    for (int i = 0; i < 200; ++i) {
        auto* c = local.CreateGameObject("c" + std::to_string(i))->AddComponent<Counter>();
        c->out = &out;
        c->id = i;
        all.push_back(c);
    }
    local.Frame(0.1f);
    EXPECT_EQ(out, (std::vector<int>{0, 1}));
    // The second turns the rest on: the list goes from two to 200, every one behind the walk's
    // place, so all run in this same pass, in order.
    all[1]->once = [&] {
        // These have already started, so switching them on is enough for them to run in this pass.
        // The 198 additions force the list to grow while component 1 is being called; a walk
        // holding a pointer into the old storage would lose its place.
        for (int i = 2; i < 200; ++i) all[static_cast<std::size_t>(i)]->SetEnabled(true);
    };
    out.clear();
    local.Frame(0.1f);
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(out, expected);
}

TEST_F(CoreTest, EventsCallInOrderAndSurviveChangesDuringARaise) {
    Event<int> e;
    std::vector<std::string> calls;
    int second = 0;
    e += [&](int v) { calls.push_back("a" + std::to_string(v)); };
    // The += yields a token, kept in second. The handlers capture second by reference, so the last
    // one sees the value assigned here.
    second = e += [&](int v) {
        calls.push_back("b" + std::to_string(v));
        // Added while Raise is running, so it is not called until the next one. The b handler runs
        // only once, which is why a single late2 appears.
        e += [&](int w) { calls.push_back("late" + std::to_string(w)); };
    };
    e += [&](int v) {
        calls.push_back("c" + std::to_string(v));
        // The second Raise removes the same token again; with b already gone this has no effect on
        // the others.
        e -= second;
    };
    e.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1"}));
    calls.clear();
    e.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "c2", "late2"}));
    e.Clear();
    EXPECT_TRUE(e.Empty());
}

TEST(RandomTest, SeededAndWithinBounds) {
    // Two generators with the same seed must agree as long as they make the same calls in the same
    // order.
    RandomGenerator a(42), b(42);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        // The upper bound is excluded for integers: 15 to 20 gives 15 through 19, and the flags
        // check that both ends really occur. The float version may reach its upper bound.
        const int x = a.Range(15, 20);
        EXPECT_EQ(x, b.Range(15, 20));
        ASSERT_GE(x, 15);
        ASSERT_LT(x, 20);
        sawLow |= x == 15;
        sawHigh |= x == 19;
        const float f = a.Range(-1.0f, 1.0f);
        // The result is thrown away; the call only keeps b in step with a for the next comparison.
        b.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // An empty or reversed range gives back the first bound.
    EXPECT_EQ(a.Range(5, 5), 5);
    EXPECT_EQ(a.Range(5, 2), 5);
    // Negative spans and the full int range do not overflow.
    const int wide = a.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // The span here is 4294967295, which does not fit in an int, and the top value itself stays
    // excluded.
    EXPECT_LT(wide, std::numeric_limits<int>::max());
}

TEST(LogTest, FilterDropsPlainLinesForSinksToo) {
    std::vector<std::string> seen;
    // The sink captures a local by reference, so it has to be removed by its token before this
    // test returns.
    const int token = Log::AddSink([&](LogLevel, const std::string& m) { seen.push_back(m); });
    Log::SetStderr(false);
    Log::SetFilter(LogLevel::Warning);
    Log::Log("plain");
    Log::Warning("warn");
    Log::Error("err");
    // Filter and stderr output are process-wide, so both are put back for the tests that follow.
    Log::SetFilter(LogLevel::Log);
    Log::RemoveSink(token);
    Log::SetStderr(true);
    EXPECT_EQ(seen, (std::vector<std::string>{"warn", "err"}));
}

}  // namespace

namespace {

TEST(LogTest, FileRotatesPastItsSize) {
    // Must be a writable array, because mkdtemp replaces the X characters in place with the name
    // it made.
    char pattern[] = "/tmp/dd-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    Log::SetStderr(false);
    Log::OpenFile(dir, 200);
    // The text "warning: line N" alone is 15 or 16 characters, so 30 lines come to at least 470
    // and must pass the limit of 200.
    for (int i = 0; i < 30; ++i) Log::Warning("line " + std::to_string(i));
    // Closed before the sizes and contents are read, so that nothing is left waiting in a buffer.
    Log::CloseFile();
    Log::SetStderr(true);
    EXPECT_TRUE(std::filesystem::exists(dir + "/dashderby.log.1"));
    // The 20 bytes above the limit leave room for the line that carries the file past it.
    EXPECT_LE(std::filesystem::file_size(dir + "/dashderby.log"), 220u);
    std::ifstream current(dir + "/dashderby.log");
    const std::string text((std::istreambuf_iterator<char>(current)), {});
    // The newest line must be in the current file, not in the one that was rotated away.
    EXPECT_NE(text.find("warning: line 29"), std::string::npos);
    // The checks above use EXPECT, so the directory is removed even when one of them fails.
    std::filesystem::remove_all(dir);
}

}  // namespace
