#pragma once
#include <functional>

#include "game/progression/Level.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

class TLX_SearchingUi : public TLX_UiPanelBase {
public:
    std::function<void()> _searchCompletedAction;
    void StartSearching(std::function<void()> onSearchCompleted);
};

namespace GameUI {
TLX_SearchingUi* BuildSearchingUi(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context);
}
