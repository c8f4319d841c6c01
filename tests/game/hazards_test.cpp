// The hazards' own maths on small scenes: the cannon's crack band, fire and pull, the ball's
// bounce, the hammer's wave and crack over time, the explosion's shared fade and pool, and the
// ground probe's report.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "game/course/qo_road.h"
#include "game/scene/Effects.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/ExplosionManager.h"
#include "game/traversal/HazardEffects.h"
#include "game/traversal/TLX_CannonScript.h"
#include "game/traversal/TLX_HammerEffectScript.h"
#include "game/traversal/qo_test_jump.h"

using namespace engine;
using ToolScripts::AnimationData;
using ToolScripts::AnimationScript;
using ToolScripts::TLX_CannonReflect;
using ToolScripts::TLX_CannonScript;
using ToolScripts::TLX_HammerEffectScript;

namespace {

constexpr float kDt = 1.0f / 60.0f;

struct HazardScene : ::testing::Test {
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        Random::InitState(5);
        Scene::SetCurrent(&scene);
    }
    void TearDown() override { Scene::SetCurrent(nullptr); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kDt);
    }
    SpriteRenderer* Sprite(const char* name, Transform* parent) {
        return scene.CreateGameObject(name, parent)->AddComponent<SpriteRenderer>();
    }
    Scene scene;
};

// One cannon on the road's centre line: its ball flies along +x, its crack lies on the road.
struct CannonTest : HazardScene {
    void SetUp() override {
        HazardScene::SetUp();
        scene.BeginBuild();
        holder = scene.CreateGameObject("Cannon");
        holder->transform().SetPosition({0, 0.05f, 10});
        barrel = scene.CreateGameObject("Barrel", &holder->transform());
        ball = scene.CreateGameObject("Ball", &holder->transform());
        ball->transform().SetLocalPosition({-2, 1.3f, 0});
        ball->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
        ball->AddComponent<SphereCollider>()->SetRadius(0.3f);
        body = ball->AddComponent<Rigidbody>();
        body->SetMass(500);
        body->SetUseGravity(false);
        ball->AddComponent<TLX_CannonReflect>();
        crack = Sprite("Crack", &holder->transform());
        crack->transform().SetLocalPosition({0, -0.035f, 0});
        animation = holder->AddComponent<AnimationScript>();
        for (GameObject* target : {barrel, barrel}) {  // two barrels, one ball: a mismatch to survive
            AnimationData d;
            d.transform = target;
            animation->animations.push_back(d);
        }
        cannon = holder->AddComponent<TLX_CannonScript>();
        cannon->cannonAnimation = animation;
        cannon->balls = {ball};
        cannon->crackSprites = {crack};
        scene.EndBuild();
        Frames(1);
    }
    void Land(float previousY, float x, float y) {
        cannon->_crackSpritesAnimSteps[0] = -1;
        cannon->_ballsPreviousYPosition[0] = previousY;
        ball->transform().SetLocalPosition({x, y, 0.4f});
        body->SetIsKinematic(true);  // stays where the case puts it
        Frames(1);
    }
    GameObject* holder = nullptr;
    GameObject* barrel = nullptr;
    GameObject* ball = nullptr;
    Rigidbody* body = nullptr;
    SpriteRenderer* crack = nullptr;
    AnimationScript* animation = nullptr;
    TLX_CannonScript* cannon = nullptr;
};

