#pragma once
// A diagnostic probe: once per frame it casts a box straight down from where it stands and logs
// what it hits ("null", "hit road" for a moving road piece, else the ground's name and point).
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"

namespace engine {
class Rigidbody;
}

namespace ToolScripts {

class qo_test_jump : public engine::Component {
public:
    engine::Ref<engine::Rigidbody> rigid;
    float power = 1;
    int sliderRoadLayer = engine::Physics::DefaultRaycastLayers;
    float x = 0.5f, y = 0.5f, z = 0.5f;  // half extents of the probe box

    // What this frame's cast found, as logged.
    std::string Probe() const;

    void Update() override;
};

}  // namespace ToolScripts
