// The animation's output pinned to the bit: racers driven through every move layer, dances,
// triggers, cross-fades, speed changes, layer weights and root motion, with the bones' local
// poses, the root's travel and every layer's state hashed each frame. Cheaper evaluation must
// not change one float; a new checksum here means a behaviour change, not a refactor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Anim.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {

using L = CharacterAnimatorController;
using M = AnimatorConditionMode;
using P = AnimatorParameterType;

// Each byte is xored in and then multiplied through, so the result depends on order as well as
// content. Adding, dropping or reordering a hashed value changes the checksum even when the
// animation is the same.
struct Hash {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t k = 0; k < n; ++k) {
            h ^= b[k];
            h *= 1099511628211ull;
        }
    }
    // The float's bytes are hashed, not its value: 0 and -0 compare equal yet hash differently,
    // which is what pins the output to the bit.
    void F(float v) { Bytes(&v, sizeof v); }
    void I(int v) { Bytes(&v, sizeof v); }
    void V(const Vector3& v) { F(v.x), F(v.y), F(v.z); }
    void Q(const Quaternion& q) { F(q.x), F(q.y), F(q.z), F(q.w); }
};

// Every (layer, state) the run passed through, so the scenario is seen to reach its moves.
using Seen = std::set<std::pair<int, int>>;

// Bones are read from the rig and from the animator's pose, so a pose computed correctly but not
// written to its transforms shows up as well.
void HashAnimator(Hash& h, const Animator& a, const Rig& rig, Seen& seen) {
    for (std::size_t k = 0; k < kHumanBoneCount; ++k) {
        h.Q(rig.bones[k]->localRotation());
        h.Q(a.pose().rotations[k]);
    }
    h.V(rig.bone(HumanBone::Hips)->localPosition());
    h.V(a.pose().hipsOffset);
    h.V(a.pose().rootVelocity);
    h.F(a.pose().rootTurnSpeed);
    h.V(a.deltaPosition());
    h.Q(a.deltaRotation());
    h.V(a.transform().position());
    h.Q(a.transform().rotation());
    for (int l = 0; l < a.layerCount(); ++l) {
        const AnimatorStateInfo cur = a.GetCurrentAnimatorStateInfo(l);
        const AnimatorStateInfo next = a.GetNextAnimatorStateInfo(l);
        h.I(cur.shortNameHash), h.F(cur.normalizedTime), h.F(cur.length), h.F(cur.speed);
        h.I(next.shortNameHash), h.F(next.normalizedTime);
        h.I(a.IsInTransition(l));
        // The layer is part of the key because state names repeat across layers; the name hash
        // alone would merge them.
        seen.insert({l, cur.shortNameHash});
    }
}

// Takes over root motion from the Animator: the turn is applied to the transform, while the travel
// is only summed, so this racer rotates without being carried forward by its clips.
struct Mover : Component {
    Animator* animator = nullptr;
    Vector3 moved{};
    void OnAnimatorMove() override {
        moved += animator->deltaPosition();
        transform().SetRotation(animator->deltaRotation() * transform().rotation());
    }
};

struct Racer {
    Animator* animator;
    Rig rig;
};

struct AnimChecksum : ::testing::Test {
    // Statics and the clock are put back first, so the checksum does not depend on which tests ran
    // earlier in the same process.
    void SetUp() override {
        StaticResets::RunAll();
        Time::Reset();
        Log::SetStderr(false);
    }
    void TearDown() override { Log::SetStderr(true); }

    Racer Add(AnimatorControllerRef c, const std::string& name) {
        GameObject* go = scene.CreateGameObject(name);
        Racer r{nullptr, HumanoidRig::Build(*go)};
        r.animator = go->AddComponent<Animator>();
        r.animator->SetController(std::move(c));
        return r;
    }
    // Frame f's step: mostly 60 Hz, with hitches, a 30 Hz stretch and a paused frame.
    static float Step(int f) {
        // The paused frame is tested first and wins over the other cases. Frames 13, 110 and 207
        // pause, 50 and 261 take 0.1 s, and 300 to 599 run at 30 Hz. A paused frame is still
        // evaluated and hashed.
        if (f % 97 == 13) return 0;
        if (f % 211 == 50) return 0.1f;
        return (f / 300) % 2 ? 1.0f / 30 : 1.0f / 60;
    }

    Scene scene;
};

// The moves a racer takes in turn, one every 80 frames: its layer comes up over 12 frames while
// its flags hold, then the flags clear and the weight falls away.
struct Move {
    int layer;
    std::vector<const char*> flags;
};

