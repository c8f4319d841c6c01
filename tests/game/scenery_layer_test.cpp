// Solid static stage scenery sits on a layer racer capsules ignore: a racer standing in road,
// rails or platforms is told nothing (and costs no pair tests), while obstacles, triggers,
// bodies and objects a stage file puts on a layer of its own keep theirs, and queries and
// props still meet the scenery.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/course/SceneryLayer.h"
#include "game/course/StageComponents.h"
#include "game/course/TemplateLoader.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/scene/Characters.h"
#include "game/tools/ColliderListener.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;

// Parts 10 m apart along x, each a slab the racer's feet stand in.
const char* kStage = R"({
 "name": "Scenery",
 "children": [
  {"name": "Path", "components": [{"type": "SplineComputer", "splineType": "linear", "points": [[0,0,-30],[0,0,-20]]}]},
  {"name": "Road", "components": [{"type": "RoadMesh", "spline": "Path"}]},
  {"name": "Floor", "tag": "Ground", "position": [0,0,0], "components": [{"type": "BoxCollider", "size": [2,0.5,2]}]},
  {"name": "Rail", "position": [10,0,0], "components": [{"type": "BoxCollider", "size": [2,0.5,2]}]},
  {"name": "Wall", "tag": "Obstacle", "position": [20,0,0], "components": [{"type": "BoxCollider", "size": [2,0.5,2]}]},
  {"name": "Gate", "tag": "FallingRoad", "position": [30,0,0], "components": [{"type": "BoxCollider", "size": [2,0.5,2], "isTrigger": true}]},
  {"name": "Both", "tag": "MovePoint", "position": [40,0,0], "components": [
   {"type": "BoxCollider", "size": [2,0.5,2]}, {"type": "BoxCollider", "size": [2,2,2], "isTrigger": true}]},
  {"name": "Prop", "tag": "Ground", "position": [50,0,0], "components": [
   {"type": "BoxCollider", "size": [2,0.5,2]}, {"type": "Rigidbody", "isKinematic": true}],
   "children": [{"name": "PropPart", "tag": "Ground", "components": [{"type": "BoxCollider", "size": [2,0.5,2]}]}]},
  {"name": "Marked", "tag": "Ground", "layer": 5, "position": [60,0,0], "components": [{"type": "BoxCollider", "size": [2,0.5,2]}]},
  {"name": "Bare", "position": [70,0,0]},
  {"name": "Swinger", "position": [80,0,0], "components": [{"type": "AnimationScript", "animatePhysics": true, "animations": [
   {"target": "Swinger/Arm", "startValue": [0,3,0], "destValue": [0,3,0]}]}],
   "children": [{"name": "Arm", "position": [0,3,0], "components": [{"type": "BoxCollider", "size": [0.5,0.5,0.5]}],
    "children": [{"name": "Head", "tag": "Obstacle", "position": [0,-3,0], "components": [{"type": "BoxCollider", "size": [2,0.5,2]}]}]}]}
 ]
})";

struct SceneryLayerTest : ::testing::Test {
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        Log::SetStderr(false);
        Scene::SetCurrent(&scene);
        Course::RegisterStageComponents();
        scene.BeginBuild();
        const PrefabRef prefab = Course::TemplateLoader::LoadJson(nlohmann::json::parse(kStage), "scenery.json");
        stage = prefab ? scene.Instantiate(prefab) : nullptr;
        GameObject* root = scene.CreateGameObject("Racer");
        root->SetLayer(Characters::kLaunchLayer);
        root->AddComponent<Rigidbody>()->SetIsKinematic(true);
        root->transform().SetPosition({0, 0, 500});
        GameObject* model = Characters::SpawnCharacter(scene, 0, &root->transform());
        racer = root->AddComponent<TLX_ActorControllerBase>();
        racer->characters = {model->GetComponent<TLX_CharacterBase>()};
        scene.EndBuild();
        Frames(2);
        auto* relay = racer->ColliderListener.get();
        relay->onCollisionEnter.Add([this](const Collision& c) { heard.push_back(c.gameObject->name); });
        relay->onTriggerEnter.Add([this](Collider& c) { heard.push_back(c.gameObject()->name + " (trigger)"); });
    }
    void TearDown() override {
        Scene::SetCurrent(nullptr);
        Log::SetStderr(true);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kDt);
    }
    GameObject* Part(const std::string& name) {
        for (Transform* t : stage->transform().children())
            if (t->gameObject()->name == name) return t->gameObject();
        return nullptr;
    }
    // What the racer's relay hears while its feet stand in the spot, then after it leaves.
    std::vector<std::string> Visit(Vector3 spot) {
        heard.clear();
        racer->transform().SetPosition(spot);
        Frames(3);
        racer->transform().SetPosition({0, 0, 500});
        Frames(2);
        return heard;
    }

    Scene scene;
    GameObject* stage = nullptr;
    TLX_ActorControllerBase* racer = nullptr;
    std::vector<std::string> heard;
};

