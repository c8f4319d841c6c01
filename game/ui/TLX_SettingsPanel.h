#pragma once
// The tuning panel for the people who balance the game: race speed, the stage a level starts
// from, the number of opponents, the AI's strength and error rates, a level built from typed
// obstacle ids or picked from the catalogue, and the sky and water colours live. Only the AI
// strength is saved. It opens by a hidden gesture (holding the menu's coin counter for two
// seconds), the F2 key on desktop, or --settings.
#include <functional>
#include <string>
#include <vector>

#include "game/progression/Level.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

namespace engine {
class Button;
class ColorPicker;
class EventTrigger;
class InputField;
class Slider;
class Text;
class Toggle;
}  // namespace engine
struct StageLibrary;

class TLX_SettingsPanel : public TLX_UiPanelBase {
public:
    static constexpr float kHoldToOpen = 2.0f;

    engine::Ref<engine::Button> openSettingsPanel, closeSettingsPanel, closeSettings2Panel, createLevelButton, nextButton, prevButton;
    engine::Ref<engine::Slider> globalSpeedMultiplier, stageSlider, opponentCountSlider, aiSlider;
    engine::Ref<engine::Text> globalSpeedMultiplierValue, stageValue, opponentCountText, levelText, aiInfo;
    engine::Ref<engine::Toggle> skyBoxTop, skyBoxMid, skyBoxBottom, cloudTop, waterFar, waterMain, useCustomLevelToggle, isFormerAi;
    engine::Ref<engine::InputField> levelDataInputField, defaultAiMistakeRate, minAiMistakeRate, mathPowerofAIpower;
    engine::Ref<engine::ColorPicker> colorPicker;
    // The hidden door: a long press on it opens the panel.
    engine::Ref<engine::EventTrigger> secretDoor;
    // What the last custom level reported, shown under its field.
    engine::Ref<engine::Text> levelReport;

    int currentSelectedLevel = 0;
    std::string _levelText;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Show(bool value) override;

    void Open();
    // With the ad: the interstitial first (once the ad facade exists), then back.
    void Close(bool withAd);
    // Builds the typed level; false (nothing changes) when no id is usable.
    bool CreateCustomLevel();
    void StepLevel(int delta);
    // A press held on `door` for kHoldToOpen seconds opens the panel.
    void WatchDoor(engine::EventTrigger& door);

    // Typed obstacle ids: each usable id in order. Gaps, pieces that are no whole number and
    // ids no stage has are reported together in `problems` and skipped.
    static std::vector<int> ParseObstacleIds(const std::string& text, const StageLibrary* library, std::string& problems);

private:
    void OnColor(const engine::Color& c);
    void SyncFromGame();
    float doorHeldSince_ = -1;
    int doorDownToken_ = 0, doorUpToken_ = 0;
};

namespace GameUI {
TLX_SettingsPanel* BuildSettingsPanel(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context);
// The game opens the tuning panel as soon as the menu is up (--settings).
void OpenSettingsAtStart(engine::Scene& scene);
}