TEST_F(AnimChecksum, CharacterRacersThroughEveryMove) {
    const auto controller = L::Create();
    // Entries without flags are driven by layer weight alone, except the dance, which is chosen
    // through DanceId. Fifteen entries of 80 frames take 1200 frames, so in 1500 each racer passes
    // through the whole table. Reordering entries changes the checksum.
    const std::vector<Move> moves = {
        {L::kClimbForward, {"IsForwardClimb"}},
        {L::kSwing, {"StartSwing", "IsFalling"}},
        {L::kRope, {"OnRope"}},
        {L::kSwing, {"OnSwing"}},
        {L::kRamp, {"OnRamp"}},
        {L::kUnbalancedRun, {}},
        {L::kRamp, {"OnRamp", "IsFalling"}},  // OnRamp clears half way: the slide falls
        {L::kZipline, {"OnZipline"}},
        {L::kLadder, {"OnLadder"}},
        {L::kSlideRun, {}},
        {L::kTrampoline, {"OnTrampoline"}},
        {L::kTrampoline, {"JumpTrampoline"}},
        {L::kClimbUp, {"IsUpClimb"}},
        {L::kDance, {}},
        {L::kSpare, {}},
    };
    std::vector<Racer> racers;
    for (int r = 0; r < 4; ++r) racers.push_back(Add(controller, "racer" + std::to_string(r)));
    // Racer 0 has its root motion applied to the transform by the Animator, while racer 1 receives
    // it through a Mover, so both routes feed the hash.
    racers[0].animator->applyRootMotion = true;
    racers[1].animator->applyRootMotion = true;
    racers[1].animator->gameObject()->AddComponent<Mover>()->animator = racers[1].animator;
    const int forward = Animator::StringToHash("Forward"), turn = Animator::StringToHash("Turn");

    Hash h;
    Seen seen;
    for (int f = 0; f < 1500; ++f) {
        for (int r = 0; r < 4; ++r) {
            Animator& a = *racers[static_cast<std::size_t>(r)].animator;
            const float fr = static_cast<float>(f), rr = static_cast<float>(r);
            // Forward: standing, a full run, and everything between.
            const int band = (f / 120 + r) % 4;
            // Band 0 stands, band 1 runs, and bands 2 and 3 sweep between 0 and 1. The racer index
            // shifts the band, so on every frame the four racers are in four different bands.
            const float fw = band == 0 ? 0.0f : band == 1 ? 1.0f : 0.5f + 0.5f * std::sin(fr * 0.021f + rr);
            a.SetFloat(forward, fw);
            // Every third frame leaves Turn alone, so steps with no new Turn value are covered
            // too.
            if (f % 3 != 1) a.SetFloat(turn, std::sin(fr * 0.05f + rr));
            // Racers start three entries apart: on frame 0 racer 1 is at entry 3 and racer 3 at
            // entry 9.
            const Move& m = moves[static_cast<std::size_t>((f / 80 + 3 * r) % static_cast<int>(moves.size()))];
            const int local = f % 80;
            // The slate is wiped at the start of a slot, before the new flags are set further
            // down; the other order would clear the flags the move has just been given. Layer 0 is
            // left out because it is the base.
            if (local == 0) {
                for (int l = 1; l < a.layerCount(); ++l) a.SetLayerWeight(l, 0);
                for (const char* b : {"IsForwardClimb", "IsUpClimb", "OnRope", "StartSwing", "OnSwing", "IsFalling",
                                      "OnZipline", "OnRamp", "OnLadder", "JumpTrampoline", "OnTrampoline"})
                    a.SetBool(b, false);
                // The slot number and racer index spread the picks: racer 0 dances in slot 13 and
                // gets 91 % 20 = 11, and racers 1 to 3 get 15, 19 and 3.
                if (m.layer == L::kDance) a.SetFloat("DanceId", static_cast<float>((f / 80 * 7 + r * 5) % 20));
            }
            // The requested weight runs past both ends, up to 49 / 12, about 4.1, and down to -9 /
            // 20 at frame 79, so the clamping is part of what is pinned.
            if (local < 50)
                a.SetLayerWeight(m.layer, static_cast<float>(local) / 12);
            else
                a.SetLayerWeight(m.layer, static_cast<float>(70 - local) / 20);
            if (local == 0 || local == 50)
                for (const char* b : m.flags) a.SetBool(b, local == 0);
            // Two flags on the ramp layer single out the falling entry; the plain ramp entry has
            // one flag and keeps it until frame 50.
            if (local == 25 && m.flags.size() == 2 && m.layer == L::kRamp) a.SetBool("OnRamp", false);
            if (local == 60 && m.layer == L::kDance) a.SetFloat("DanceId", -1);
            // Finish arrives while the move's flags still hold, in one slot out of three for each
            // racer.
            if (local == 30 && (f / 80 + r) % 3 == 0) a.SetTrigger("Finish");
            // A fractional id replaces the dance midway. With the four ids picked at slot starts
            // this makes five dances, which leaves fifteen of the twenty unseen.
            if (local == 40 && m.layer == L::kDance) a.SetFloat("DanceId", 16.4f);
            // The racer index in the remainder staggers the cross-fades over four consecutive
            // frames, so the racers do not jump together; Play below is staggered the same way.
            if (f % 173 == 40 + r) a.CrossFade("Run", 0.2f, 0, 0.25f);
            if (f % 251 == 90 + r) a.Play("Idle", 0, 0.5f);
            // In each 400 frames racer 3 plays backwards for 40, at one and a half speed for 160
            // and normally for 200.
            if (r == 3) a.speed = f % 400 < 40 ? -1.0f : f % 400 < 200 ? 1.5f : 1.0f;
        }
        scene.Frame(Step(f));
        for (const Racer& r : racers) HashAnimator(h, *r.animator, r.rig, seen);
    }
    EXPECT_EQ(seen.size(), 32u);  // 15 of the dances never come up
    EXPECT_EQ(h.h, 0x2e0336f626187d0full) << std::hex << "checksum 0x" << h.h;
}