TEST_F(SceneryLayerTest, OnlySolidStaticUnflaggedPartsMoveToTheSceneryLayer) {
    ASSERT_NE(stage, nullptr);
    struct Case {
        const char* part;
        int layer;
    };
    const Case cases[] = {
        {"Road", Course::kSceneryLayer},   // the generated road and its collider
        {"Floor", Course::kSceneryLayer},
        {"Rail", Course::kSceneryLayer},   // untagged is scenery too
        {"Wall", 0},                       // a hit on it fails a racer
        {"Gate", 0},                       // triggers must still be entered
        {"Both", 0},                       // a trigger shares the solid part's object
        {"Prop", 0},                       // a body decides its own layer
        {"Marked", 5},                     // the stage file's own layer stays
        {"Bare", 0},                       // nothing to collide with
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        GameObject* part = Part(c.part);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->layer(), c.layer);
    }
    EXPECT_EQ(Part("Prop")->transform().GetChild(0)->gameObject()->layer(), 0);  // a child of a body
    // A physics animation's part gets a body, which carries the obstacle under it.
    EXPECT_EQ(Part("Swinger")->transform().GetChild(0)->gameObject()->layer(), 0);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Characters::kRacerLayer, Course::kSceneryLayer));
}

TEST_F(SceneryLayerTest, ARacerHearsObstaclesAndTriggersButNotScenery) {
    ASSERT_NE(stage, nullptr);
    struct Case {
        Vector3 spot;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {{0, -0.1f, -25}, {}},  // in the generated road
        {{0, 0, 0}, {}},
        {{10, 0, 0}, {}},
        {{20, 0, 0}, {"Wall"}},
        {{30, 0, 0}, {"Gate (trigger)"}},
        {{40, 0, 0}, {"Both", "Both (trigger)"}},
        {{60, 0, 0}, {"Marked"}},
        {{80, 0, 0}, {"Head"}},  // on the animated arm's body
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spot.x);
        std::vector<std::string> heard = Visit(c.spot);
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard, c.heard);
    }
}

TEST_F(SceneryLayerTest, QueriesAndPropsStillMeetTheScenery) {
    ASSERT_NE(stage, nullptr);
    // The slide road's probe and the trampoline's mask leave out only the racers' own layers.
    const int slideMask = Physics::DefaultRaycastLayers & ~((1 << Characters::kRacerLayer) | (1 << Characters::kRagdollLayer));
    for (float x : {0.0f, 10.0f}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({x, 5, 0}, Vector3::down(), hit, 10, slideMask));
        EXPECT_NEAR(hit.point.y, 0.25f, 1e-3f);
    }
    RaycastHit road;
    ASSERT_TRUE(Physics::Raycast({0, 5, -25}, Vector3::down(), road, 10, slideMask));
    EXPECT_EQ(road.collider->gameObject(), Part("Road"));
    // A loose ball and a ragdoll's part land on the floor and stay on it.
    for (int layer : {0, Characters::kRagdollLayer}) {
        SCOPED_TRACE(layer);
        GameObject* ball = scene.CreateGameObject("Ball");
        ball->SetLayer(layer);
        ball->transform().SetPosition({0.3f, 2, 0.3f});
        ball->AddComponent<SphereCollider>()->SetRadius(0.2f);
        ball->AddComponent<Rigidbody>();
        Frames(100);
        EXPECT_NEAR(ball->transform().position().y, 0.45f, 0.05f);
        Destroy(ball);
        Frames(1);
    }
}

}  // namespace
