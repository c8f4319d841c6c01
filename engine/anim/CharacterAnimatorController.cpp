/*
 * Builds the character's state machine in one pass: parameters first, then all layers, then the
 * states and transitions of each layer. That order matters, because states and transitions refer
 * to parameters by name and look them up as they are added. Layers are addressed by the Layer
 * enum, so they must be added in enum order for index and enum value to agree. Layers that just
 * switch one looping clip on and off share a helper, while run, dance, swing, ramp and trampoline
 * are wired by hand. Clips come from ProceduralClips, and the finished asset goes back to the
 * caller.
 */
#include "engine/anim/CharacterAnimatorController.h"

#include <string>

#include "engine/anim/ProceduralClips.h"

namespace engine {

namespace {

using M = AnimatorConditionMode;
using P = AnimatorParameterType;
namespace C = ProceduralClips;

// Each starts false, since AddParameter's default value is 0. A flag used in a When below but
// absent here would leave that condition with parameter index -1, which never holds.
constexpr const char* kBools[] = {"IsForwardClimb", "IsUpClimb", "OnRope", "StartSwing", "OnSwing", "IsFalling",
                                  "OnZipline", "OnRamp", "OnLadder", "JumpTrampoline", "OnTrampoline"};

// A layer that plays one looping state while a bool holds and rests in an empty state otherwise.
void FlagLayer(AnimatorController& c, int layer, const char* flag, const char* state, ClipRef clip, const char* tag) {
    // Added first, so it becomes the layer's default state; with no motion given, it plays
    // nothing.
    const int neutral = c.AddState(layer, "Neutral");
    const int on = c.AddState(layer, state, Motion::FromClip(std::move(clip)), tag);
    c.AddTransition(layer, neutral, on).When(flag, M::True).Duration(0.15f);
    c.AddTransition(layer, on, neutral).When(flag, M::False).Duration(0.2f);
    // Leaves even while the flag is still true. The flag must be cleared as well, or the first
    // transition's condition holds again from Neutral.
    c.AddTransition(layer, on, neutral).When("Finish", M::Trigger).Duration(0.2f);
}

}  // namespace

std::shared_ptr<AnimatorController> CharacterAnimatorController::Create() {
    auto c = std::make_shared<AnimatorController>("Character");
    c->AddParameter("Forward", P::Float, 0);
    c->AddParameter("Turn", P::Float, 0);
    c->AddParameter("DanceId", P::Float, -1);
    c->AddParameter("Finish", P::Trigger);
    for (const char* b : kBools) c->AddParameter(b, P::Bool);

    // Indexed by the Layer enum, so the order must match it. There are 13 names and kMaxLayers is
    // 13: a further layer needs that limit raised too, or AddLayer answers -1.
    static constexpr const char* kNames[kLayerCount] = {"Run",     "UnbalancedRun", "ClimbForward", "ClimbUp", "Dance",
                                                       "Rope",    "Swing",         "Ramp",         "Zipline", "Ladder",
                                                       "SlideRun", "Trampoline",   "Spare"};
    for (int l = 0; l < kLayerCount; ++l)
        c->AddLayer(kNames[l], l == kRun ? 1.0f : 0.0f,
                    l == kSpare ? AnimatorLayerBlending::Additive : AnimatorLayerBlending::Override);

    // 0: run.
    {
        // The first state is the default, so a character starts standing.
        const int idle = c->AddState(kRun, "Idle", Motion::FromClip(C::Idle()));
        // Three stops on Forward: at 0.725, halfway from 0.45 to 1, the value sits midway between
        // Walk and Run.
        const int run = c->AddState(kRun, "Run",
                                    Motion::Blend1D("Forward", {{0, C::Idle()}, {0.45f, C::Walk()}, {1, C::Run()}}));
        // Both comparisons are strict, so at exactly 0.01 neither this transition nor the next one
        // fires and the state holds.
        c->AddTransition(kRun, idle, run).When("Forward", M::Greater, 0.01f).Duration(0.15f);
        c->AddTransition(kRun, run, idle).When("Forward", M::Less, 0.01f).Duration(0.25f);
        // Self transitions are needed here: without them, a Finish raised while already in Run
        // would find no transition on this layer to consume it.
        c->AddTransition(kRun, AnimatorController::kAnyState, run)
            .When("Finish", M::Trigger)
            .Duration(0.1f)
            .CanTransitionToSelf();
    }
    // 1: unbalanced run.
    c->AddState(kUnbalancedRun, "Unbalanced Run",
                Motion::Blend1D("Forward", {{0, C::BalanceIdle()}, {1, C::UnbalancedRun()}}));
    // The "Motion" tag here goes with clips that write a root velocity; states playing clips
    // without one, such as the zipline's, leave it out.
    FlagLayer(*c, kClimbForward, "IsForwardClimb", "Climb Forward", C::ClimbForward(), "Motion");
    FlagLayer(*c, kClimbUp, "IsUpClimb", "Climb Up", C::ClimbUp(), "Motion");
    // 4: dance. DanceId is a float, so "equals id" is the window id +- 0.5.
    {
        // A DanceId of -1 keeps the layer here, because the lowest window starts above -0.5.
        const int neutral = c->AddState(kDance, "Neutral");
        for (int id = 0; id < C::kDanceCount; ++id) {
            const float f = static_cast<float>(id);
            // Neutral is state 0, so dance id lands at state index id + 1. Id 3 plays while
            // DanceId lies between 2.5 and 3.5.
            const int s = c->AddState(kDance, "Dance " + std::to_string(id), Motion::FromClip(C::Dance(id)), "Dance");
            c->AddTransition(kDance, neutral, s)
                .When("DanceId", M::Greater, f - 0.5f)
                .When("DanceId", M::Less, f + 0.5f)
                .Duration(0.25f);
            c->AddTransition(kDance, s, neutral).When("Finish", M::Trigger).Duration(0.25f);
            // Two transitions rather than one, because all conditions of a transition must hold
            // and no value is both below and above the window. Going from 3 to 7 leaves by the
            // "Greater 3.5" one, then enters dance 7 from Neutral.
            c->AddTransition(kDance, s, neutral).When("DanceId", M::Less, f - 0.5f).Duration(0.25f);
            c->AddTransition(kDance, s, neutral).When("DanceId", M::Greater, f + 0.5f).Duration(0.25f);
        }
    }
    FlagLayer(*c, kRope, "OnRope", "Rope", C::Rope(), "Motion");
    // 6: swing.
    {
        const int neutral = c->AddState(kSwing, "Neutral");
        const int jump = c->AddState(kSwing, "Swing Jump", Motion::FromClip(C::SwingJump()), "Motion");
        const int loop = c->AddState(kSwing, "Swing Loop", Motion::FromClip(C::SwingHang()));
        const int fall = c->AddState(kSwing, "Swing Fall", Motion::FromClip(C::Fall()));
        const int land = c->AddState(kSwing, "Swing Land", Motion::FromClip(C::Land()), "Motion");
        c->AddTransition(kSwing, neutral, jump).When("StartSwing", M::True).Duration(0.1f);
        // Catches the swing from any state of the layer. Self transitions stay off, so Swing Loop
        // isn't re-entered for as long as OnSwing holds.
        c->AddTransition(kSwing, AnimatorController::kAnyState, loop).When("OnSwing", M::True).Duration(0.15f);
        // Exit time 1 lets the whole jump clip play before the fall. The loop's own way to Fall
        // has no exit time, so letting go takes effect at once.
        c->AddTransition(kSwing, jump, fall)
            .When("IsFalling", M::True)
            .When("OnSwing", M::False)
            .ExitTime(1)
            .Duration(0.2f);
        c->AddTransition(kSwing, loop, fall).When("IsFalling", M::True).When("OnSwing", M::False).Duration(0.2f);
        for (int from : {jump, loop, fall}) {
            // Added before the exit to Neutral, so it comes first in the state's list when Finish
            // arrives just as the bools clear.
            c->AddTransition(kSwing, from, land).When("Finish", M::Trigger).Duration(0.1f);
            c->AddTransition(kSwing, from, neutral)
                .When("StartSwing", M::False)
                .When("OnSwing", M::False)
                .When("IsFalling", M::False)
                .Duration(0.2f);
        }
        // No conditions, only exit time: 0.9 of the 0.45 second landing is about 0.4 seconds.
        c->AddTransition(kSwing, land, neutral).ExitTime(0.9f).Duration(0.15f);
    }
    // 7: ramp.
    {
        const int neutral = c->AddState(kRamp, "Neutral");
        const int slide = c->AddState(kRamp, "Ramp Slide", Motion::FromClip(C::RampSlide()), "Motion");
        const int fall = c->AddState(kRamp, "Ramp Fall", Motion::FromClip(C::Fall()));
        c->AddTransition(kRamp, neutral, slide).When("OnRamp", M::True).Duration(0.15f);
        // Once OnRamp drops, IsFalling decides: true leads to Fall, false to Neutral, so the two
        // exits can't both hold.
        c->AddTransition(kRamp, slide, fall).When("OnRamp", M::False).When("IsFalling", M::True).Duration(0.2f);
        c->AddTransition(kRamp, fall, slide).When("OnRamp", M::True).Duration(0.15f);
        for (int from : {slide, fall}) {
            c->AddTransition(kRamp, from, neutral).When("OnRamp", M::False).When("IsFalling", M::False).Duration(0.2f);
            c->AddTransition(kRamp, from, neutral).When("Finish", M::Trigger).Duration(0.2f);
        }
    }
    FlagLayer(*c, kZipline, "OnZipline", "Zipline", C::ZiplineHang(), "");
    FlagLayer(*c, kLadder, "OnLadder", "Ladder", C::Ladder(), "Motion");
    // One state and no transitions: only the layer's weight decides whether it shows.
    c->AddState(kSlideRun, "Slide Run", Motion::Blend1D("Forward", {{0, C::SlideIdle()}, {1, C::SlideRun()}}));
    // 11: trampoline.
    {
        const int neutral = c->AddState(kTrampoline, "Neutral");
        const int jump = c->AddState(kTrampoline, "Trampoline Jump", Motion::FromClip(C::TrampolineJump()));
        const int bounce = c->AddState(kTrampoline, "Trampoline Bounce", Motion::FromClip(C::TrampolineBounce()));
        c->AddTransition(kTrampoline, neutral, bounce).When("OnTrampoline", M::True).Duration(0.1f);
        // Jump demands that OnTrampoline is false while Bounce needs it true, so the two states
        // can't keep swapping when both flags are set.
        c->AddTransition(kTrampoline, neutral, jump)
            .When("JumpTrampoline", M::True)
            .When("OnTrampoline", M::False)
            .Duration(0.1f);
        c->AddTransition(kTrampoline, bounce, jump)
            .When("JumpTrampoline", M::True)
            .When("OnTrampoline", M::False)
            .Duration(0.1f);
        c->AddTransition(kTrampoline, jump, bounce).When("OnTrampoline", M::True).Duration(0.1f);
        for (int from : {jump, bounce}) {
            c->AddTransition(kTrampoline, from, neutral)
                .When("JumpTrampoline", M::False)
                .When("OnTrampoline", M::False)
                .Duration(0.2f);
            c->AddTransition(kTrampoline, from, neutral).When("Finish", M::Trigger).Duration(0.2f);
        }
    }
    // Gives the additive layer a default state that adds nothing.
    c->AddState(kSpare, "Empty");
    return c;
}

}  // namespace engine
