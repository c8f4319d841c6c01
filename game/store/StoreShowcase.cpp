/*
 * Puts the real game into a chosen store view, ready for a picture. HasStoreShowcase decides which
 * names are accepted; BuildStoreShowcase passes reward names on, or else writes the prefs of a
 * player who owns a few items, builds the main scene and adds a StoreStaging object carrying the
 * name. That component waits in Update until the game's singletons are ready, then opens the view
 * once. The prefs are written before the scene is built, so whatever it reads while starting finds
 * them.
 */
#include "game/store/StoreShowcase.h"

#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/scene/MainScene.h"
#include "game/store/RandomClickScript.h"
#include "game/store/RewardShowcase.h"
#include "game/store/Themes.h"
#include "game/store/TLX_StoreManager.h"
#include "game/ui/TLX_MainMenuUi.h"
#include "game/ui/TLX_SettingsPanel.h"
#include "game/ui/TLX_UiManager.h"

namespace GameUI {
namespace {

// Opens the wanted screen of the real game once it has started, with a few items owned.
class StoreStaging : public engine::Component {
public:
    std::string view;
    void Update() override {
        GameManager* gm = GameManager::Instance.get();
        TLX_MainMenuUi* menu = TLX_MainMenuUi::Instance.get();
        TLX_StoreManager* store = TLX_StoreManager::Instance.get();
        TLX_UiManager* screens = TLX_UiManager::Instance.get();
        if (done_ || !gm || !menu || !store || !screens || !gm->gameInitialized() || !store->initialized()) return;
        // A negative since_ means the wait has not begun. It counts from the first frame on which
        // everything above is ready: ready at 2.0 s, the view opens on the first frame at or after
        // 2.3 s.
        if (since_ < 0) since_ = engine::Time::time();
        if (engine::Time::time() - since_ < 0.3f) return;
        // Set before the work, because several views return early below and would otherwise be
        // opened again on the next frame.
        done_ = true;
        gm->SetGoldCount(1240);
        if (view.rfind("theme-", 0) == 0) {
            if (qo_theam_m* themes = qo_theam_m::Instance.get()) {
                // "theme-" is six characters long, so "theme-4" leaves "4". std::stoi throws on
                // text without a number; names that passed HasStoreShowcase end in a digit.
                themes->themeIndex = std::stoi(view.substr(6));
                TLX_FirebaseController::DynamicThemeOn = true;
                themes->ChangeTheme();
            }
            // The menu steps aside and the camera rises over the course: sky and water fill the view.
            menu->Show(false);
            engine::GameObject* look = scene().CreateGameObject("ThemeView");
            look->transform().SetPosition({9, 6, -14});
            look->transform().SetRotation(engine::Quaternion::Euler(9, -28, 0));
            auto* camera = look->AddComponent<engine::Camera>();
            camera->fieldOfView = 62;
            camera->farClipPlane = 500;
            camera->depth = 50;  // over the race camera
            return;
        }
        if (view == "themes") {
            menu->Themeopen();
            return;
        }
        if (view == "settings") {
            screens->ShowPanel(UiPanelType::Settings);
            return;
        }
        menu->OpenStore();
        if (view == "store-dances") {
            store->SelectTab(1);
            if (auto* item = store->GetItemWithData(TLX_StoreItemType::Animation, 2)) store->OnItemClicked(*item);
        } else if (view == "store-characters") {
            store->SelectTab(2);
            if (auto* item = store->GetItemWithData(TLX_StoreItemType::Character, 2)) store->OnItemClicked(*item);
        } else {
            // Every other name lands here, "store-shirts" and "spinner" alike: the spinner's door
            // belongs to the shirts tab.
            store->SelectTab(0);
            if (auto* item = store->GetItemWithData(TLX_StoreItemType::Shirt, 14)) store->OnItemClicked(*item);
        }
        if (view == "spinner")
            if (auto* door = scene().Find("LuckySpinButton"))
                if (auto* button = door->GetComponent<engine::Button>()) button->onClick.Raise();
    }

private:
    bool done_ = false;
    float since_ = -1;
};

}  // namespace

bool HasStoreShowcase(const std::string& name) {
    // Exactly one digit is allowed: "theme-7" has 7 characters and passes, "theme-12" has 8 and is
    // refused. The length is tested before name[6] is read.
    return HasRewardShowcase(name) || name == "store-shirts" || name == "store-dances" || name == "store-characters" || name == "spinner" || name == "settings" || name == "themes" ||
           (name.rfind("theme-", 0) == 0 && name.size() == 7 && name[6] >= '0' && name[6] <= '9');
}

void BuildStoreShowcase(const std::string& name, engine::Scene& scene) {
    if (HasRewardShowcase(name)) {
        BuildRewardShowcase(name, scene);
        return;
    }
    // A player some races in: a few shirts and a dance owned, one worn.
    using engine::PlayerPrefs;
    // Each id stands between its own underscores, so this holds 3, 7 and 12, and "_1_" is not
    // found inside "_12_".
    PlayerPrefs::SetString(PurchasedItemsKey(TLX_StoreItemType::Shirt), "_3__7__12_");
    PlayerPrefs::SetString(PurchasedItemsKey(TLX_StoreItemType::Animation), "_2_");
    PlayerPrefs::SetString(PurchasedItemsKey(TLX_StoreItemType::Character), "_1_");
    // The worn shirt is one of the owned ids listed above; keep the two in step.
    PlayerPrefs::SetInt(ItemInUseKey(TLX_StoreItemType::Shirt), 12);
    PlayerPrefs::SetInt(ItemInUseKey(TLX_StoreItemType::Character), 1);
    if (name == "themes") {  // two sea themes unlocked, the second worn
        PlayerPrefs::SetInt("StrikerSave3", 3);
        PlayerPrefs::SetInt("StrikerSave5", 5);
        PlayerPrefs::SetInt("EquipStriker5", 5);
        PlayerPrefs::SetInt("SelectedFrame", 5);
    }
    GameScene::BuildMainScene(scene);
    scene.BeginBuild();
    scene.CreateGameObject("StoreStaging")->AddComponent<StoreStaging>()->view = name;
    scene.EndBuild();
}

}  // namespace GameUI
