#pragma once
// Scene-wide look: the sky, ambient light and distance fog. The app resets it at every boot.
#include <memory>

#include "engine/math/Color.h"

namespace engine {

class Material;

struct RenderSettings {
    // Drawn behind everything by cameras that clear to the skybox; null: their background colour.
    static inline std::shared_ptr<Material> skybox;
    // Hemisphere ambient: what faces pointing up and down receive.
    static inline Color ambientSkyColor{0.62f, 0.66f, 0.74f, 1};
    static inline Color ambientGroundColor{0.42f, 0.40f, 0.38f, 1};
    static inline bool fog = false;
    static inline Color fogColor{0.75f, 0.85f, 0.95f, 1};
    static inline float fogStartDistance = 40.0f;
    static inline float fogEndDistance = 160.0f;

    static void Reset();
};

}  // namespace engine
