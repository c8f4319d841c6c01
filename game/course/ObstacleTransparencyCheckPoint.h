#pragma once
// Makes an obstacle see-through while the player stands where it would hide the runner.
#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

class ObstacleTransparencyCheckPoint : public engine::Component {
public:
    engine::Ref<engine::MeshRenderer> meshRenderer;
    std::shared_ptr<engine::Material> defaultMaterial;
    std::shared_ptr<engine::Material> transparentMaterial;

    void MakeObstacleTransparent(bool value);
    static void MakeAllObstaclesVisible(engine::Scene& scene);
};
