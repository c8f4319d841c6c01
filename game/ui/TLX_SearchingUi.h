#pragma once
// The moment before a race when the game "looks for players online": the player's runner on a
// stage, the opponents the race controller prepared revealed one by one with their names while
// a bar grows and the title gains a dot each, a tip, then the hand-over to the race HUD.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector.h"
#include "game/progression/Level.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

namespace engine {
class Camera;
class Image;
class Text;
}  // namespace engine
class TLX_SearchingPlayer;

class TLX_SearchingUi : public TLX_UiPanelBase {
  public:
    static constexpr float kMinStepSeconds = 0.5f;
    static constexpr float kMaxStepSeconds = 0.8f;
    static constexpr float kFinalWaitSeconds = 0.8f;
    static inline const std::string kSearchingTitle = "Searching for Other Players";

    engine::Ref<engine::Text> searchingText;
    engine::Ref<engine::Text> tipText;
    engine::Ref<engine::Image> loadingBar;
    engine::Vector2 _loadingBarSizeDelta;
    engine::Ref<engine::GameObject> searchPlatform;
    // Draws the stage over the course from the race camera's point of view; on with the stage.
    engine::Ref<engine::Camera> searchView;
    std::vector<engine::Ref<TLX_SearchingPlayer>> players;  // slot 0 is the player
    std::vector<engine::Ref<engine::GameObject>> playerPlatforms;
    float spaceBetweenCharacters = 0.8f;
    std::vector<std::string> _tips;
    std::function<void()> _searchCompletedAction;

    void Init() override;
    void Show(bool value) override;
    void StartSearching(std::function<void()> onSearchCompleted);

    // The bar's width now, in canvas reference units.
    float LoadingBarWidth() const;

  private:
    void PlaceSlots(int racerCount);
    // Moves the bar's width to `target` over `seconds`, once per frame; a newer move takes over.
    void GrowBar(float seconds, float target);
    void SetBarWidth(float width);
    engine::Routine SearchRoutine(int serial);

    int searchSerial_ = 0;
    int barSerial_ = 0;
};

// Keeps the search view's lens on the race camera's as the race controller changes it.
class TLX_SearchViewLens : public engine::Component {
  public:
    engine::Ref<engine::Camera> source;
    void LateUpdate() override;
};

namespace GameUI {
TLX_SearchingUi* BuildSearchingUi(engine::Scene& scene, engine::Transform& canvas,
                                  const ScreenContext& context);
}
