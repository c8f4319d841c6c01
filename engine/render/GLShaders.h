#pragma once
// GLSL sources of the built-in shaders, written for GLSL 3.30 and GLSL ES 3.00 alike: the
// backend puts the right #version line (and precision) in front.
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Color.h"

namespace engine::shaders {

struct Source {
    const char* name;
    const char* vertex;
    const char* fragmentPrelude;  // shared functions pasted in front (lighting)
    const char* fragment;
    // Material properties the shader reads and what they default to when a material lacks them.
    std::vector<std::pair<const char*, Color>> colorDefaults;
    std::vector<std::pair<const char*, float>> floatDefaults;
};

// Lit, Unlit, Sky, Water, ShadowDepth.
const std::vector<Source>& All();

}  // namespace engine::shaders
