#pragma once
// The humanoid's motions, written as functions of time rather than keyframes. Each call makes
// a new clip object; share them through the controller that holds them.
#include <string_view>

#include "engine/anim/Clip.h"

namespace engine::ProceduralClips {

inline constexpr int kDanceCount = 20;
// Dances from this id up read as disappointment (the lose dances).
inline constexpr int kFirstLoseDance = 15;

// Locomotion. Walk, Run, UnbalancedRun and SlideRun lean into bends by the float "Turn"
// (-1 left .. +1 right) when the controller has it.
ClipRef Idle();           // breathing, weight shifts
ClipRef Walk();
ClipRef Run();            // planted strides, knee lift on the swing leg, opposite arms, lean
ClipRef BalanceIdle();    // standing on something narrow: arms out, wobbling
ClipRef UnbalancedRun();  // arms out, wobbling
ClipRef SlideIdle();      // crouched, braced for moving ground
ClipRef SlideRun();

// Traversal. The ones with root motion (put them in "Motion"-tagged states) say so.
ClipRef ClimbForward();      // root motion up and forward
ClipRef ClimbUp();           // root motion up
ClipRef Ladder();            // root motion up; opposite hand and foot together
ClipRef Rope();              // hand over hand, root motion forward
ClipRef SwingJump();         // once; root motion forward and up
ClipRef SwingHang();         // hanging from a bar, legs swinging
ClipRef Fall();              // flailing
ClipRef Land();              // once; absorbs the landing, root motion forward
ClipRef ZiplineHang();
ClipRef RampSlide();         // root motion forward
ClipRef TrampolineJump();    // once; arms up, tuck, stretch
ClipRef TrampolineBounce();

// Dance `id` in 0..kDanceCount-1; other ids warn and give dance 0.
ClipRef Dance(int id);
std::string_view DanceName(int id);

}  // namespace engine::ProceduralClips
