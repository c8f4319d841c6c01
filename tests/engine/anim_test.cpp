/*
 * Exercises the animation system from parameters up to a small crowd in a scene. Most tests build
 * a controller, put it on a character through the fixture, step the scene by fixed times and read
 * back state, bone rotations or logged warnings. Synthetic clips that only bend the spine turn
 * blending into arithmetic on degrees, while the later tests use the procedural clips and the full
 * character controller. The fixture collects warnings, since several tests require misuse to be
 * reported exactly once. The last test counts heap allocations during steady frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/anim/Anim.h"
#include "engine/core/Engine.h"
#include "support/AllocationCounter.h"

using namespace engine;

namespace {

using M = AnimatorConditionMode;
using P = AnimatorParameterType;

// A clip holding the spine bent forward by `degrees`, sweeping to `degrees + sweep` over its
// length, with an optional root velocity.
ClipRef SpineClip(float degrees, float sweep = 0, float length = 1, bool loop = true, Vector3 velocity = {}) {
    // The lambda copies its captures because the clip outlives this call. The phase runs from 0 to
    // 1 over the length, so SpineClip(0, 80, 2) bends 40 degrees at one second.
    return std::make_shared<const Clip>("spine", length, loop, [=](const ClipContext& c, Pose& p) {
        p[HumanBone::Spine] = Quaternion::Euler(degrees + sweep * c.phase, 0, 0);
        p.rootVelocity = velocity;
    });
}

// Forward bend of a bone's local rotation, in degrees (-180..180].
float Bend(const Transform* t) {
    // Euler angles come back as 0 to 360, so a backward bend of 10 degrees reads as 350 and is
    // folded to -10.
    float x = t->localRotation().eulerAngles().x;
    return x > 180 ? x - 360 : x;
}

struct AnimTest : ::testing::Test {
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        // Only warnings are kept, so the tests that expect an empty list are not disturbed by
        // lower log levels.
        sink = Log::AddSink([this](LogLevel level, const std::string& m) {
            if (level == LogLevel::Warning) warnings.push_back(m);
        });
        Log::SetStderr(false);
    }
    void TearDown() override {
        Log::SetStderr(true);
        // The sink captures the fixture, so it has to be gone before the fixture is destroyed.
        Log::RemoveSink(sink);
    }

    int WarningsAbout(const std::string& needle) const {
        int n = 0;
        // Counts messages containing the text, not occurrences within one message; each comparison
        // adds 0 or 1.
        for (const auto& w : warnings) n += w.find(needle) != std::string::npos;
        return n;
    }
    // With a rig, the fixture's rig member is overwritten, so it describes the character built
    // last. Without one, the state machine still runs, which is enough for tests that read no
    // bones.
    Animator* Character(AnimatorControllerRef controller, bool withRig = true, const std::string& name = "model") {
        GameObject* go = scene.CreateGameObject(name);
        if (withRig) rig = HumanoidRig::Build(*go);
        auto* a = go->AddComponent<Animator>();
        a->SetController(std::move(controller));
        return a;
    }
    // A sixteenth of a second adds up exactly in floats, so frame counts are exact.
    void Frames(int n, float dt = 0.0625f) {
        for (int i = 0; i < n; ++i) scene.Frame(dt);
    }

    std::vector<std::string> warnings;
    int sink = 0;
    Rig rig;
    Scene scene;
};

// Layer 0: "A" (spine 10) and "B" (spine 40); parameters of every kind.
std::shared_ptr<AnimatorController> TwoStates(float blend = 0.25f) {
    // A leaves for B only when Go and Jump both hold, and B returns at once when Go is false. The
    // states get indices 0 and 1 on layer 0, and later tests pass those numbers directly, so keep
    // the order.
    auto c = std::make_shared<AnimatorController>("two");
    c->AddParameter("Speed", P::Float, 0.5f);
    c->AddParameter("Count", P::Int, 3);
    c->AddParameter("Go", P::Bool);
    c->AddParameter("Jump", P::Trigger);
    c->AddLayer("Base", 1);
    const int a = c->AddState(0, "A", Motion::FromClip(SpineClip(10)), "Calm");
    const int b = c->AddState(0, "B", Motion::FromClip(SpineClip(40)));
    c->AddTransition(0, a, b).When("Go", M::True).When("Jump", M::Trigger).Duration(blend);
    c->AddTransition(0, b, a).When("Go", M::False).Duration(0);
    return c;
}

// ---- parameters -------------------------------------------------------------------------

TEST_F(AnimTest, AnimatorParametersByNameAndHashWithDefaults) {
    Animator* a = Character(TwoStates(), false);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f);
    EXPECT_EQ(a->GetInteger("Count"), 3);
    EXPECT_FALSE(a->GetBool("Go"));

    const int speed = Animator::StringToHash("Speed"), count = Animator::StringToHash("Count");
    const int go = Animator::StringToHash("Go");
    EXPECT_NE(speed, count);
    a->SetFloat(speed, 2.5f);
    a->SetInteger(count, -7);
    a->SetBool(go, true);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 2.5f);
    EXPECT_EQ(a->GetInteger("Count"), -7);
    EXPECT_TRUE(a->GetBool(go));
    a->SetFloat("Speed", std::nanf(""));  // a NaN would poison every blend
    // NaN is stored as 0 without a warning, as the empty list below confirms.
    EXPECT_FLOAT_EQ(a->GetFloat(speed), 0.0f);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(AnimTest, AnimatorBadParameterUseWarnsOnceAndChangesNothing) {
    Animator* a = Character(TwoStates(), false);
    // The same mistakes are repeated over three frames, so a report made on every call or every
    // frame would count 3 instead of 1.
    for (int frame = 0; frame < 3; ++frame) {
        a->SetFloat("Sped", 1);
        EXPECT_FLOAT_EQ(a->GetFloat("Sped"), 0.0f);
        a->SetBool("Speed", true);  // a float, not a bool
        a->SetTrigger(Animator::StringToHash("NoSuchTrigger"));
        Frames(1);
    }
    EXPECT_EQ(WarningsAbout("'Sped'"), 1);
    EXPECT_EQ(WarningsAbout("'Speed' is a float"), 1);
    // A use by hash has no name to print, so the warning has to identify the parameter by its
    // number.
    EXPECT_EQ(WarningsAbout("id " + std::to_string(Animator::StringToHash("NoSuchTrigger"))), 1);
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.5f);
}

// ---- state machine --------------------------------------------------------------------------

TEST_F(AnimTest, AnimatorTriggerStaysSetUntilATransitionConsumesIt) {
    Animator* a = Character(TwoStates(), false);
    a->SetTrigger("Jump");
    Frames(10);  // "Go" is false: nothing may fire, the trigger waits
    EXPECT_TRUE(a->GetBool("Jump"));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
    a->SetBool("Go", true);
    // Now both conditions hold, so one step fires the transition and clears the trigger. The blend
    // lasts 0.25 s, four frames, so the layer is still in transition.
    Frames(1);
    EXPECT_FALSE(a->GetBool("Jump"));
    EXPECT_TRUE(a->IsInTransition(0));
    // Resetting a trigger that is already consumed must do nothing harmful, and a set followed by
    // a reset must leave it clear.
    a->ResetTrigger("Jump");
    a->SetTrigger("Jump");
    a->ResetTrigger("Jump");
    EXPECT_FALSE(a->GetBool("Jump"));
}


// A layer waiting on parameters answers every change to them at once, however long it sat
// still, while a value changed and changed back between two steps is no change.
TEST_F(AnimTest, AnimatorWaitingLayersSeeEveryParameterChange) {
    auto c = TwoStates();
    c->AddLayer("Upper", 1);
    const int wait = c->AddState(1, "Wait", Motion::FromClip(SpineClip(5)));
    const int gone = c->AddState(1, "Gone", Motion::FromClip(SpineClip(60)));
    // Conditions on one transition are joined by and; the two separate transitions from Gone to
    // Wait act as an or. The base layer stays in A throughout, since Jump is never set.
    c->AddTransition(1, wait, gone).When("Go", M::True).When("Count", M::Equals, 3).Duration(0);
    c->AddTransition(1, gone, wait).When("Count", M::Greater, 3).Duration(0);
    c->AddTransition(1, gone, wait).When("Speed", M::Less, 0).Duration(0);
    Animator* a = Character(c, false);
    auto upper = [&] { return a->GetCurrentAnimatorStateInfo(1).IsName("Gone") ? "Gone" : "Wait"; };
    // The long quiet stretch comes first so that the layer has settled before anything changes;
    // the first change must still be seen in a single step.
    Frames(20);
    EXPECT_STREQ(upper(), "Wait");
    a->SetBool("Go", true);
    Frames(1);
    EXPECT_STREQ(upper(), "Gone");
    a->SetInteger("Count", 4);
    Frames(1);
    EXPECT_STREQ(upper(), "Wait");
    // Go is still true, so restoring Count to 3 is enough to enter Gone again, and 30 frames
    // without a change must not move it.
    a->SetInteger("Count", 3);
    Frames(30);
    EXPECT_STREQ(upper(), "Gone");
    // Either intermediate value, Count 4 or Speed -1, would send the layer back to Wait if it were
    // noticed. Both are undone before the step, so the layer stays in Gone.
    a->SetInteger("Count", 4);
    a->SetInteger("Count", 3);
    a->SetFloat("Speed", -1);
    a->SetFloat("Speed", 0.5f);
    Frames(1);
    EXPECT_STREQ(upper(), "Gone");
    a->SetFloat("Speed", -0.25f);
    Frames(1);
    EXPECT_STREQ(upper(), "Wait");
    // Play moves the layer with no parameter changed: the state it lands in is checked afresh.
    a->SetFloat("Speed", 0.5f);
    a->SetInteger("Count", 7);
    Frames(5);
    EXPECT_STREQ(upper(), "Wait");
    // Count is 7, so Gone's exit already holds on arrival. A layer that only looked again after a
    // parameter change would stay stuck there.
    a->Play("Gone", 1);
    Frames(1);
    EXPECT_STREQ(upper(), "Wait");
}

// Animators keep what they need of their controller; an edit after they took it still reaches
// them on their next step: a new speed, and a new way out of a state they had settled in.
TEST_F(AnimTest, AnimatorFollowsEditsToItsControllerMadeAfterSetController) {
    auto c = TwoStates();
    Animator* a = Character(c, false);
    Frames(4);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    c->SetStateSpeed(0, 0, 2);
    // Two frames at double speed add 2 x 0.0625 x 2 = 0.25 to the 0.25 already played.
    Frames(2);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    c->AddTransition(0, 0, 1).When("Speed", M::Greater, 0.25f).Duration(0);
    // Read after exactly one step: Go is false, so B's own exit holds as well and the next step
    // would leave it.
    Frames(1);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));
    // A parameter and a layer added later are there too, at their defaults, and the values set
    // before are kept.
    a->SetFloat("Speed", 0.75f);
    // The default of 1 makes Late true, so the new layer has to wait in C until the flag is
    // cleared; starting out false would send it straight to D.
    c->AddParameter("Late", P::Bool, 1);
    const int layer = c->AddLayer("Late layer", 0.5f);
    const int from = c->AddState(layer, "C", Motion::FromClip(SpineClip(20)));
    const int to = c->AddState(layer, "D", Motion::FromClip(SpineClip(30)));
    c->AddTransition(layer, from, to).When("Late", M::False).Duration(0);
    Frames(1);
    EXPECT_TRUE(a->GetBool("Late"));
    EXPECT_FLOAT_EQ(a->GetFloat("Speed"), 0.75f);
    ASSERT_EQ(a->layerCount(), 2);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(layer), 0.5f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(layer).IsName("C"));
    a->SetBool("Late", false);
    Frames(1);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(layer).IsName("D"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(AnimTest, AnimatorBlendsOverTheTransitionDurationThenSwitches) {
    Animator* a = Character(TwoStates(0.25f));
    // Four frames of 0.0625 s make a quarter of the one-second clip, before any parameter has
    // changed.
    Frames(4);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsTag("Calm"));
    a->SetBool("Go", true);
    a->SetTrigger("Jump");
    Frames(1);
    const Transform* spine = rig.bone(HumanBone::Spine);
    float last = Bend(spine);
    EXPECT_NEAR(last, 10, 0.01f);  // the blend starts at A
    // A 0.25 s blend takes four frames. After the firing frame at weight 0 the bend passes 17.5,
    // 25 and 32.5, a gain of 7.5 per frame, which is why each step must add more than 5.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(a->IsInTransition(0)) << i;
        EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
        EXPECT_TRUE(a->GetNextAnimatorStateInfo(0).IsName("B"));
        Frames(1);
        EXPECT_GT(Bend(spine), last + 5);
        last = Bend(spine);
    }
    EXPECT_NEAR(last, 10 + 30 * 0.75f, 0.5f);
    EXPECT_TRUE(a->IsInTransition(0));
    Frames(1);
    EXPECT_FALSE(a->IsInTransition(0));
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));
    EXPECT_NEAR(Bend(spine), 40, 0.01f);
    // B ran through the blend: 0.25 s of a 1 s loop; looping time keeps counting past 1.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f);
    // Another 24 frames add 1.5 s, which takes the time from 0.25 to 1.75.
    Frames(24);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.75f);
    // A zero-length transition switches in the frame it fires.
    a->SetBool("Go", false);
    Frames(1);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("A"));
    EXPECT_FALSE(a->IsInTransition(0));
}

TEST_F(AnimTest, AnimatorPlayJumpsToAStateAtANormalizedTime) {
    auto c = TwoStates();
    const int sweep = c->AddState(0, "Sweep", Motion::FromClip(SpineClip(0, 80, 2.0f)));
    (void)sweep;
    Animator* a = Character(c);
    // Layer -1 leaves it to the animator to find the layer holding the state. The jump is visible
    // at once, before any frame has run.
    a->Play("Sweep", -1, 0.5f);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Sweep"));
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).length, 2.0f);
    // Evaluating with zero time writes the pose without advancing it, so the bend is exactly
    // halfway through the sweep, 80 x 0.5 = 40.
    a->Evaluate(0);
    EXPECT_NEAR(Bend(rig.bone(HumanBone::Spine)), 40, 0.01f);
    a->Play(Animator::StringToHash("B"), 0);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));

    // Each mistake is made twice to prove a single warning, and none may move the animator out of
    // B. State A does exist, but layer 5 does not.
    for (int i = 0; i < 2; ++i) {
        a->Play("Nowhere");
        a->Play("A", 5);
        (void)a->GetCurrentAnimatorStateInfo(-1);
    }
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("B"));
    EXPECT_EQ(WarningsAbout("'Nowhere'"), 1);
    EXPECT_EQ(WarningsAbout("layer 5 out of range"), 1);
    EXPECT_EQ(WarningsAbout("layer -1 out of range"), 1);
}

TEST_F(AnimTest, AnimatorExitTimeTransitions) {
    struct Case {
        bool loop;
        float exitTime;
        bool withCondition;  // "Go" must hold too; it is set only after the first loop
        float firesAt;       // normalized time of the source when it switches
    };
    // An exit time above 1 counts whole loops, so 1.5 means the middle of the second pass. The
    // clips last one second at normal speed, so seconds and normalized time are the same number
    // here.
    const Case cases[] = {
        {false, 0.75f, false, 0.75f},
        {true, 0.5f, false, 0.5f},
        {true, 1.5f, false, 1.5f},
        {true, 0.5f, true, 1.5f},    // missed the first pass: waits for the next loop
        {false, 0.5f, true, 1.25f},  // a non-looping state takes it as soon as the condition holds
    };
    for (const Case& k : cases) {
        auto c = std::make_shared<AnimatorController>("exit");
        c->AddParameter("Go", P::Bool);
        c->AddLayer("Base", 1);
        const int a = c->AddState(0, "A", Motion::FromClip(SpineClip(0, 0, 1, k.loop)));
        // B needs no motion, because only the moment of the switch is measured.
        const int b = c->AddState(0, "B");
        auto t = c->AddTransition(0, a, b).ExitTime(k.exitTime).Duration(0);
        if (k.withCondition) t.When("Go", M::True);
        Animator* anim = Character(c, false);
        float switchedAt = -1;
        for (int f = 1; f <= 60 && switchedAt < 0; ++f) {
            // Go is set just before frame 20, at 20 x 0.0625 = 1.25 s. The looping state has then
            // passed 0.5 once and switches at 1.5, while the one that does not loop switches at
            // 1.25.
            if (f == 20) anim->SetBool("Go", true);
            Frames(1);
            if (anim->GetCurrentAnimatorStateInfo(0).IsName("B")) switchedAt = f * 0.0625f;
        }
        // A transition that never fires within 60 frames leaves -1 here, so the comparison fails
        // instead of the loop hanging.
        EXPECT_FLOAT_EQ(switchedAt, k.firesAt) << "loop " << k.loop << " exit " << k.exitTime;
    }
}

TEST_F(AnimTest, AnimatorLayersOverrideByWeightAndEmptyStatesPassThrough) {
    struct Case {
        float weight;
        bool emptyTop;
        AnimatorLayerBlending blending;
        float spine;
    };
    // The base bends 20 and the top layer 60. Override at half weight gives 20 + 0.5 x 40 = 40;
    // additive gives 20 + 60 = 80 in full and 20 + 30 = 50 at half. An empty state leaves 20 even
    // at full weight.
    const Case cases[] = {
        {1, false, AnimatorLayerBlending::Override, 60},
        {0.5f, false, AnimatorLayerBlending::Override, 40},
        {0, false, AnimatorLayerBlending::Override, 20},
        {1, true, AnimatorLayerBlending::Override, 20},
        {1, false, AnimatorLayerBlending::Additive, 80},
        {0.5f, false, AnimatorLayerBlending::Additive, 50},
    };
    for (const Case& k : cases) {
        auto c = std::make_shared<AnimatorController>("layers");
        c->AddLayer("Base", 1);
        c->AddState(0, "Low", Motion::FromClip(SpineClip(20)));
        // The layer starts at weight 0, so any effect comes from the weight set below.
        c->AddLayer("Top", 0, k.blending);
        c->AddState(1, "High", k.emptyTop ? Motion{} : Motion::FromClip(SpineClip(60)));
        Animator* a = Character(c);
        EXPECT_EQ(a->layerCount(), 2);
        a->SetLayerWeight(1, k.weight);
        EXPECT_FLOAT_EQ(a->GetLayerWeight(1), k.weight);
        Frames(1);
        EXPECT_NEAR(Bend(rig.bone(HumanBone::Spine)), k.spine, 0.5f) << k.weight << " " << k.emptyTop;
    }
    // The base always applies; weights are clamped; bad layers warn once.
    Animator* a = Character(TwoStates());
    a->SetLayerWeight(0, 0);
    Frames(1);
    EXPECT_NEAR(Bend(rig.bone(HumanBone::Spine)), 10, 0.01f);
    a->SetLayerWeight(3, 1);
    a->SetLayerWeight(3, 1);
    // Asking for the weight of a layer that does not exist gives 0.
    EXPECT_FLOAT_EQ(a->GetLayerWeight(3), 0);
    EXPECT_EQ(WarningsAbout("SetLayerWeight: layer 3"), 1);
}

// ---- the humanoid and its clips --------------------------------------------------------------

TEST_F(AnimTest, HumanoidRigBuildsTheHierarchyAtTheRequestedHeight) {
    for (float height : {1.0f, 1.6f}) {
        GameObject* root = scene.CreateGameObject("runner");
        RigProportions p;
        p.height = height;
        const Rig built = HumanoidRig::Build(*root, p);
        ASSERT_TRUE(built.valid());
        // Walks the whole bone list, so a newly added bone also needs a parent, a length and a
        // radius to pass. Count as the parent means the bone hangs directly from the rig's root.
        for (std::size_t k = 0; k < kHumanBoneCount; ++k) {
            const auto bone = static_cast<HumanBone>(k);
            const HumanBone parent = HumanoidRig::Parent(bone);
            EXPECT_EQ(built.bones[k]->parent(), parent == HumanBone::Count ? built.root : built.bone(parent))
                << HumanoidRig::BoneName(bone);
            EXPECT_GT(built.segment(bone).length, 0);
            EXPECT_GT(built.segment(bone).radius, 0);
        }
        const Transform* head = built.bone(HumanBone::Head);
        // The head joint plus the head's own length must reach the requested height to within one
        // percent.
        EXPECT_NEAR(head->position().y + built.segment(HumanBone::Head).length, height, 0.01f * height);
        // The foot joint sits above the ground by less than 6 percent of the height, below 0.096
        // for a rig of 1.6.
        const float sole = built.bone(HumanBone::FootL)->position().y;
        EXPECT_GT(sole, 0);
        EXPECT_LT(sole, 0.06f * height);
        EXPECT_LT(built.bone(HumanBone::UpperArmL)->position().x, 0);  // left is -X
        // A copy found by name binds the same bones.
        const Rig found = HumanoidRig::Find(*root, p);
        EXPECT_EQ(found.bones, built.bones);
    }
    GameObject* bare = scene.CreateGameObject("bare");
    // One bone with the right name is not a rig: a search that misses the others has to come back
    // invalid.
    scene.CreateGameObject("Hips", &bare->transform());
    EXPECT_FALSE(HumanoidRig::Find(*bare).valid());
}

struct ClipProbe : AnimTest {
    // Samples a clip into the rig through an Animator so the tests read world positions.
    Animator* anim = nullptr;
    // Must run before At, which uses the animator made here. Turn is declared because the run clip
    // leans by it, and the test below changes it.
    void Use(ClipRef clip) {
        auto c = std::make_shared<AnimatorController>("probe");
        c->AddParameter("Turn", P::Float);
        c->AddLayer("Base", 1);
        c->AddState(0, "S", Motion::FromClip(std::move(clip)));
        anim = Character(c);
    }
    // Play sets the exact point and a zero-time evaluation writes the bones, so a sample does not
    // depend on frames run before it.
    void At(float normalized) {
        anim->Play("S", 0, normalized);
        anim->Evaluate(0);
    }
    // Distance in front of the rig's root, in the root's own space, so it holds wherever the
    // character stands or faces.
    float Ahead(HumanBone b) const { return rig.root->InverseTransformPoint(rig.bone(b)->position()).z; }
};

TEST_F(ClipProbe, ClipRunFeetAlternateWithKneesFoldingOnTheSwingLeg) {
    Use(ProceduralClips::Run());
    At(0.25f);
    EXPECT_GT(Ahead(HumanBone::FootL), Ahead(HumanBone::FootR) + 0.15f);
    EXPECT_LT(Ahead(HumanBone::HandL), Ahead(HumanBone::HandR));  // arms against the legs
    // Half a cycle later the legs and arms must have changed sides, by the same margin.
    At(0.75f);
    EXPECT_GT(Ahead(HumanBone::FootR), Ahead(HumanBone::FootL) + 0.15f);
    EXPECT_LT(Ahead(HumanBone::HandR), Ahead(HumanBone::HandL));
    At(0.0f);  // left leg swinging through
    // The swinging leg's knee has to be at least 40 degrees more bent than the standing one.
    EXPECT_GT(Bend(rig.bone(HumanBone::LowerLegL)), Bend(rig.bone(HumanBone::LowerLegR)) + 40);
    EXPECT_GT(Ahead(HumanBone::Head), 0.05f);  // leaning into the run
    // Turn leans the body into the bend: the head goes right for a right turn.
    anim->SetFloat("Turn", 1);
    At(0.0f);
    const float right = rig.bone(HumanBone::Head)->position().x;
    anim->SetFloat("Turn", -1);
    // The pose has to be sampled again after Turn changes; setting the parameter alone does not
    // move the bones being measured.
    At(0.0f);
    EXPECT_GT(right, rig.bone(HumanBone::Head)->position().x + 0.05f);
}

// Every bone rotation and the hips offset of a pose, for telling poses apart.
std::vector<float> Flatten(const Pose& p) {
    std::vector<float> v;
    for (const Quaternion& q : p.rotations) {
        // A quaternion and its negative are the same rotation. Flipping the sign until w is not
        // negative keeps equal poses from measuring as far apart.
        const float s = q.w < 0 ? -1.0f : 1.0f;
        v.insert(v.end(), {q.x * s, q.y * s, q.z * s, q.w * s});
    }
    // The hips offset is scaled by 5 so that it counts beside the rotation components: a shift of
    // 0.1 contributes 0.5.
    v.insert(v.end(), {p.hipsOffset.x * 5, p.hipsOffset.y * 5, p.hipsOffset.z * 5});
    return v;
}
// Euclidean distance over the first list's length, so the second must be at least as long; lists
// from Flatten share one size.
float Distance(const std::vector<float>& a, const std::vector<float>& b) {
    float d = 0;
    for (std::size_t k = 0; k < a.size(); ++k) d += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(d);
}

TEST_F(AnimTest, ClipDancesAreDistinctAndMove) {
    constexpr int kSamples = 8;
    std::vector<std::vector<std::vector<float>>> poses;
    Pose pose;
    for (int id = 0; id < ProceduralClips::kDanceCount; ++id) {
        const ClipRef dance = ProceduralClips::Dance(id);
        EXPECT_TRUE(dance->loop());
        EXPECT_FALSE(ProceduralClips::DanceName(id).empty());
        auto& samples = poses.emplace_back();
        float motion = 0;
        for (int s = 0; s < kSamples; ++s) {
            // Off the beat, so no sample set lines up with a dance's zero crossings.
            dance->Sample(dance->length() * (s + 0.37f) / kSamples, {}, pose);
            samples.push_back(Flatten(pose));
            // The motion is the largest distance from the first sample, so a dance that moves out
            // and back still counts.
            motion = std::max(motion, Distance(samples.front(), samples.back()));
        }
        EXPECT_GT(motion, 0.2f) << "dance " << id << " barely moves";
    }
    // Each pair is compared once, at matching fractions of the two lengths, so two dances that
    // differ only in tempo would be caught as alike. The mean distance over the samples has to
    // exceed 0.3.
    for (int a = 0; a < ProceduralClips::kDanceCount; ++a)
        for (int b = a + 1; b < ProceduralClips::kDanceCount; ++b) {
            float d = 0;
            for (int s = 0; s < kSamples; ++s) d += Distance(poses[a][s], poses[b][s]);
            EXPECT_GT(d / kSamples, 0.3f) << "dances " << a << " and " << b << " look alike";
        }
    // Valid ids end at 19. The first id past the end is asked for twice and must be reported once.
    ProceduralClips::Dance(20);
    ProceduralClips::Dance(20);
    EXPECT_EQ(WarningsAbout("no dance 20"), 1);
}

TEST_F(AnimTest, ClipLoseDancesDropTheHead) {
    Pose stand, pose;
    ProceduralClips::Idle()->Sample(0, {}, stand);
    for (int id = ProceduralClips::kFirstLoseDance; id < ProceduralClips::kDanceCount; ++id) {
        float lowest = 1e9f;
        const ClipRef dance = ProceduralClips::Dance(id);
        for (int s = 0; s < 8; ++s) {
            dance->Sample(dance->length() * s / 8, {}, pose);
            // How far the head's up axis tips forward, through spine, chest, neck and head.
            const Quaternion q = pose[HumanBone::Hips] * pose[HumanBone::Spine] * pose[HumanBone::Chest] *
                                 pose[HumanBone::Neck] * pose[HumanBone::Head];
            // Multiplying from hips to head gives the head's orientation, and the height of its
            // turned up axis is the cosine of the tilt: 1 when upright, below 0.9 once it tips
            // more than about 26 degrees. The lowest of eight samples counts, so a dance may look
            // up in between.
            lowest = std::min(lowest, (q * Vector3::up()).y);
        }
        EXPECT_LT(lowest, 0.9f) << "dance " << id << " does not look down";
    }
}

// ---- the character controller ---------------------------------------------------------------

TEST_F(AnimTest, AnimatorCharacterControllerHasEveryParameterAndLayer) {
    const auto c = CharacterAnimatorController::Create();
    struct Expect {
        const char* name;
        P type;
    };
    const Expect params[] = {
        {"Forward", P::Float},     {"Turn", P::Float},        {"DanceId", P::Float},      {"Finish", P::Trigger},
        {"IsForwardClimb", P::Bool}, {"IsUpClimb", P::Bool},  {"OnRope", P::Bool},        {"StartSwing", P::Bool},
        {"OnSwing", P::Bool},      {"IsFalling", P::Bool},    {"OnZipline", P::Bool},     {"OnRamp", P::Bool},
        {"OnLadder", P::Bool},     {"JumpTrampoline", P::Bool}, {"OnTrampoline", P::Bool},
    };
    // Equal counts plus a successful lookup of each name mean that no parameter is missing and no
    // extra one has slipped in.
    EXPECT_EQ(c->parameters().size(), std::size(params));
    for (const Expect& e : params) {
        const int i = c->FindParameter(e.name);
        ASSERT_GE(i, 0) << e.name;
        EXPECT_EQ(c->parameters()[static_cast<std::size_t>(i)].type, e.type) << e.name;
    }
    EXPECT_EQ(c->layerCount(), 13);
    EXPECT_GE(c->FindState(CharacterAnimatorController::kRun, "Idle"), 0);
    EXPECT_GE(c->FindState(CharacterAnimatorController::kSwing, "Swing Loop"), 0);

    Animator* a = Character(c);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(0), 1);
    for (int l = 1; l < 13; ++l) EXPECT_FLOAT_EQ(a->GetLayerWeight(l), 0) << l;
    // The default of -1 stands for no dance, since 0 is already a valid id.
    EXPECT_FLOAT_EQ(a->GetFloat("DanceId"), -1);
    // Without a layer argument the state is found by name in the swing layer, not just searched
    // for in the base.
    a->Play("Swing Loop");
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(CharacterAnimatorController::kSwing).IsName("Swing Loop"));
    // This has to come before the extra layer below, which logs a warning on purpose.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    // The controller already has its thirteen layers, so adding another is refused with -1 and a
    // warning.
    EXPECT_EQ(c->AddLayer("Fourteenth"), -1);
    EXPECT_EQ(WarningsAbout("at most 13 layers"), 1);
}

TEST_F(AnimTest, AnimatorCharacterMoveLayersFollowTheirFlags) {
    struct Case {
        int layer;
        const char* flag;
        const char* state;
        bool motion;
    };
    using L = CharacterAnimatorController;
    const Case cases[] = {
        {L::kClimbForward, "IsForwardClimb", "Climb Forward", true},
        {L::kClimbUp, "IsUpClimb", "Climb Up", true},
        {L::kRope, "OnRope", "Rope", true},
        {L::kRamp, "OnRamp", "Ramp Slide", true},
        {L::kZipline, "OnZipline", "Zipline", false},
        {L::kLadder, "OnLadder", "Ladder", true},
        {L::kTrampoline, "OnTrampoline", "Trampoline Bounce", false},
    };
    const auto c = CharacterAnimatorController::Create();
    // Each flag gets a new character, so no state carries over between cases, while the controller
    // is shared: parameter values belong to the animator.
    for (const Case& k : cases) {
        Animator* a = Character(c);
        a->SetLayerWeight(k.layer, 1);
        // Weight alone must not start a move; without its flag the layer stays in Neutral.
        Frames(2);
        EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(k.layer).IsName("Neutral")) << k.flag;
        a->SetBool(k.flag, true);
        // Six frames, 0.375 s, leave time for the blend to finish; until it does, the current
        // state is still the old one.
        Frames(6);
        const AnimatorStateInfo on = a->GetCurrentAnimatorStateInfo(k.layer);
        EXPECT_TRUE(on.IsName(k.state)) << k.flag;
        EXPECT_EQ(on.IsTag("Motion"), k.motion) << k.flag;
        // Finish sends the layer back even while the flag holds; then the flag takes it again.
        a->SetTrigger("Finish");
        Frames(1);
        EXPECT_FALSE(a->GetBool("Finish")) << k.flag;
        Frames(5);
        // The flag has to be dropped before Neutral can last, because a held flag would start the
        // move again after Finish.
        a->SetBool(k.flag, false);
        Frames(8);
        EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(k.layer).IsName("Neutral")) << k.flag;
    }
}

TEST_F(AnimTest, AnimatorCharacterSwingAndDanceSequences) {
    using L = CharacterAnimatorController;
    Animator* a = Character(CharacterAnimatorController::Create());
    // Asks the animator on every call, so each check below sees the state after the latest frames.
    auto swing = [&] { return a->GetCurrentAnimatorStateInfo(L::kSwing); };
    a->SetBool("StartSwing", true);
    a->SetBool("IsFalling", true);
    Frames(4);
    EXPECT_TRUE(swing().IsName("Swing Jump"));
    // The flags change together, as a racer would catch the rope: OnSwing takes over while
    // IsFalling ends, which moves the jump into the loop.
    a->SetBool("OnSwing", true);
    a->SetBool("IsFalling", false);
    Frames(5);
    EXPECT_TRUE(swing().IsName("Swing Loop"));
    // Letting go is the reverse pair, and leads into the fall.
    a->SetBool("OnSwing", false);
    a->SetBool("IsFalling", true);
    Frames(5);
    EXPECT_TRUE(swing().IsName("Swing Fall"));
    // StartSwing and IsFalling are cleared along with Finish, so that nothing restarts the swing
    // once the landing has played out.
    a->SetBool("StartSwing", false);
    a->SetBool("IsFalling", false);
    a->SetTrigger("Finish");
    Frames(4);
    EXPECT_TRUE(swing().IsName("Swing Land"));
    // No parameter changes here: the landing ends by itself and returns to Neutral within 12
    // frames, 0.75 s.
    Frames(12);
    EXPECT_TRUE(swing().IsName("Neutral"));

    auto dance = [&] { return a->GetCurrentAnimatorStateInfo(L::kDance); };
    a->SetLayerWeight(L::kDance, 1);
    // The first, a middle and the last id. The id changes while a dance is playing, so moving
    // straight from one dance to another is covered.
    for (int id : {0, 7, 19}) {
        a->SetFloat("DanceId", static_cast<float>(id));
        Frames(12);
        EXPECT_TRUE(dance().IsName("Dance " + std::to_string(id))) << id;
        EXPECT_TRUE(dance().IsTag("Dance"));
    }
    // The id goes back to -1 together with Finish, so no dance is still being asked for when the
    // layer leaves.
    a->SetTrigger("Finish");
    a->SetFloat("DanceId", -1);
    Frames(8);
    EXPECT_TRUE(dance().IsName("Neutral"));
}

TEST_F(AnimTest, AnimatorForwardBlendsIdleIntoRun) {
    Animator* a = Character(CharacterAnimatorController::Create());
    Pose expected;
    for (float forward : {0.0f, 1.0f}) {
        a->SetFloat("Forward", forward);
        a->Play("Run", 0, 0.3f);
        a->Evaluate(0);
        const ClipRef clip = forward == 0 ? ProceduralClips::Idle() : ProceduralClips::Run();
        // Play takes normalized time but Sample takes seconds, hence the multiplication by the
        // clip's length. At either end of the blend the pose and the length must be those of one
        // clip alone.
        clip->Sample(0.3f * clip->length(), {}, expected);
        EXPECT_LT(Distance(Flatten(a->pose()), Flatten(expected)), 1e-4f) << forward;
        EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).length, clip->length(), 1e-5f);
    }
    // Standing still the base settles in "Idle"; pushing Forward starts the run.
    a->SetFloat("Forward", 0);
    // Ten frames, 0.625 s, give the base layer time to leave the blend for its separate Idle
    // state.
    Frames(10);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    a->SetFloat("Forward", 0.6f);
    Frames(10);
    EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(0).IsName("Run"));
}

// ---- root motion --------------------------------------------------------------------------------

struct Mover : Component {
    Animator* animator = nullptr;
    Vector3 received{};
    int calls = 0;
    void OnAnimatorMove() override {
        // Counted apart from the distance, so being called with no motion and not being called at
        // all can be told apart.
        ++calls;
        received += animator->deltaPosition();
    }
};
struct Bystander : Component {
    int updates = 0;
    void Update() override { ++updates; }
};

TEST_F(AnimTest, AnimatorRootMotionGoesToTheMoverOrTheTransform) {
    struct Case {
        bool apply;
        bool mover;
        const char* tag;
        float moved;     // transform travel along +Z after 1 s
        float received;  // what the mover was handed
    };
    // With root motion on, the mover gets the travel if there is one, otherwise the transform
    // does. With it off neither moves, and a state tagged other than Motion yields no travel.
    const Case cases[] = {
        {true, false, "Motion", 1, 0}, {true, true, "Motion", 0, 1}, {false, true, "Motion", 0, 0},
        {false, false, "Motion", 0, 0}, {true, false, "Calm", 0, 0},
    };
    for (const Case& k : cases) {
        auto c = std::make_shared<AnimatorController>("root");
        c->AddLayer("Base", 1);
        c->AddState(0, "Go", Motion::FromClip(SpineClip(0, 0, 1, true, {0, 0, 1})), k.tag);
        Animator* a = Character(c);
        a->applyRootMotion = k.apply;
        a->gameObject()->AddComponent<Bystander>();  // overrides nothing: must not take the motion
        Mover* m = k.mover ? a->gameObject()->AddComponent<Mover>() : nullptr;
        if (m) m->animator = a;
        a->transform().SetEulerAngles({0, 90, 0});  // facing +X: the clip's forward goes there
        // Ten steps of 0.1 s at one unit per second make one unit of travel.
        Frames(10, 0.1f);
        const Vector3 pos = a->transform().position();
        EXPECT_NEAR(pos.x, k.moved, 1e-3f) << k.apply << k.mover << k.tag;
        EXPECT_NEAR(pos.z, 0, 1e-3f);
        if (m) {
            // The callback comes once per frame, and not at all while root motion is off.
            EXPECT_EQ(m->calls, k.apply ? 10 : 0);
            EXPECT_NEAR(m->received.x, k.received, 1e-3f);
        }
    }
}

// ---- running in the scene ---------------------------------------------------------------------------

// A pose that holds still is not rewritten every frame, but a bone moved by something else (a
// ragdoll handing back, a tool) gets the pose again on the next step.
TEST_F(AnimTest, AnimatorPutsBackBonesMovedBehindItsBack) {
    Animator* a = Character(TwoStates());
    Frames(3);
    Transform* spine = rig.bone(HumanBone::Spine);
    Transform* hips = rig.bone(HumanBone::Hips);
    // Both values are kept before anything is disturbed, as the reference for an exact comparison.
    const Quaternion posed = spine->localRotation();
    const Vector3 standing = hips->localPosition();
    EXPECT_NEAR(Bend(spine), 10, 1e-3f);
    spine->SetLocalRotation(Quaternion::Euler(0, 70, 0));
    hips->SetLocalPosition(standing + Vector3(0, 1, 0));
    rig.bone(HumanBone::Head)->SetLocalRotation(Quaternion::Euler(30, 0, 0));
    Frames(1);
    const Quaternion back = spine->localRotation();
    // The bytes are compared because the pose has to be written back unchanged, not merely come
    // close.
    EXPECT_EQ(std::memcmp(&posed, &back, sizeof posed), 0);
    EXPECT_TRUE(Vector3::Distance(hips->localPosition(), standing) == 0);
    // No clip drives the head, so it returns to the rig's rest rotation while its pose entry is
    // identity: pose rotations are relative to rest.
    EXPECT_TRUE(rig.bone(HumanBone::Head)->localRotation() == rig.restRotations[BoneIndex(HumanBone::Head)]);
    EXPECT_TRUE(a->pose()[HumanBone::Head] == Quaternion::identity());
}

TEST_F(AnimTest, AnimatorRunsOnlyWhileEnabledAndActive) {
    Animator* a = Character(TwoStates(), false);
    Animator* b = Character(TwoStates(), false, "other");
    auto time = [](Animator* x) { return x->GetCurrentAnimatorStateInfo(0).normalizedTime; };
    a->speed = 2;
    Frames(2);
    // At double speed two frames advance 0.25, while the other animator, at normal speed, has
    // reached 0.125.
    EXPECT_FLOAT_EQ(time(a), 0.25f);
    a->SetEnabled(false);
    Frames(2);
    EXPECT_FLOAT_EQ(time(a), 0.25f);
    a->SetEnabled(true);
    b->gameObject()->SetActive(false);
    Frames(2);
    // The disabled frames added nothing, so the count goes on from 0.25. The other animator ran
    // while this one was off and then stopped at 0.25 when its object was deactivated.
    EXPECT_FLOAT_EQ(time(a), 0.5f);
    EXPECT_FLOAT_EQ(time(b), 0.25f);
    Destroy(a->gameObject());
    b->gameObject()->SetActive(true);
    Frames(2);
    // Reactivation carries on from the stored time: 0.25 plus two frames gives 0.375.
    EXPECT_FLOAT_EQ(time(b), 0.375f);
    // Losing a bone stops the bone writes, not the state machine.
    Animator* c = Character(TwoStates());
    Destroy(rig.bone(HumanBone::HandL)->gameObject());
    Frames(3);
    // Three frames after the bone is gone the time has still advanced by 3 x 0.0625, and the
    // missing bone is reported once, not on each frame.
    EXPECT_FLOAT_EQ(time(c), 0.1875f);
    EXPECT_EQ(WarningsAbout("a bone of its rig was destroyed"), 1);
}

TEST_F(AnimTest, AnimatorSteadyFramesDoNotAllocate) {
    const auto c = CharacterAnimatorController::Create();
    // The racers differ on purpose: a plain run, a dance, a half-weighted swing and a climb, so
    // several kinds of layer work run while allocations are counted.
    std::vector<Animator*> crowd;
    for (int i = 0; i < 4; ++i) {
        Animator* a = Character(c, true, "racer" + std::to_string(i));
        a->applyRootMotion = true;
        a->gameObject()->AddComponent<Mover>()->animator = a;
        crowd.push_back(a);
    }
    crowd[1]->SetLayerWeight(CharacterAnimatorController::kDance, 1);
    crowd[1]->SetFloat("DanceId", 4);
    crowd[2]->SetLayerWeight(CharacterAnimatorController::kSwing, 0.5f);
    crowd[2]->SetBool("OnSwing", true);
    crowd[3]->SetLayerWeight(CharacterAnimatorController::kClimbUp, 1);
    crowd[3]->SetBool("IsUpClimb", true);
    const int forward = Animator::StringToHash("Forward"), turn = Animator::StringToHash("Turn");
    for (Animator* a : crowd) a->SetFloat(forward, 1);
    // The warm-up gets entry transitions and any first-use allocations out of the way before
    // counting starts.
    Frames(30, 1.0f / 60);
    testing_support::AllocationCounter::Start();
    // The volatile size hides the value from the optimizer, which could otherwise drop the probe's
    // allocation. Without the probe a broken counter would pass the real check by reporting 0.
    volatile std::size_t one = 1;
    { const std::vector<int> probe(one); }  // the counter must see a real allocation
    EXPECT_EQ(testing_support::AllocationCounter::Stop(), 1);
    testing_support::AllocationCounter::Start();
    for (int f = 0; f < 100; ++f) {
        // Turn changes on each frame, so the poses have to be worked out anew; with constant input
        // the zero could come from skipped work.
        for (Animator* a : crowd) a->SetFloat(turn, std::sin(f * 0.1f));
        scene.Frame(1.0f / 60);
    }
    EXPECT_EQ(testing_support::AllocationCounter::Stop(), 0);
}

}  // namespace
