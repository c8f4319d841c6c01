#include "game/ui/TLX_LevelCompletedUi.h"

void TLX_LevelCompletedUi::UpdateFinishUi(LevelRef, int) {}

namespace GameUI {
TLX_LevelCompletedUi* BuildLevelCompletedUi(engine::Scene&, engine::Transform& canvas, const ScreenContext&) {
    return CreatePanelObject(canvas, "LevelCompleted")->AddComponent<TLX_LevelCompletedUi>();
}
}  // namespace GameUI