TEST_F(CannonTest, OnlyALandingInsideTheMiddleBandCracksTheRoad) {
    struct Case {
        float previousY, x, y;
        bool cracks;
    };
    const Case cases[] = {
        {0.5f, 0.1f, 0.25f, true},     // came down through the radius near the middle
        {0.5f, -0.29f, 0.29f, true},   // just inside the band
        {0.5f, 0.3f, 0.25f, false},    // the band is open at 0.3
        {0.5f, -0.35f, 0.25f, false},  // beside the band
        {0.25f, 0.0f, 0.2f, false},    // already low on the previous frame
        {0.3f, 0.0f, 0.2f, false},     // previous height exactly at the radius is not above it
        {0.5f, 0.0f, 0.3f, false},     // not below the radius
    };
    EXPECT_FLOAT_EQ(cannon->_ballRadius, 0.3f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " from " << c.previousY << " to " << c.y);
        const Vector3 before = crack->transform().position();
        Land(c.previousY, c.x, c.y);
        EXPECT_EQ(cannon->_crackSpritesAnimSteps[0] == 0, c.cracks);
        EXPECT_FLOAT_EQ(cannon->_ballsPreviousYPosition[0], c.y);
        const Vector3 after = crack->transform().position();
        if (c.cracks) {
            const Vector3 at = ball->transform().position();
            EXPECT_NEAR(after.x, at.x, 1e-5f);
            EXPECT_NEAR(after.z, at.z, 1e-5f);
        } else {
            EXPECT_EQ(after, before);
        }
        EXPECT_NEAR(after.y, 0.015f, 1e-5f);  // the crack keeps its own height
    }
}

