#include "game/course/ObstacleTransparencyCheckPoint.h"

void ObstacleTransparencyCheckPoint::MakeObstacleTransparent(bool value) {
    engine::MeshRenderer* renderer = meshRenderer.get();
    if (!renderer) return;
    const auto& material = value ? transparentMaterial : defaultMaterial;
    if (material) renderer->SetSharedMaterial(material);
}

void ObstacleTransparencyCheckPoint::MakeAllObstaclesVisible(engine::Scene& scene) {
    for (auto* point : scene.FindObjectsOfType<ObstacleTransparencyCheckPoint>(true)) point->MakeObstacleTransparent(false);
}
