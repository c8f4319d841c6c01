#pragma once
// Closes a bonus level: how many runners made it, the coins they earned, the balance, and the
// ways on (exit and race again through rewarded advertisements, or plainly continue).
#include "engine/core/Engine.h"
#include "game/progression/Level.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_UiPanelBase.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class TLX_BonusFinishUi : public TLX_UiPanelBase {
public:
    engine::Ref<engine::Text> goldText;
    engine::Ref<engine::Button> exitButton;
    engine::Ref<engine::Button> raceAgainButton;
    engine::Ref<engine::Button> continueButton;
    engine::Ref<engine::Text> goldCountText;
    engine::Ref<engine::Text> actorCountText;
    engine::Ref<engine::Text> goldPerActorText;

    static inline engine::Ref<TLX_BonusFinishUi> Instance;

    void Init() override;
    // Back to the main menu (the reward of "BonusExitButton_AD").
    void Shop_ExitBonusLevel();
    // Asks for the rewarded advertisement "Fail_restsrt_btn", whose reward is Restat_Btn.
    void restartButton();
    void Restat_Btn();
    void SetupPanel(int) {}
    // The round's result: survivors, coins per runner and in all.
    void ShowResult(int completedActorCount);

    void Start() override;
    void OnDestroy() override;

private:
    int goldToken_ = 0;
    int bonusToken_ = 0;
    bool initialized_ = false;
};

namespace GameUI {
TLX_BonusFinishUi* BuildBonusFinishUi(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context);
}
