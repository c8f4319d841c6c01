#pragma once
// The scene's directional light: it shines along its transform's +Z.
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/math/Math.h"

namespace engine {

class Light : public Component {
  public:
    Color color = Color::white();
    float intensity = 1.0f;
    // A shadow map with soft (filtered) edges; off saves a pass on weak phones.
    bool shadows = true;
    float shadowStrength = 0.55f;  // 0 invisible, 1 black
    // How far in front of the camera shadows reach, in metres.
    float shadowDistance = 60.0f;
    int shadowResolution = 2048;

    Vector3 direction() const { return transform().forward(); }
};

}  // namespace engine
