#include "game/ui/TLX_GamePlayUi.h"


namespace GameUI {
TLX_GamePlayUi* BuildGamePlayUi(engine::Scene&, engine::Transform& canvas, const ScreenContext&) {
    return CreatePanelObject(canvas, "GamePlay")->AddComponent<TLX_GamePlayUi>();
}
}  // namespace GameUI
