/*
 * Moves a probe into a group of colliders and counts what a ColliderListener above them passes on.
 * Adding the listener puts a ColliderBridge on the colliders it finds, and a touch goes from the
 * part through its bridge to the listeners registered there, which raise their own events. Parts
 * therefore have to exist before the listener is added. The fixture builds parts and probe, and
 * Visit makes one touch and one release.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/tools/ColliderListener.h"

using namespace engine;
using ToolScripts::ColliderBridge::ColliderBridge;
using ToolScripts::ColliderBridge::ColliderListener;

namespace {

struct ColliderRelayTest : ::testing::Test {
    void SetUp() override {
        // Physics state is shared between tests, so it is cleared both before and after each one.
        Physics::Reset();
        Time::Reset();
    }
    void TearDown() override { Physics::Reset(); }

    GameObject* Part(const std::string& name, float x, bool trigger, Transform* parent) {
        GameObject* go = scene.CreateGameObject(name, parent);
        // Sets the world position, so x is where the part stands whatever its parent.
        go->transform().SetPosition({x, 0, 0});
        auto* box = go->AddComponent<BoxCollider>();
        box->SetIsTrigger(trigger);
        return go;
    }
    // A racer-style probe: a frozen dynamic body moved by code, so it touches static parts.
    GameObject* Probe() {
        GameObject* go = scene.CreateGameObject("Probe");
        go->transform().SetPosition({0, 20, 0});
        go->AddComponent<SphereCollider>()->SetRadius(0.3f);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetUseGravity(false);
        rb->SetConstraints(RigidbodyConstraints::FreezeAll);
        return go;
    }
    // Touches the part at x, then leaves it.
    void Visit(GameObject* probe, float x) {
        // Two frames at the part let the touch register, and parking at y = 20 ends it, so the
        // next visit counts as a new enter. Parts stand 5 apart, so the probe meets one at a time.
        probe->transform().SetPosition({x, 0, 0});
        scene.Frame(0.02f);
        scene.Frame(0.02f);
        probe->transform().SetPosition({x, 20, 0});
        scene.Frame(0.02f);
    }

    Scene scene;
};

TEST_F(ColliderRelayTest, RelaysEveryPartOnceAndItsOwnColliderTwice) {
    struct Case {
        const char* name;
        bool trigger;
    };
    for (const Case& c : {Case{"solid parts", false}, Case{"trigger parts", true}}) {
        SCOPED_TRACE(c.name);
        Physics::Reset();
        GameObject* root = Part("Obstacle", 0, c.trigger, nullptr);
        Part("Arm", 5, c.trigger, &root->transform());
        GameObject* hand = Part("Hand", 10, c.trigger, &root->transform());
        hand->SetActive(false);  // inactive parts are found too
        auto* listener = root->AddComponent<ColliderListener>();
        Part("Late", 15, c.trigger, &root->transform());  // after the listener: not relayed
        // Switched on only after the listener has searched, so a hit on Hand proves it was found
        // while inactive.
        hand->SetActive(true);
        int hits = 0;
        std::vector<std::string> seen;
        listener->onCollisionEnter += [&](const Collision& col) {
            ++hits;
            seen.push_back(col.gameObject->name);
        };
        listener->onTriggerEnter += [&](Collider& other) {
            ++hits;
            seen.push_back(other.gameObject()->name);
        };
        // Obstacle, Arm and Hand; Late came after the search.
        EXPECT_EQ(listener->colliders.size(), 3u);
        GameObject* probe = Probe();
        scene.Frame(0.02f);

        struct Stop {
            float x;
            int expected;
        };
        for (const auto& v : {Stop{0, 2}, Stop{5, 1}, Stop{10, 1}, Stop{15, 0}}) {
            SCOPED_TRACE(v.x);
            hits = 0;
            Visit(probe, v.x);
            EXPECT_EQ(hits, v.expected);
        }
        // The events name the object that came in, not the part it touched.
        for (const std::string& name : seen) EXPECT_EQ(name, "Probe");
        engine::Destroy(root);
        engine::Destroy(probe);
        scene.Frame(0.02f);
    }
}

TEST_F(ColliderRelayTest, DeliversOnlyToListenersThatStillExist) {
    GameObject* group = scene.CreateGameObject("Group");
    // Has no collider of its own, so each listener hears one touch of Arm once.
    GameObject* root = scene.CreateGameObject("Obstacle", &group->transform());
    Part("Arm", 5, true, &root->transform());
    auto* inner = root->AddComponent<ColliderListener>();
    auto* outer = group->AddComponent<ColliderListener>();
    int innerHits = 0;
    int outerHits = 0;
    inner->onTriggerEnter += [&](Collider&) { ++innerHits; };
    outer->onTriggerEnter += [&](Collider&) { ++outerHits; };
    auto* bridge = root->transform().GetChild(0)->gameObject()->GetComponent<ColliderBridge>();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->_listeners.size(), 2u);  // one bridge, both listeners on it

    GameObject* probe = Probe();
    scene.Frame(0.02f);
    Visit(probe, 5);
    EXPECT_EQ(innerHits, 1);
    EXPECT_EQ(outerHits, 1);

    // The cast to Component destroys the listener alone; its object and the parts below stay.
    engine::Destroy(static_cast<Component*>(outer));
    scene.Frame(0.02f);
    Visit(probe, 5);
    EXPECT_EQ(innerHits, 2);
    EXPECT_EQ(outerHits, 1);

    bridge->AddListener(nullptr);  // refused, logged
    bridge->AddListener(inner);    // already there
    // The count goes from 2 to 3; a duplicate entry for inner would have made it 4.
    Visit(probe, 5);
    EXPECT_EQ(innerHits, 3);
}

}  // namespace
