#include "game/ui/TLX_BonusFinishUi.h"


namespace GameUI {
TLX_BonusFinishUi* BuildBonusFinishUi(engine::Scene&, engine::Transform& canvas, const ScreenContext&) {
    return CreatePanelObject(canvas, "BonusCompleted")->AddComponent<TLX_BonusFinishUi>();
}
}  // namespace GameUI
