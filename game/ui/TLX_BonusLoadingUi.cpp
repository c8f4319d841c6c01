#include "game/ui/TLX_BonusLoadingUi.h"


namespace GameUI {
TLX_BonusLoadingUi* BuildBonusLoadingUi(engine::Scene&, engine::Transform& canvas, const ScreenContext&) {
    return CreatePanelObject(canvas, "BonusLoading")->AddComponent<TLX_BonusLoadingUi>();
}
}  // namespace GameUI
