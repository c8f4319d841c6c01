#pragma once
#include <functional>

#include "game/progression/Level.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

class TLX_BonusLoadingUi : public TLX_UiPanelBase {
public:
    engine::Event<> onBonusLevelLoaded;
};

namespace GameUI {
TLX_BonusLoadingUi* BuildBonusLoadingUi(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context);
}
