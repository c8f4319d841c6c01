#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Anim.h"
#include "engine/anim/Ragdoll.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/World.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;
constexpr int kLayer = 9;

// A running character standing on a floor (or held above it), its ragdoll built and primed.
struct RagdollTest : ::testing::Test {
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        Log::SetStderr(false);
        sink = Log::AddSink([this](LogLevel level, const std::string& m) {
            if (level != LogLevel::Log) problems.push_back(m);
        });
        Scene::SetCurrent(&scene);
    }
    void TearDown() override {
        Scene::SetCurrent(nullptr);
        Log::RemoveSink(sink);
        Log::SetStderr(true);
    }
    void Character(float height = 0) {
        GameObject* floor = scene.CreateGameObject("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->SetSize({20, 1, 20});
        model = scene.CreateGameObject("Model");
        model->transform().SetPosition({0, height, 0});
        rig = HumanoidRig::Build(*model);
        animator = model->AddComponent<Animator>();
        animator->SetController(CharacterAnimatorController::Create());
        animator->SetRig(rig);
        animator->SetFloat("Forward", 1);
        ragdoll = model->AddComponent<Ragdoll>();
        ASSERT_TRUE(ragdoll->Build(rig, kLayer));
        Steps(20);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kStep);
    }
    float LowestBodyY() const {
        float y = 1e9f;
        for (const auto& p : ragdoll->parts()) y = std::min(y, p.body->position().y);
        return y;
    }

    Scene scene;
    GameObject* model = nullptr;
    Rig rig;
    Animator* animator = nullptr;
    Ragdoll* ragdoll = nullptr;
    std::vector<std::string> problems;
    int sink = 0;
};

TEST_F(RagdollTest, BuildsOneBodyPerMainBoneOnItsLayerOutOfTheWorldUntilSwitchedOn) {
    Character();
    ASSERT_EQ(ragdoll->parts().size(), Ragdoll::kBodyBones.size());
    EXPECT_TRUE(ragdoll->isPrimed());
    EXPECT_EQ(ragdoll->pelvis(), ragdoll->body(HumanBone::Hips));
    for (const auto& p : ragdoll->parts()) {
        EXPECT_EQ(p.body->gameObject(), rig.bone(p.bone)->gameObject());
        EXPECT_EQ(p.body->gameObject()->layer(), kLayer);
        EXPECT_FALSE(p.body->enabled()) << HumanoidRig::BoneName(p.bone);
        EXPECT_FALSE(p.collider->enabled());
        EXPECT_EQ(p.joint == nullptr, p.bone == HumanBone::Hips);
        if (p.joint) {
            EXPECT_NE(p.joint->connectedBody(), nullptr);
        }
    }
    // The arms hang from the spine's body, the head from it through the neck.
    EXPECT_EQ(ragdoll->parts()[2].joint->connectedBody(), ragdoll->body(HumanBone::Spine));
    EXPECT_TRUE(problems.empty());
}

