#pragma once
#include <functional>

#include "game/progression/Level.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

class TLX_GamePlayUi : public TLX_UiPanelBase {
public:
    engine::Event<> onCountDownCompleted;
};

namespace GameUI {
TLX_GamePlayUi* BuildGamePlayUi(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context);
}
