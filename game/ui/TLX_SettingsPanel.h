#pragma once
#include <functional>

#include "game/progression/Level.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

class TLX_SettingsPanel : public TLX_UiPanelBase {
public:
};

namespace GameUI {
TLX_SettingsPanel* BuildSettingsPanel(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context);
}