// A base clip with an additive layer on top, exit-time loops, a state that plays once, a speed
// parameter and an upper layer blending with empty states.
TEST_F(AnimChecksum, AdditiveLayersExitTimesAndSpeedParameters) {
    auto c = std::make_shared<AnimatorController>("mixed");
    c->AddParameter("Rate", P::Float, 1);
    c->AddParameter("Lean", P::Float, 0);
    c->AddParameter("Go", P::Bool);
    c->AddParameter("Hop", P::Trigger);
    c->AddParameter("Stage", P::Int, 0);
    c->AddLayer("Base", 1);
    c->AddLayer("Upper", 0.5f);
    c->AddLayer("Add", 0.7f, AnimatorLayerBlending::Additive);
    namespace C = ProceduralClips;
    // Lean swings to 1.3 either way, so the blend is also asked for values beyond its outer
    // thresholds.
    const int walk = c->AddState(0, "Walk", Motion::Blend1D("Lean", {{-1, C::Walk()}, {0, C::Run()}, {1, C::SlideRun()}}));
    const int land = c->AddState(0, "Land", Motion::FromClip(C::Land()), "Motion");
    c->SetStateLoop(0, land, false);
    c->SetStateSpeed(0, walk, 1.2f, "Rate");
    c->AddTransition(0, walk, land).When("Hop", M::Trigger).Duration(0.1f);
    c->AddTransition(0, land, walk).ExitTime(0.8f).Duration(0.2f);
    c->AddTransition(0, walk, walk).When("Stage", M::Equals, 2).ExitTime(0.5f).Duration(0.05f);
    const int empty = c->AddState(1, "Empty");
    const int wave = c->AddState(1, "Wave", Motion::FromClip(C::Dance(1)), "Dance");
    c->AddTransition(1, empty, wave).When("Go", M::True).Duration(0.3f);
    // Both conditions must hold, so while Stage is 3 the wave goes on even after Go turns false.
    c->AddTransition(1, wave, empty).When("Go", M::False).When("Stage", M::NotEqual, 3).Duration(0.3f);
    const int sway = c->AddState(2, "Sway", Motion::FromClip(C::BalanceIdle()));
    const int spin = c->AddState(2, "Spin", Motion::FromClip(C::Fall()));
    // Stage counts 0 to 3: at 1 and 2 the layer may go both ways and alternates by exit time, at 0
    // it can only return to Sway, and at 3 only leave it.
    c->AddTransition(2, sway, spin).ExitTime(0.6f).When("Stage", M::Greater, 0.5f).Duration(0.15f);
    c->AddTransition(2, spin, sway).ExitTime(0.3f).When("Stage", M::Less, 2.5f).Duration(0.15f);
    // Hop also drives Walk to Land on the base layer, so one trigger is wanted by two layers in
    // the same step.
    c->AddTransition(2, AnimatorController::kAnyState, sway).When("Hop", M::Trigger).Duration(0);

    Racer r = Add(c, "mixed");
    r.animator->applyRootMotion = true;
    Hash h;
    Seen seen;
    for (int f = 0; f < 1200; ++f) {
        Animator& a = *r.animator;
        const float fr = static_cast<float>(f);
        a.SetFloat("Rate", 0.6f + 0.5f * std::sin(fr * 0.013f));
        a.SetFloat("Lean", std::sin(fr * 0.017f) * 1.3f);
        // Go flips every 70 frames and Stage moves every 55, so their combinations keep shifting
        // instead of repeating in step.
        a.SetBool("Go", (f / 70) % 2 == 1);
        a.SetInteger("Stage", (f / 55) % 4);
        if (f % 90 == 45) a.SetTrigger("Hop");
        a.SetLayerWeight(1, 0.5f + 0.5f * std::sin(fr * 0.011f));
        a.SetLayerWeight(2, (f / 150) % 3 == 2 ? 0.0f : 0.7f);
        scene.Frame(Step(f));
        HashAnimator(h, a, r.rig, seen);
    }
    // Two states in each of three layers: the scenario has to reach them all.
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(h.h, 0x7a26f79526f6d8b6ull) << std::hex << "checksum 0x" << h.h;
}

}  // namespace
