#pragma once
// The screens of the main scene: one canvas holding the seven panels, each stretched over the
// whole screen, and the screen manager that switches them.
#include "engine/core/Engine.h"

class TLX_UiManager;
class TLX_UiPanelBase;

namespace GameUI {

// What the panel builders may need from the rest of the scene.
struct ScreenContext {
    engine::GameObject* camera = nullptr;  // the race camera
};

inline constexpr int kScreensSortingOrder = 10;

TLX_UiManager* BuildScreens(engine::Scene& scene, const ScreenContext& context);

// A panel's own object under the screens canvas: stretched, with the canvas group the panel
// base switches, hidden until the manager shows it.
engine::GameObject* CreatePanelObject(engine::Transform& canvas, const char* name);

}  // namespace GameUI
