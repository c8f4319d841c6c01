#pragma once
#include <functional>

#include "game/progression/Level.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

class TLX_MainMenuUi : public TLX_UiPanelBase {
public:
};

namespace GameUI {
TLX_MainMenuUi* BuildMainMenu(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context);
}
