/*
 * Restores every render setting to its starting value; the numbers repeat the header's
 * initialisers, so change both together.
 */
#include "engine/render/RenderSettings.h"

#include "engine/render/Material.h"

namespace engine {

void RenderSettings::Reset() {
    skybox.reset();
    ambientSkyColor = {0.62f, 0.66f, 0.74f, 1};
    ambientGroundColor = {0.42f, 0.40f, 0.38f, 1};
    fog = false;
    fogColor = {0.75f, 0.85f, 0.95f, 1};
    fogStartDistance = 40.0f;
    fogEndDistance = 160.0f;
}

}  // namespace engine
