#include "game/ui/TLX_SettingsPanel.h"


namespace GameUI {
TLX_SettingsPanel* BuildSettingsPanel(engine::Scene&, engine::Transform& canvas, const ScreenContext&) {
    return CreatePanelObject(canvas, "Settings")->AddComponent<TLX_SettingsPanel>();
}
}  // namespace GameUI
