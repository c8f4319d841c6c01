#pragma once
// The menu between races: coins, the editable nickname, the season bar (or the bonus title when
// a bonus level is next), and a tap area that starts the search for opponents.
#include <functional>

#include "engine/core/Engine.h"
#include "game/progression/Level.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

namespace engine {
class Button;
class CanvasGroup;
class EventTrigger;
class InputField;
class Text;
}  // namespace engine
class TLX_ProgressBarScript;

class TLX_MainMenuUi : public TLX_UiPanelBase {
  public:
    static inline engine::Ref<TLX_MainMenuUi> Instance;

    engine::Ref<TLX_ProgressBarScript> progressBarScript;
    engine::Ref<engine::GameObject> bonusLevelTitle;
    engine::Ref<engine::EventTrigger> tapToStartTrigger;
    engine::Ref<engine::InputField> nickNameInputField;
    // The menu's own controls; the store and the theme picker hide them while open.
    engine::Ref<engine::CanvasGroup> mainPanel;
    engine::Ref<engine::Text> goldText;
    // The store and its buttons; `paths` (the tap area) is hidden while the store is open.
    engine::Ref<engine::Button> openStoreButton, closeStoreButton;
    engine::Ref<engine::GameObject> StorePanel, paths, ThemePanel;

    void Init() override;
    void Show(bool value) override;
    // The bonus title when the next level is a bonus level, the season bar otherwise.
    void CheckForBonusLevel();
    void CloseBLevel();
    void OpenStore();
    void CloseStore();
    void Themeopen();
    void ThemeClose();

    void Start() override;
    void OnDestroy() override;

  private:
    void OnTapToStart();
    void OnNicknameEdited(const std::string& text);
    void SetGoldText(int goldCount);

    int tapToken_ = 0;
    int endEditToken_ = 0;
    int goldToken_ = 0;
};

// A gentle breathing scale, on real time so it also runs under a paused clock.
class TLX_PulseScale : public engine::Component {
  public:
    float amplitude = 0.06f;
    float period = 1.2f;
    void Update() override;
};

namespace GameUI {
TLX_MainMenuUi* BuildMainMenu(engine::Scene& scene, engine::Transform& canvas,
                              const ScreenContext& context);
// Races run at normal speed: a race starts with the game clock back at 1.
void RestoreGameClock();
}  // namespace GameUI
