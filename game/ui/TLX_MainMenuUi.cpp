#include "game/ui/TLX_MainMenuUi.h"

#include <cmath>

#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/progression/SeasonManager.h"
#include "game/race/GamePlayManager.h"
#include "game/ui/SoundButton.h"
#include "game/ui/TLX_ProgressBarScript.h"

namespace {
const bool kReset = engine::StaticResets::Register([] { TLX_MainMenuUi::Instance.reset(); });

constexpr int kNicknameLimit = 16;

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}
}  // namespace

void TLX_MainMenuUi::Start() {
    if (!Instance) Instance = engine::Ref<TLX_MainMenuUi>(this);
}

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
        trigger->pointerDown -= tapToken_;
        tapToken_ = trigger->pointerDown.Add([self] {
            if (auto* menu = self.get()) menu->OnTapToStart();
        });
    } else {
        engine::Log::Error("TLX_MainMenuUi: no tap-to-start area; the menu cannot start a race");
    }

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

    // The store (its set-up and the open and close buttons) and the theme picker arrive with
    // their own screens; the menu opens neither until then.

    CheckForBonusLevel();
}

void TLX_MainMenuUi::Show(bool value) {
    TLX_UiPanelBase::Show(value);
    CheckForBonusLevel();
}

void TLX_MainMenuUi::CheckForBonusLevel() {
    const bool bonus = SeasonManager::Instance().ShouldGoBonusLevel();
    if (auto* title = bonusLevelTitle.get()) title->SetActive(bonus);
    if (auto* bar = progressBarScript.get()) bar->gameObject()->SetActive(!bonus);
}

void TLX_MainMenuUi::CloseBLevel() {
    if (auto* title = bonusLevelTitle.get()) title->SetActive(false);
    if (auto* bar = progressBarScript.get()) bar->gameObject()->SetActive(true);
}

void TLX_MainMenuUi::OnTapToStart() {
    GameUI::RestoreGameClock();
    GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race) {
        engine::Log::Warning("TLX_MainMenuUi: no race controller; the tap cannot start a race");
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
    // Later the remote configuration decides whether the game owns the clock; until then it
    // always does.
    engine::Time::SetTimeScale(1.0f);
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
    ribbon->raycastTarget = false;
    RectTransform* lipRect = Object("Lip", ribbon->transform());
    lipRect->SetPoint({0.5f, 0}, {0, 4}, {600, 14});
    auto* lip = lipRect->gameObject()->AddComponent<engine::Image>();
    lip->color = UiTheme::secondaryLip;
    lip->cornerRadius = 7;
    lip->raycastTarget = false;
    engine::Text* text = Label(root->transform(), "BONUS LEVEL", 92);
    text->gameObject()->name = "BonusLevelText";
    text->bestFit = true;
    text->minFontSize = 40;
    text->rectTransform()->Stretch(40, 40, 10, 0);
    root->gameObject()->AddComponent<engine::UiScaleInAnimation>();
    return root->gameObject();
}

}  // namespace

TLX_MainMenuUi* BuildMainMenu(engine::Scene&, engine::Transform& canvas, const ScreenContext&) {
    engine::GameObject* panelObject = CreatePanelObject(canvas, "MainPanel");
    engine::Transform& panel = panelObject->transform();
    auto* menu = panelObject->AddComponent<TLX_MainMenuUi>();

    // The tap area: everything under the top band, so the nickname field and the counters take
    // their own presses.
    RectTransform* tap = Object("TapToStart", panel);
    tap->Stretch(0, 0, 0, kTopBand);
    tap->gameObject()->AddComponent<engine::Image>()->color = Color::clear();
    menu->tapToStartTrigger = tap->gameObject()->AddComponent<engine::EventTrigger>();

    RectTransform* controls = Object("MenuControls", panel);
    controls->Stretch();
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
    bonus->SetActive(false);
    menu->bonusLevelTitle = bonus;

    // The call to play, pulsing near the thumb.
    RectTransform* hint = Object("TapToStartHint", controls->transform());
    hint->SetPoint({0.5f, 0}, {0, 300}, {980, 200});
    hint->gameObject()->AddComponent<TLX_PulseScale>();
    engine::Text* hintText = Label(hint->transform(), "TAP TO START", 120);
    hintText->gameObject()->name = "TapToStartText";
    hintText->outlineThickness = 9;
    hintText->shadowOffset = {0, -12};

    return menu;
}

}  // namespace GameUI
