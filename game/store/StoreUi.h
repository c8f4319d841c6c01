#pragma once
// Builds the store's screen inside the main menu: the turning preview, the tabs, the item grid,
// the buy button and the spinner, from the catalogue.
#include <vector>

#include "engine/core/Engine.h"
#include "game/ui/Screens.h"

namespace engine {
class Camera;
class Button;
}

namespace GameUI {

class TLX_StoreManager;
class RandomClickScript;

// The layer the store's preview stands on: only the store's own cameras draw it.
inline constexpr int kStorePreviewLayer = 13;
// Where the preview stands: far under the course, out of every other camera's reach.
inline const engine::Vector3 kStorePreviewOrigin{0, -1000, 0};

struct StoreScreen {
    TLX_StoreManager* store = nullptr;
    engine::GameObject* panel = nullptr;  // "StorePanel"
    engine::Button* closeButton = nullptr;
    RandomClickScript* spinner = nullptr;
    // The preview stage and the thumbnails' stands, outside the panel.
    std::vector<engine::GameObject*> stages;
};

// Under `parent` (the main menu's panel). `raceCamera` stops drawing the preview layer.
StoreScreen BuildStore(engine::Scene& scene, engine::Transform& parent, engine::Camera* raceCamera);

}  // namespace GameUI
