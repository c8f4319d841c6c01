#pragma once
// Everything of engine/spline in one include.
#include "engine/spline/AnimationCurve.h"
#include "engine/spline/SplineComputer.h"
#include "engine/spline/Tween.h"
