/*
 * Runs the menu between races and builds its screen. BuildMainMenu creates the objects and fills
 * the component's references, and Init then turns those references into listeners, so Init has to
 * come after the build. The controls that hide together sit under the mainPanel group, while the
 * tap area, the store and the theme panel are built on the panel itself, so the group can vanish
 * while one of those stays up. A tap goes through OnTapToStart to the race controller, and the
 * coin text follows GameManager::GoldCountChanged. Listener tokens are kept so that Init can
 * replace them and OnDestroy can remove them.
 */
#include "game/ui/TLX_MainMenuUi.h"

#include <cmath>

#include "game/services/AdManager.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Ui.h"
#include "game/services/FirebaseManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/race/GamePlayManager.h"
#include "game/store/StoreUi.h"
#include "game/store/Theam_Manager.h"
#include "game/store/TLX_StoreManager.h"
#include "game/ui/SoundButton.h"
#include "game/ui/TLX_ProgressBarScript.h"

namespace {
// The constant exists for its initialiser, which registers a callback that empties the static
// Instance, so a reset does not leave the last menu behind in it.
const bool kReset = engine::StaticResets::Register([] { TLX_MainMenuUi::Instance.reset(); });

// Enforced by the input field's own limit; OnNicknameEdited trims a name but does not cut it to
// this length.
constexpr int kNicknameLimit = 16;

// Strips blanks, tabs and line ends from both ends and keeps those inside: " a b " has its first
// kept character at 1 and its last at 3, so substr(1, 3) gives "a b". Text made of blanks alone
// has no first character and returns empty before the subtraction is reached.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}
}  // namespace

// The first menu to start keeps the slot; a later one leaves Instance alone while it still refers
// to a menu.
void TLX_MainMenuUi::Start() {
    if (!Instance) Instance = engine::Ref<TLX_MainMenuUi>(this);
}

// GoldCountChanged is static and outlives the menu, so its listener has to be taken off here.
// Instance is emptied only when it refers to this menu, so destroying a second one does not
// unregister the first.
void TLX_MainMenuUi::OnDestroy() {
    if (auto* trigger = tapToStartTrigger.get()) trigger->pointerDown -= tapToken_;
    if (auto* field = nickNameInputField.get()) field->onEndEdit -= endEditToken_;
    GameManager::GoldCountChanged -= goldToken_;
    if (Instance.get() == this) Instance.reset();
}

void TLX_MainMenuUi::Init() {
    GameManager::health += 3;  // the game manager clamps it back to 3 on its next frame

    engine::Ref<TLX_MainMenuUi> self(this);
    if (auto* trigger = tapToStartTrigger.get()) {
        // Dropping the previous token first keeps a single listener when Init runs again;
        // otherwise one tap would call OnTapToStart twice. The same pattern guards the nickname
        // field and the gold event below.
        trigger->pointerDown -= tapToken_;
        tapToken_ = trigger->pointerDown.Add([self] {
            if (auto* menu = self.get()) menu->OnTapToStart();
        });
    } else {
        engine::Log::Error("TLX_MainMenuUi: no tap-to-start area; the menu cannot start a race");
    }

    // May be null. The nickname and the starting balance are then left unset, but the listeners
    // are still connected.
    GameManager* gm = GameManager::Instance.get();
    if (auto* field = nickNameInputField.get()) {
        if (gm) field->SetText(gm->Nickname(), false);
        field->onEndEdit -= endEditToken_;
        endEditToken_ = field->onEndEdit.Add([self](const std::string& text) {
            if (auto* menu = self.get()) menu->OnNicknameEdited(text);
        });
    }

    GameManager::GoldCountChanged -= goldToken_;
    goldToken_ = GameManager::GoldCountChanged.Add([self](int goldCount) {
        if (auto* menu = self.get()) menu->SetGoldText(goldCount);
    });
    // The balance was loaded before the menu listened to it.
    if (gm) SetGoldText(gm->GoldCount());

    if (auto* store = GameUI::TLX_StoreManager::Instance.get()) store->InitializeStore();
    else engine::Log::Warning("TLX_MainMenuUi: no store in the scene; the store button opens nothing");
    if (auto* open = openStoreButton.get()) {
        // Clear drops every listener on the button, not just the menu's, so anything else that
        // should react to this click has to be added after Init. The close button is treated the
        // same way.
        open->onClick.Clear();
        open->onClick += [self] {
            if (auto* menu = self.get()) menu->OpenStore();
        };
    }
    if (auto* close = closeStoreButton.get()) {
        close->onClick.Clear();
        close->onClick += [self] {
            if (auto* menu = self.get()) menu->CloseStore();
        };
    }

    CheckForBonusLevel();
}

