/*
 * Puts the game's screens on one canvas and hands them to a manager on an object of its own.
 * BuildScreens calls the seven builders with the same root and context, links the menu's coin
 * counter to the settings panel, and then stores the results in the manager it returns.
 * CreatePanelObject makes an empty panel that fills its parent.
 */
#include "game/ui/Screens.h"

#include "engine/ui/Ui.h"
#include "game/ui/TLX_BonusFinishUi.h"
#include "game/ui/TLX_BonusLoadingUi.h"
#include "game/ui/TLX_GamePlayUi.h"
#include "game/ui/TLX_LevelCompletedUi.h"
#include "game/ui/TLX_MainMenuUi.h"
#include "game/ui/TLX_SearchingUi.h"
#include "game/ui/TLX_SettingsPanel.h"
#include "game/ui/TLX_UiManager.h"

namespace GameUI {

engine::GameObject* CreatePanelObject(engine::Transform& canvas, const char* name) {
    engine::RectTransform* rect = engine::UiFactory::Object(name, canvas);
    rect->Stretch();
    auto* group = rect->gameObject()->AddComponent<engine::CanvasGroup>();
    // Alpha 0 hides the panel while its object stays active, and the two flags below keep it from
    // catching clicks unseen. Showing it takes all three.
    group->alpha = 0;
    group->interactable = false;
    group->blocksRaycasts = false;
    return rect->gameObject();
}

TLX_UiManager* BuildScreens(engine::Scene& scene, const ScreenContext& context) {
    engine::Canvas* canvas = engine::UiFactory::CreateCanvas(scene, "ScreensCanvas", kScreensSortingOrder);
    engine::Transform& root = canvas->transform();
    // In the manager's order, so the panels also draw in it.
    TLX_MainMenuUi* mainMenu = BuildMainMenu(scene, root, context);
    TLX_SearchingUi* searching = BuildSearchingUi(scene, root, context);
    TLX_BonusLoadingUi* bonusLoading = BuildBonusLoadingUi(scene, root, context);
    TLX_GamePlayUi* gamePlay = BuildGamePlayUi(scene, root, context);
    TLX_LevelCompletedUi* levelCompleted = BuildLevelCompletedUi(scene, root, context);
    TLX_BonusFinishUi* bonusFinish = BuildBonusFinishUi(scene, root, context);
    TLX_SettingsPanel* settings = BuildSettingsPanel(scene, root, context);
    // The tuning panel's hidden door: a long press on the menu's coin counter.
    if (engine::Text* gold = mainMenu->goldText.get())
        if (engine::Image* pill = gold->transform().parent()->gameObject()->GetComponent<engine::Image>()) {
            // Without this the press would not reach the trigger added to the same object. The
            // menu and the settings panel must both be built by now, as this joins the two.
            pill->raycastTarget = true;
            settings->WatchDoor(*pill->gameObject()->AddComponent<engine::EventTrigger>());
        }

    auto* manager = scene.CreateGameObject("UiManager")->AddComponent<TLX_UiManager>();
    manager->mainMenuUi = engine::Ref<TLX_MainMenuUi>(mainMenu);
    manager->searchingUi = engine::Ref<TLX_SearchingUi>(searching);
    manager->bonusLoadingUi = engine::Ref<TLX_BonusLoadingUi>(bonusLoading);
    manager->gamePlayUi = engine::Ref<TLX_GamePlayUi>(gamePlay);
    manager->levelCompletedUi = engine::Ref<TLX_LevelCompletedUi>(levelCompleted);
    manager->bonusCompletedUi = engine::Ref<TLX_BonusFinishUi>(bonusFinish);
    manager->settingsPanel = engine::Ref<TLX_SettingsPanel>(settings);
    return manager;
}

}  // namespace GameUI