TEST_F(RagdollTest, StartsAtTheAnimatedPoseFallsOntoTheFloorAndSwitchesBackToTheAnimation) {
    Character(1.0f);
    std::vector<Vector3> before;
    for (const auto& p : ragdoll->parts()) before.push_back(rig.bone(p.bone)->position());
    const Quaternion kneeBefore = rig.bone(HumanBone::LowerLegL)->localRotation();
    ASSERT_GT(Quaternion::Angle(kneeBefore, Quaternion::identity()), 5.0f);  // mid-stride, not at rest
    ragdoll->SetRagdoll(true);
    EXPECT_FALSE(animator->enabled());
    Steps(1);
    for (std::size_t k = 0; k < before.size(); ++k)
        EXPECT_LT((ragdoll->parts()[k].body->position() - before[k]).magnitude(), 0.02f) << k;

    Steps(150);  // 3 s: down on the floor, at rest
    const float pelvisY = ragdoll->pelvis()->position().y;
    EXPECT_LT(pelvisY, 0.3f);
    EXPECT_GT(LowestBodyY(), -0.02f);
    // The animator no longer writes the bones: they are where the bodies are.
    EXPECT_LT((rig.bone(HumanBone::Head)->position() - ragdoll->body(HumanBone::Head)->position()).magnitude(), 1e-4f);

    ragdoll->SetRagdoll(false);
    EXPECT_TRUE(animator->enabled());
    for (const auto& p : ragdoll->parts()) EXPECT_FALSE(p.body->enabled());
    const std::size_t hips = BoneIndex(HumanBone::Hips);
    EXPECT_TRUE(rig.bone(HumanBone::Hips)->localPosition() ==
                rig.restPositions[hips] + animator->pose().hipsOffset * rig.scale);
    for (std::size_t k = 0; k < kHumanBoneCount; ++k)
        EXPECT_TRUE(rig.bones[k]->localRotation() == rig.restRotations[k] * animator->pose().rotations[k]) << k;
    Steps(5);
    EXPECT_GT(rig.bone(HumanBone::Hips)->position().y, 1.3f);  // standing on its feet again
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(RagdollTest, BodiesStartWithTheCharactersVelocity) {
    Character(1.0f);
    struct Mover : Component {
        Vector3 velocity{3, 0, 1};
        void Update() override { transform().SetPosition(transform().position() + velocity * Time::deltaTime()); }
    };
    model->AddComponent<Mover>();
    Steps(5);
    ragdoll->SetRagdoll(true);
    for (const auto& p : ragdoll->parts()) EXPECT_TRUE(p.body->velocity() == Vector3(3, 0, 1)) << p.body->name();
    // A jump of the whole model (a respawn) is not taken for speed.
    ragdoll->SetRagdoll(false);
    Steps(1);
    model->transform().SetPosition({100, 1, 0});
    Steps(1);
    EXPECT_LE(ragdoll->trackedVelocity().magnitude(), Ragdoll::kMaxStartSpeed + 1e-3f);
}

// A fall and a respawn take the parts out of the world and back: the same backend bodies,
// shapes and joints serve every fall, and a second fall from the same start is the first again
// (nothing of the first, such as its end velocity, sleep or joint state, carries over).
TEST_F(RagdollTest, FallsAgainWithTheSameBackendObjectsAndTheSameMotion) {
    Character(1.0f);
    // Without the animation the bones go back to the rest pose at each switch back, so every
    // fall starts alike.
    animator->SetEnabled(false);
    ragdoll->animator = {};
    ragdoll->SetRagdoll(true);
    Steps(3);
    ragdoll->SetRagdoll(false);
    Steps(3);
    auto fall = [&] {
        std::vector<Vector3> path;
        ragdoll->SetRagdoll(true);
        for (int i = 0; i < 150; ++i) {  // 3 s: down, and at rest long enough to be put to sleep
            Steps(1);
            for (const auto& p : ragdoll->parts()) path.push_back(p.body->position());
        }
        ragdoll->SetRagdoll(false);
        Steps(10);
        return path;
    };
    const physics_detail::BackendObjectCounts before = physics_detail::BackendObjectsMade();
    const std::vector<Vector3> first = fall();
    const std::vector<Vector3> second = fall();
    const physics_detail::BackendObjectCounts after = physics_detail::BackendObjectsMade();
    EXPECT_EQ(after.bodies, before.bodies);
    EXPECT_EQ(after.shapes, before.shapes);
    EXPECT_EQ(after.constraints, before.constraints);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_LT(first.back().y, 0.5f);  // it did fall
    float worst = 0;
    for (std::size_t k = 0; k < first.size(); ++k) worst = std::max(worst, (first[k] - second[k]).magnitude());
    EXPECT_EQ(worst, 0.0f);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(RagdollTest, KneesAndElbowsBendOneWayOnly) {
    Character(2.0f);
    ragdoll->SetRagdoll(true);
    for (HumanBone held : {HumanBone::Hips, HumanBone::Spine, HumanBone::UpperLegL, HumanBone::UpperArmL})
        ragdoll->body(held)->SetIsKinematic(true);
    struct Case {
        HumanBone bone;
        float spin;  // about the parent's X, rad/s
        float minBend, maxBend;  // expected end turn about X, degrees
    };
    const Case cases[] = {
        {HumanBone::LowerLegL, 8, 120, 145},    // a knee folds back
        {HumanBone::LowerLegL, -8, -15, 0.5f},  // and not forwards (past a little give)
        {HumanBone::LowerArmL, -8, -145, -120},  // an elbow folds forwards
        {HumanBone::LowerArmL, 8, -0.5f, 15},    // and not backwards
    };
    for (const Case& c : cases) {
        Transform* parent = rig.bone(HumanoidRig::Parent(c.bone));
        for (int i = 0; i < 60; ++i) {
            ragdoll->body(c.bone)->SetAngularVelocity(parent->TransformDirection(Vector3::right()) * c.spin);
            Steps(1);
        }
        // A positive turn about X swings the hanging segment back (towards -Z).
        const Vector3 v = rig.bone(c.bone)->localRotation() * Vector3::down();
        const float bend = std::atan2(-v.z, -v.y) * Mathf::Rad2Deg;
        EXPECT_GE(bend, c.minBend) << HumanoidRig::BoneName(c.bone) << " spin " << c.spin;
        EXPECT_LE(bend, c.maxBend) << HumanoidRig::BoneName(c.bone) << " spin " << c.spin;
    }
}

TEST_F(RagdollTest, BadUseIsReportedAndChangesNothing) {
    GameObject* go = scene.CreateGameObject("NoRig");
    auto* r = go->AddComponent<Ragdoll>();
    r->SetRagdoll(true);
    EXPECT_FALSE(r->isRagdoll());
    EXPECT_FALSE(r->Build(Rig{}, kLayer));
    EXPECT_FALSE(r->isBuilt());
    EXPECT_EQ(r->pelvis(), nullptr);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("before Build"), std::string::npos);
    EXPECT_NE(problems[1].find("incomplete"), std::string::npos);
    Character();
    EXPECT_FALSE(ragdoll->Build(rig, kLayer));
    EXPECT_EQ(ragdoll->parts().size(), Ragdoll::kBodyBones.size());
}

}  // namespace
