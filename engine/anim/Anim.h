#pragma once
// Everything of engine/anim in one include.
#include "engine/anim/AnimTypes.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/CharacterAnimatorController.h"
#include "engine/anim/Clip.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/anim/ProceduralClips.h"