// The flag on the race controller may have changed since the panel was last shown, so the title
// and the bar are chosen again on each call, for hiding as well as showing.
void TLX_MainMenuUi::Show(bool value) {
    TLX_UiPanelBase::Show(value);
    CheckForBonusLevel();
}

// Shows exactly one of the title and the season bar, which share the same place. Without a race
// controller the level counts as an ordinary one and the bar is shown.
void TLX_MainMenuUi::CheckForBonusLevel() {
    // The level prepared is what the tap plays: a due bonus level that could not be built is not one.
    const GamePlayManager* race = GamePlayManager::Instance.get();
    const bool bonus = race && race->IsBonusLevel;
    if (auto* title = bonusLevelTitle.get()) title->SetActive(bonus);
    if (auto* bar = progressBarScript.get()) bar->gameObject()->SetActive(!bonus);
}

// Puts the season bar back without asking the race controller. The choice holds until
// CheckForBonusLevel runs again, which Show does.
void TLX_MainMenuUi::CloseBLevel() {
    if (auto* title = bonusLevelTitle.get()) title->SetActive(false);
    if (auto* bar = progressBarScript.get()) bar->gameObject()->SetActive(true);
}

namespace {
// The three settings change together because alpha alone would leave invisible controls that still
// take presses. The group's object stays active, so components under it keep running while hidden.
// A null group is ignored.
void SetGroupShown(engine::CanvasGroup* group, bool on) {
    if (!group) return;
    group->alpha = on ? 1.0f : 0.0f;
    group->interactable = on;
    group->blocksRaycasts = on;
}
}  // namespace

// The panel is activated before the store is told to show itself. The tap area is switched off
// separately because it lies outside the mainPanel group, and a press beside the store's buttons
// must not start a race.
void TLX_MainMenuUi::OpenStore() {
    if (auto* go = StorePanel.get()) go->SetActive(true);
    if (auto* store = GameUI::TLX_StoreManager::Instance.get()) store->Show(true);
    if (auto* close = closeStoreButton.get()) close->gameObject()->SetActive(true);
    if (auto* go = paths.get()) go->SetActive(false);
    SetGroupShown(mainPanel.get(), false);
}

void TLX_MainMenuUi::CloseStore() {
    if (auto* close = closeStoreButton.get()) close->gameObject()->SetActive(false);
    if (auto* go = paths.get()) go->SetActive(true);
    if (auto* store = GameUI::TLX_StoreManager::Instance.get()) store->Show(false);
    // The panel stays active, hidden by the store's own group, so its listeners keep running.
    SetGroupShown(mainPanel.get(), true);
    // Asked for last, when the menu is already back in place, and skipped when there is no ad
    // manager.
    if (AdManager* ads = AdManager::instance.get()) ads->ShowInterstitial();
}

// Unlike the store panel, which stays active after closing, the theme panel is switched on and off
// as an object.
void TLX_MainMenuUi::Themeopen() {
    if (auto* go = ThemePanel.get()) go->SetActive(true);
    SetGroupShown(mainPanel.get(), false);
}

void TLX_MainMenuUi::ThemeClose() {
    if (auto* go = ThemePanel.get()) go->SetActive(false);
    SetGroupShown(mainPanel.get(), true);
}

// Branches on the same IsBonusLevel flag that CheckForBonusLevel reads, so the title on screen and
// the race that starts agree. The clock is restored before either kind of race is started.
void TLX_MainMenuUi::OnTapToStart() {
    GameUI::RestoreGameClock();
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race) {
        engine::Log::Warning("TLX_MainMenuUi: no race controller; the tap cannot start a race");
        return;
    }
    if (race->IsBonusLevel) {
        race->LoadBonusLevel();  // the crowd needs no opponents: the intermission, then the race
        return;
    }
    race->StartSearching(false);
}

