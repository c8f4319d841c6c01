#include "game/ui/TLX_MainMenuUi.h"


namespace GameUI {
TLX_MainMenuUi* BuildMainMenu(engine::Scene&, engine::Transform& canvas, const ScreenContext&) {
    return CreatePanelObject(canvas, "MainPanel")->AddComponent<TLX_MainMenuUi>();
}
}  // namespace GameUI