TEST_F(CannonTest, ACrackFadesInItsSecondHalfAndRestartsWhenHitAgain) {
    EXPECT_EQ(crack->color.a, 0);  // nothing on the road before a landing
    Land(0.5f, 0, 0.2f);
    Frames(24);  // 0.4 s at 0.75 a second: progress 0.3, still opaque
    EXPECT_NEAR(cannon->_crackSpritesAnimSteps[0], 0.3f, 1e-4f);
    EXPECT_FLOAT_EQ(crack->color.a, 1.0f);
    Frames(24);  // progress 0.6: alpha 2 - 1.2
    EXPECT_NEAR(crack->color.a, 0.8f, 1e-4f);
    cannon->_ballsPreviousYPosition[0] = 0.5f;  // lands again while fading
    Frames(1);
    EXPECT_FLOAT_EQ(cannon->_crackSpritesAnimSteps[0], 0.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(crack->color.a, 1.0f);
    Frames(120);  // runs out and stays at 1, drawn transparent
    EXPECT_FLOAT_EQ(cannon->_crackSpritesAnimSteps[0], 1.0f);
    EXPECT_FLOAT_EQ(crack->color.a, 0.0f);
}

TEST_F(CannonTest, FiringRelaunchesFromTheMuzzleAndOnlyFiredBallsArePulledDown) {
    const Vector3 muzzle = cannon->_ballsDefaultPositions[0];
    EXPECT_EQ(muzzle, Vector3(-2, 1.35f, 10));
    Frames(30);  // not fired: no gravity, no pull
    EXPECT_EQ(ball->transform().position(), muzzle);
    EXPECT_FALSE(cannon->_ballFired[0]);

    ball->transform().SetPosition({5, 5, 5});
    cannon->Fire(0);
    EXPECT_TRUE(cannon->_ballFired[0]);
    EXPECT_EQ(ball->transform().position(), muzzle);
    const Vector3 v = body->velocity();
    EXPECT_NEAR(v.x, 3, 1e-4f);  // up plus the ball's forward (+x), times 3
    EXPECT_NEAR(v.y, 3, 1e-4f);
    EXPECT_NEAR(v.z, 0, 1e-4f);
    // 9800 down on a body of 500 in force mode: 19.6 a second squared.
    const float t0 = Time::time();
    Frames(6);
    const float flown = Time::time() - t0;
    const float steps = std::floor(flown / Time::fixedDeltaTime() + 1e-3f);
    EXPECT_NEAR(body->velocity().y, 3 - 19.6f * steps * Time::fixedDeltaTime(), 1e-3f);
    EXPECT_NEAR(body->velocity().x, 3, 1e-3f);

    cannon->Fire(7);  // past the balls: nothing, no fault
    cannon->Fire(-1);
}

TEST_F(CannonTest, TheBarrelFiresAtItsStepAndABarrelWithoutABallFiresNothing) {
    ball->transform().SetPosition({5, 5, 5});
    body->SetIsKinematic(true);
    animation->Tick(0);  // the first update only ends the (empty) start hold
    animation->Tick(0.44f);
    EXPECT_FALSE(cannon->_ballFired[0]);
    animation->Tick(0.02f);  // both entries pass 0.45; entry 1 has no ball
    EXPECT_TRUE(cannon->_ballFired[0]);
    EXPECT_EQ(ball->transform().position(), cannon->_ballsDefaultPositions[0]);
}

TEST_F(CannonTest, ABallHopsOnOffScenerySkipsBodies) {
    auto* reflect = ball->GetComponent<TLX_CannonReflect>();
    ASSERT_EQ(reflect->rigid.get(), body);
    GameObject* racer = scene.CreateGameObject("Racer");
    Rigidbody* racerBody = racer->AddComponent<Rigidbody>();
    struct Case {
        Rigidbody* other;
        Vector3 after;
    };
    for (const Case& c : {Case{racerBody, {0, -7, 1}}, Case{nullptr, {3, 3, 0}}}) {
        body->SetVelocity({0, -7, 1});
        Collision hit;
        hit.rigidbody = c.other;
        reflect->OnCollisionEnter(hit);
        EXPECT_NEAR((body->velocity() - c.after).magnitude(), 0, 1e-4f);
    }
}

// Two hammers strike together; waves grow and fade, cracks show a little later.
struct HammerTest : HazardScene {
    void SetUp() override {
        HazardScene::SetUp();
        scene.BeginBuild();
        GameObject* root = scene.CreateGameObject("Hammers");
        animation = root->AddComponent<AnimationScript>();
        for (int i = 0; i < 3; ++i) {  // a third hammer without sprites
            AnimationData d;
            d.transform = scene.CreateGameObject("Pivot", &root->transform());
            d.animationType = ToolScripts::AnimationType::Rotate;
            d.destValue = {0, 0, 90};
            animation->animations.push_back(d);
        }
        for (int i = 0; i < 2; ++i) {
            waves.push_back(Sprite("Wave", &root->transform()));
            waves.back()->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
            cracks.push_back(Sprite("Crack", &root->transform()));
        }
        hammer = root->AddComponent<TLX_HammerEffectScript>();
        for (auto* w : waves) hammer->waveSprites.emplace_back(w);
        for (auto* c : cracks) hammer->crackSprites.emplace_back(c);
        scene.EndBuild();
        Frames(1);
    }
    AnimationScript* animation = nullptr;
    TLX_HammerEffectScript* hammer = nullptr;
    std::vector<SpriteRenderer*> waves, cracks;
};

TEST_F(HammerTest, AStrikeSpreadsAWaveThenLeavesACrack) {
    EXPECT_FLOAT_EQ(hammer->_defaultScale, 1.5f);
    EXPECT_FLOAT_EQ(hammer->_destScale, 3.0f);
    EXPECT_EQ(hammer->_waveSpritesAnimSteps, std::vector<float>(2, -1));
    EXPECT_EQ(waves[0]->color.a, 0);
    animation->Tick(0);  // the first update only ends the (empty) start hold
    animation->Tick(0.08f);
    EXPECT_EQ(hammer->_waveSpritesAnimSteps[0], -1);
    animation->Tick(0.02f);  // passes 0.09 for every hammer; the third one has no wave
    EXPECT_EQ(hammer->_waveSpritesAnimSteps, std::vector<float>(2, 0));
    EXPECT_EQ(hammer->_crackSpritesAnimSteps[0], -1);

    struct Sample {
        int frames;
        float scale, alpha;
    };
    // The wave runs at 2 a second: scale 1.5 + 1.5 t, alpha 1 - t.
    for (const Sample& s : {Sample{6, 1.8f, 0.8f}, Sample{9, 2.25f, 0.5f}, Sample{15, 3.0f, 0.0f}, Sample{30, 3.0f, 0.0f}}) {
        Frames(s.frames);
        for (auto* w : waves) {
            EXPECT_NEAR(w->transform().localScale().x, s.scale, 1e-3f);
            EXPECT_NEAR(w->transform().localScale().z, s.scale, 1e-3f);
            EXPECT_NEAR(w->color.a, s.alpha, 1e-3f);
        }
    }
    EXPECT_EQ(cracks[1]->color.a, 0);
    animation->Tick(0.11f);  // passes 0.2
    EXPECT_EQ(hammer->_crackSpritesAnimSteps, std::vector<float>(2, 0));
    Frames(40);  // 0.667 s at 0.75: 0.5, the end of the opaque half
    EXPECT_NEAR(cracks[0]->color.a, 1.0f, 1e-3f);
    Frames(20);  // 0.75: half faded
    EXPECT_NEAR(cracks[1]->color.a, 0.5f, 1e-3f);
}

TEST(HammerEffects, AHammerWithoutSpritesOrAnimationDoesNothing) {
    StaticResets::RunAll();
    Scene scene;
    Scene::SetCurrent(&scene);
    auto* hammer = scene.CreateGameObject("Bare")->AddComponent<TLX_HammerEffectScript>();
    scene.Frame(kDt);
    hammer->TriggerWave(0);
    hammer->TriggerCrack(3);
    scene.Frame(kDt);
    EXPECT_TRUE(hammer->_waveSpritesAnimSteps.empty());
    Scene::SetCurrent(nullptr);
}

struct ExplosionTest : HazardScene {
    void SetUp() override {
        HazardScene::SetUp();
        scene.BeginBuild();
        scene.CreateGameObject("Scheduler")->AddComponent<TLX_BasicCoroutineHandler>();
        manager = GameScene::BuildEffects(scene)->GetComponent<ToolScripts::ExplosionManager>();
        scene.EndBuild();
        Frames(1);
    }
    std::vector<GameObject*> Particles() {
        std::vector<GameObject*> out;
        for (auto* r : manager->gameObject()->GetComponentsInChildren<MeshRenderer>(true)) out.push_back(r->gameObject());
        return out;
    }
    ToolScripts::ExplosionManager* manager = nullptr;
};

TEST_F(ExplosionTest, AStillBurstFadesInPlaceTogetherAndGoesBackToThePool) {
    ASSERT_EQ(ToolScripts::ExplosionManager::Instance.get(), manager);
    const Vector3 at{1, 4, -2};
    manager->CreateExplosion(at, 0, 10, Color32(250, 120, 30, 255));
    auto particles = Particles();
    ASSERT_EQ(particles.size(), 20u);
    for (GameObject* p : particles) {
        EXPECT_TRUE(p->activeSelf());
        const float s = p->transform().localScale().x;
        EXPECT_GE(s, 10 * 0.02f - 1e-5f);
        EXPECT_LE(s, 10 * 0.1f + 1e-5f);
    }
    auto alphas = [&] {
        std::set<int> out;
        for (GameObject* p : particles) out.insert(Color32(p->GetComponent<MeshRenderer>()->sharedMaterial()->color()).a);
        return out;
    };
    Frames(15);  // 0.25 s: half faded, every particle alike, none moved
    const std::set<int> half = alphas();
    ASSERT_EQ(half.size(), 1u);
    EXPECT_NEAR(*half.begin(), 127, 5);
    for (GameObject* p : particles) EXPECT_LT((p->transform().position() - at).magnitude(), 1e-4f);
    Frames(16);  // past 0.5 s: gone
    EXPECT_EQ(alphas(), std::set<int>{0});
    for (GameObject* p : particles) EXPECT_TRUE(p->activeSelf());
    Frames(12);  // past 0.7 s: back in the pool
    for (GameObject* p : particles) EXPECT_FALSE(p->activeSelf());
    EXPECT_EQ(manager->_particlePool->_objectsInPool.size(), 20u);

    // The next burst reuses them, opaque again, thrown outwards and up.
    manager->CreateExplosion(at, 2, 10, Color32(40, 200, 90, 255));
    EXPECT_EQ(Particles().size(), 20u);
    EXPECT_TRUE(manager->_particlePool->_objectsInPool.empty());
    EXPECT_EQ(alphas(), std::set<int>{255});
    float highest = -1e9f;
    for (GameObject* p : particles) highest = std::max(highest, p->GetComponent<Rigidbody>()->velocity().y);
    EXPECT_GT(highest, 2 * 0.6f * 9.81f - 2);  // (ry + 0.6 g) x 2 with ry from -1 to 1
}

TEST_F(ExplosionTest, ASecondManagerStaysInert) {
    auto* second = scene.CreateGameObject("More")->AddComponent<ToolScripts::ExplosionManager>();
    Frames(1);
    EXPECT_EQ(ToolScripts::ExplosionManager::Instance.get(), manager);
    second->CreateExplosion({}, 1, 1, Color32(255, 255, 255, 255));
    EXPECT_TRUE(Particles().empty());
}

TEST(HazardPictures, TheCrackIsDarkInTheMiddleAndTheRingIsARing) {
    const auto crack = ToolScripts::HazardEffects::CrackTexture();
    const auto ring = ToolScripts::HazardEffects::RingTexture();
    ASSERT_EQ(crack->width(), 128);
    ASSERT_EQ(ring->height(), 128);
    EXPECT_EQ(ToolScripts::HazardEffects::CrackTexture(), crack);  // drawn once while held
    EXPECT_GT(crack->GetPixel(64, 64).a, 200);                     // where the blow landed
    EXPECT_LT(crack->GetPixel(64, 64).r, 100);
    EXPECT_EQ(crack->GetPixel(0, 0).a, 0);
    EXPECT_EQ(crack->GetPixel(127, 127).a, 0);
    int cracked = 0;
    for (const Color32& p : crack->pixels()) cracked += p.a > 100;
    EXPECT_GT(cracked, 128 * 128 / 50);  // lines reach out from the middle
    EXPECT_LT(cracked, 128 * 128 / 4);
    const int r = static_cast<int>(128 * 0.38f);
    EXPECT_GT(ring->GetPixel(64 + r, 64).a, 240);
    EXPECT_LT(ring->GetPixel(64, 64).a, 10);
    EXPECT_EQ(ring->GetPixel(2, 2).a, 0);
}

TEST_F(HazardScene, TheGroundProbeNamesWhatLiesBelow) {
    GameObject* floor = scene.CreateGameObject("Floor");
    floor->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
    floor->transform().SetPosition({0, -0.5f, 0});
    auto* probe = scene.CreateGameObject("Probe")->AddComponent<ToolScripts::qo_test_jump>();
    probe->x = probe->y = probe->z = 0.2f;
    probe->transform().SetPosition({1, 3, 2});
    Frames(1);
    const std::string ground = probe->Probe();
    EXPECT_EQ(ground.rfind("hit ground Floor , (", 0), 0u) << ground;
    EXPECT_NE(ground.find(", 0.00,"), std::string::npos) << ground;  // on the floor's top

    probe->sliderRoadLayer = 1 << 5;  // the floor is not on it
    EXPECT_EQ(probe->Probe(), "null");
    probe->sliderRoadLayer = Physics::AllLayers;
    probe->transform().SetPosition({30, 3, 2});
    EXPECT_EQ(probe->Probe(), "null");
    probe->transform().SetPosition({1, 3, 2});
    floor->AddComponent<qo_road>();
    EXPECT_EQ(probe->Probe(), "hit road");
}

}  // namespace
