#pragma once
// Switches the screens: exactly one panel is shown at a time, chosen by type, with the panel
// shown before it remembered. It is the one place that maps game events to screens, and it
// holds the control mode the HUD and the player's input read.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/progression/Level.h"

namespace engine {
class Camera;
}
class TLX_UiPanelBase;
class TLX_MainMenuUi;
class TLX_SearchingUi;
class TLX_BonusLoadingUi;
class TLX_GamePlayUi;
class TLX_LevelCompletedUi;
class TLX_BonusFinishUi;
class TLX_SettingsPanel;

// The value of each type is its panel's index in the manager's list.
enum class UiPanelType : int {
    MainPanel = 0,
    SearchPanel = 1,
    BonusLoading = 2,
    GamePlay = 3,
    LevelCompleted = 4,
    BonusCompleted = 5,
    Settings = 6,
    Previous = 7,
};

enum class InputSystem : int { Default = 0, Inverse = 1 };

const char* ToString(UiPanelType type);

class TLX_UiManager : public engine::Component {
public:
    static inline engine::Ref<TLX_UiManager> Instance;
    // The store's web endpoint for an app's details page (a setting); the query names our package.
    static inline std::string storeWebAddress;
    static inline std::string packageIdentifier = "com.dashderby.game";

    engine::Ref<engine::Camera> uiCamera;
    engine::Ref<TLX_MainMenuUi> mainMenuUi;
    engine::Ref<TLX_SearchingUi> searchingUi;
    engine::Ref<TLX_BonusLoadingUi> bonusLoadingUi;
    engine::Ref<TLX_GamePlayUi> gamePlayUi;
    engine::Ref<TLX_LevelCompletedUi> levelCompletedUi;
    engine::Ref<TLX_BonusFinishUi> bonusCompletedUi;
    engine::Ref<TLX_SettingsPanel> settingsPanel;
    std::vector<engine::Ref<TLX_UiPanelBase>> _uiPanels;
    UiPanelType _previousPanelType = UiPanelType::MainPanel;
    UiPanelType _currentPanelType = UiPanelType::MainPanel;
    InputSystem currentInputSystem = InputSystem::Default;

    // The live manager's mode, Default when there is none.
    static InputSystem CurrentInputSystem();

    void ShowPanel(UiPanelType panelType);
    void Initialize();
    void LoadBonusLevel();
    void LoadingBounce();
    void OnBonusLevelFinished();
    void BounceComplate();
    // The address GoToStorePage opens.
    static std::string StorePageAddress();
    void GoToStorePage();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnSearchingStarted();
    void OnGameFinished(LevelRef level, int rank);
    bool registered_ = false;
};
