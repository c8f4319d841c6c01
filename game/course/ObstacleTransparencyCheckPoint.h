#pragma once
// Makes an obstacle see-through while the player stands where it would hide the runner.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

class ObstacleTransparencyCheckPoint : public engine::Component {
public:
    engine::Ref<engine::MeshRenderer> meshRenderer;
    std::shared_ptr<engine::Material> defaultMaterial;
    std::shared_ptr<engine::Material> transparentMaterial;

    ObstacleTransparencyCheckPoint();
    ~ObstacleTransparencyCheckPoint() override;

    void MakeObstacleTransparent(bool value);
    // Every point of the scene, inactive ones too, in the order they were made.
    static void MakeAllObstaclesVisible(engine::Scene& scene);

private:
    // The points alive, kept as they come and go: the player finishing a stage resets them all,
    // and a search through every component of the scene made that frame stall.
    static inline std::vector<ObstacleTransparencyCheckPoint*> all_;
};