void TLX_MainMenuUi::OnNicknameEdited(const std::string& text) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) {
        engine::Log::Warning("TLX_MainMenuUi: no game manager; the nickname is not saved");
        return;
    }
    // A name of blanks would show as nothing over the runner: it counts as empty.
    gm->SetNickname(Trimmed(text));
    // The field is rewritten from the manager, not from the typed text, so it shows the name that
    // was actually kept, without the trimmed blanks.
    if (auto* field = nickNameInputField.get()) field->SetText(gm->Nickname(), false);
}

void TLX_MainMenuUi::SetGoldText(int goldCount) {
    if (auto* text = goldText.get()) text->text = std::to_string(goldCount);
}

void TLX_PulseScale::Update() {
    const float t = engine::Time::unscaledTime();
    const float s = 1.0f + amplitude * std::sin(t * 6.2831853f / (period > 0 ? period : 1.0f));
    transform().SetLocalScale({s, s, 1});
}

namespace GameUI {

void RestoreGameClock() {
    // Only while the game owns the clock: offline, the no-network notice holds it.
    if (FirebaseManager::GameTime) engine::Time::SetTimeScale(1.0f);
}

namespace {

using engine::Color;
using engine::RectTransform;
using engine::TextAnchor;
using engine::UiTheme;
using engine::UiFactory::Label;
using engine::UiFactory::Object;

// Top band: the coins, the nickname and the season; the tap area starts below it.
constexpr float kTopBand = 520.0f;

engine::GameObject* BuildBonusTitle(engine::Transform& parent) {
    RectTransform* root = Object("BonusLevelTitle", parent, {720, 170});
    engine::Image* ribbon =
        engine::UiFactory::Panel(root->transform(), {720, 150}, UiTheme::secondary, 75);
    ribbon->gameObject()->name = "Ribbon";
    // The ribbon and its lip are decoration and stay out of hit testing.
    ribbon->raycastTarget = false;
    RectTransform* lipRect = Object("Lip", ribbon->transform());
    lipRect->SetPoint({0.5f, 0}, {0, 4}, {600, 14});
    auto* lip = lipRect->gameObject()->AddComponent<engine::Image>();
    lip->color = UiTheme::secondaryLip;
    lip->cornerRadius = 7;
    lip->raycastTarget = false;
    engine::Text* text = Label(root->transform(), "BONUS LEVEL", 92);
    text->gameObject()->name = "BonusLevelText";
    // 92 is the wished size; best fit may shrink the text down to 40 to stay inside the margins
    // set below.
    text->bestFit = true;
    text->minFontSize = 40;
    text->rectTransform()->Stretch(40, 40, 10, 0);
    root->gameObject()->AddComponent<engine::UiScaleInAnimation>();
    return root->gameObject();
}

}  // namespace

// Adds the component first and fills its references as the parts are made; no part is looked up
// again by name except the theme panel. The race camera may be missing, in which case BuildStore
// is given null.
TLX_MainMenuUi* BuildMainMenu(engine::Scene& scene, engine::Transform& canvas, const ScreenContext& context) {
    engine::GameObject* panelObject = CreatePanelObject(canvas, "MainPanel");
    engine::Transform& panel = panelObject->transform();
    auto* menu = panelObject->AddComponent<TLX_MainMenuUi>();

    // The tap area: everything under the top band, so the nickname field and the counters take
    // their own presses.
    RectTransform* tap = Object("TapToStart", panel);
    tap->Stretch(0, 0, 0, kTopBand);
    // Fully transparent: the image is there for the area to receive presses, not to be seen.
    tap->gameObject()->AddComponent<engine::Image>()->color = Color::clear();
    menu->tapToStartTrigger = tap->gameObject()->AddComponent<engine::EventTrigger>();

    RectTransform* controls = Object("MenuControls", panel);
    controls->Stretch();
    // The group sits on this child rather than on the main panel, because hiding the panel's own
    // group would also hide the store and theme screens built under it.
    menu->mainPanel = controls->gameObject()->AddComponent<engine::CanvasGroup>();

    // A soft shade behind the top band keeps the white type readable over a bright sky.
    RectTransform* shade = Object("TopShade", controls->transform());
    shade->SetPoint({0.5f, 1}, {0, 40}, {1120, kTopBand + 40});
    auto* shadeImage = shade->gameObject()->AddComponent<engine::Image>();
    shadeImage->color = {0.06f, 0.08f, 0.24f, 0.28f};
    shadeImage->cornerRadius = 60;
    shadeImage->raycastTarget = false;

    engine::Text* coins = engine::UiFactory::CoinCounter(controls->transform(), 0);
    coins->gameObject()->name = "GoldText";
    // CoinCounter returns the number's text, so the whole counter is placed through that text's
    // parent.
    coins->transform().parent()->gameObject()->GetComponent<RectTransform>()->SetPoint(
        {1, 1}, {-44, -56}, {320, 116});
    menu->goldText = coins;

    engine::InputField* field =
        engine::UiFactory::TextField(controls->transform(), "Your name", {600, 130});
    field->gameObject()->name = "NickNameInputField";
    field->gameObject()->GetComponent<RectTransform>()->SetPoint({0, 1}, {44, -50}, {600, 130});
    field->characterLimit = kNicknameLimit;
    menu->nickNameInputField = field;

    BuildSoundButton(controls->transform());

    // The season: the bar and, in its place when a bonus level is next, the bonus title.
    RectTransform* season = Object("Season", controls->transform());
    season->SetPoint({0.5f, 1}, {0, -260}, {1080, 220});
    menu->progressBarScript = BuildProgressBar(season->transform(), {0, 0}, 520);
    engine::GameObject* bonus = BuildBonusTitle(season->transform());
    // Hidden until CheckForBonusLevel decides between it and the bar.
    bonus->SetActive(false);
    menu->bonusLevelTitle = bonus;

    // The call to play, pulsing near the thumb.
    RectTransform* hint = Object("TapToStartHint", controls->transform());
    hint->SetPoint({0.5f, 0}, {0, 300}, {980, 200});
    // The pulse is on the hint's root, so the text below it scales along while its own local scale
    // stays free.
    hint->gameObject()->AddComponent<TLX_PulseScale>();
    engine::Text* hintText = Label(hint->transform(), "TAP TO START", 120);
    hintText->gameObject()->name = "TapToStartText";
    hintText->outlineThickness = 9;
    hintText->shadowOffset = {0, -12};

    // The store's door, under the season bar on the left.
    engine::Button* openStore = engine::UiFactory::SecondaryButton(controls->transform(), "STORE", {300, 150});
    openStore->gameObject()->name = "OpenStoreButton";
    openStore->gameObject()->GetComponent<RectTransform>()->SetPoint({0, 1}, {44, -520}, {300, 150});
    menu->openStoreButton = openStore;
    engine::Camera* raceCamera = context.camera ? context.camera->GetComponent<engine::Camera>() : nullptr;
    GameUI::StoreScreen store = GameUI::BuildStore(scene, panel, raceCamera);
    menu->StorePanel = store.panel;
    menu->closeStoreButton = store.closeButton;
    // The same object that carries the tap trigger, so switching it off in OpenStore also stops
    // taps from starting a race.
    menu->paths = tap->gameObject();
    store.closeButton->gameObject()->SetActive(false);

    // The sea themes, beside the store.
    engine::Button* openThemes = engine::UiFactory::SecondaryButton(controls->transform(), "THEMES", {300, 150});
    openThemes->gameObject()->name = "OpenThemesButton";
    openThemes->gameObject()->GetComponent<RectTransform>()->SetPoint({0, 1}, {44, -690}, {300, 150});
    engine::Button* closeThemes = nullptr;
    std::shared_ptr<engine::Material> water;
    // Water stays null when the scene has no object of that name or it carries no mesh renderer,
    // and is passed on like that.
    if (engine::GameObject* sea = scene.Find("Water"))
        if (auto* r = sea->GetComponent<engine::MeshRenderer>()) water = r->sharedMaterial();
    // Also hands back the close button through its last argument, which has to be set because a
    // listener is added to it below.
    GameUI::BuildThemePanel(scene, panel, water, closeThemes);
    // Found by name, so the panel must keep the name "ThemePanel" for the menu to open and close
    // it.
    menu->ThemePanel = panel.Find("ThemePanel") ? panel.Find("ThemePanel")->gameObject() : nullptr;
    engine::Ref<TLX_MainMenuUi> menuRef(menu);
    // The theme buttons are connected here, once per build, and not in Init, so they need no token
    // or clearing.
    openThemes->onClick += [menuRef] {
        if (auto* m = menuRef.get()) m->Themeopen();
    };
    closeThemes->onClick += [menuRef] {
        if (auto* m = menuRef.get()) m->ThemeClose();
    };

    return menu;
}

}  // namespace GameUI
