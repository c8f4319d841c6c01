#include "game/ui/TLX_SearchingUi.h"

void TLX_SearchingUi::StartSearching(std::function<void()> onSearchCompleted) { _searchCompletedAction = std::move(onSearchCompleted); }

namespace GameUI {
TLX_SearchingUi* BuildSearchingUi(engine::Scene&, engine::Transform& canvas, const ScreenContext&) {
    return CreatePanelObject(canvas, "SearchPanel")->AddComponent<TLX_SearchingUi>();
}
}  // namespace GameUI
