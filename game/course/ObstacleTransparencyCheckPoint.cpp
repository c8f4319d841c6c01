/*
 * Swaps an obstacle between its transparent and default materials, and keeps a static list of
 * living points, maintained by constructor and destructor, so one call can restore all obstacles
 * of a scene.
 */
#include "game/course/ObstacleTransparencyCheckPoint.h"

#include <algorithm>

ObstacleTransparencyCheckPoint::ObstacleTransparencyCheckPoint() { all_.push_back(this); }

ObstacleTransparencyCheckPoint::~ObstacleTransparencyCheckPoint() { std::erase(all_, this); }

// Without a renderer or the wanted material, the current look stays.
void ObstacleTransparencyCheckPoint::MakeObstacleTransparent(bool value) {
    engine::MeshRenderer* renderer = meshRenderer.get();
    if (!renderer) return;
    const auto& material = value ? transparentMaterial : defaultMaterial;
    if (material) renderer->SetSharedMaterial(material);
}

void ObstacleTransparencyCheckPoint::MakeAllObstaclesVisible(engine::Scene& scene) {
    // By index: a renderer's change never makes or removes points, but stay safe if one did.
    for (std::size_t i = 0; i < all_.size(); ++i)
        if (ObstacleTransparencyCheckPoint* point = all_[i]; point->gameObject() && &point->scene() == &scene)
            point->MakeObstacleTransparent(false);
}
