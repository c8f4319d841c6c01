#pragma once
#include <functional>

#include "game/progression/Level.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

class TLX_LevelCompletedUi : public TLX_UiPanelBase {
public:
    void UpdateFinishUi(LevelRef level, int rank);
};

namespace GameUI {
TLX_LevelCompletedUi* BuildLevelCompletedUi(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context);
}
