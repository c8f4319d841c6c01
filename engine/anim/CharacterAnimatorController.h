#pragma once
// The one controller asset every racer's model runs: one layer per kind of movement.
//
// Parameters: floats "Forward" (0 standing .. 1 full run), "Turn" (-1 left .. +1 right),
// "DanceId" (-1 none, else 0..19); trigger "Finish" (back to the plain run); bools
// "IsForwardClimb", "IsUpClimb", "OnRope", "StartSwing", "OnSwing", "IsFalling", "OnZipline",
// "OnRamp", "OnLadder", "JumpTrampoline", "OnTrampoline".
//
// Layers (the move type's value is its layer; default weight 1 for layer 0, else 0). "Neutral"
// states are empty, so a layer at weight 1 shows the layers below until its move starts.
//   0  run            "Idle" <-> "Run" (blend Idle / Walk / Run by Forward, leaned by Turn).
//                     Idle -> Run when Forward > 0.01, back below it; any state -> Run on Finish
//                     (so Finish never lingers once every layer has seen it).
//   1  unbalancedRun  "Unbalanced Run" (blend BalanceIdle / UnbalancedRun by Forward)
//   2  climbForward   "Neutral" -> "Climb Forward" [Motion] while IsForwardClimb; back when
//                     false or on Finish
//   3  climbUp        "Neutral" -> "Climb Up" [Motion] while IsUpClimb; back when false or on Finish
//   4  dance          "Neutral" -> "Dance <id>" [Dance] when DanceId rounds to id (0..19);
//                     back on Finish, DanceId -1 (or any other id, which then starts)
//   5  rope           "Neutral" -> "Rope" [Motion] while OnRope; back when false or on Finish
//   6  swing          "Neutral" -> "Swing Jump" [Motion] on StartSwing; any -> "Swing Loop" on
//                     OnSwing; Jump (after it plays) or Loop -> "Swing Fall" on IsFalling without
//                     OnSwing; Jump / Loop / Fall -> "Swing Land" [Motion] on Finish; Land ->
//                     Neutral when it ends; Jump / Loop / Fall -> Neutral when all three bools clear
//   7  ramp           "Neutral" -> "Ramp Slide" [Motion] on OnRamp; Slide -> "Ramp Fall" on IsFalling
//                     without OnRamp, Fall -> Slide on OnRamp; back when both clear or on Finish
//   8  zipline        "Neutral" -> "Zipline" while OnZipline; back when false or on Finish
//   9  ladder         "Neutral" -> "Ladder" [Motion] while OnLadder; back when false or on Finish
//   10 slideRun       "Slide Run" (blend SlideIdle / SlideRun by Forward, leaned by Turn)
//   11 trampoline     "Neutral" -> "Trampoline Bounce" while OnTrampoline; -> "Trampoline Jump"
//                     on JumpTrampoline while not OnTrampoline; Jump -> Bounce on OnTrampoline;
//                     back when both clear or on Finish
//   12 spare          additive, one empty state
#include "engine/anim/AnimatorController.h"

namespace engine {

struct CharacterAnimatorController {
    enum Layer : int {
        kRun = 0,
        kUnbalancedRun,
        kClimbForward,
        kClimbUp,
        kDance,
        kRope,
        kSwing,
        kRamp,
        kZipline,
        kLadder,
        kSlideRun,
        kTrampoline,
        kSpare,
        kLayerCount
    };
    static std::shared_ptr<AnimatorController> Create();
};

}  // namespace engine
