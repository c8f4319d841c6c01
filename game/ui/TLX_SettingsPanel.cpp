/*
 * Wires and runs a tuning panel whose controls write straight into static settings of the race and
 * AI code and into the theme's colours. Awake and Start attach the listeners that carry a change
 * from widget to game; SyncFromGame carries the values back each time the panel is shown or
 * hidden. A typed list of stage ids becomes a custom level that is handed to the race. A button, a
 * long press on a hidden door, a key and a start-up component all lead to Open, which leaves the
 * switching to the screen manager. The builder fills in the widget references before Awake reads
 * them.
 */
#include "game/ui/TLX_SettingsPanel.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/services/AdManager.h"
#include "engine/input/Input.h"
#include "engine/render/Material.h"
#include "engine/ui/Ui.h"
#include "game/course/StageLibrary.h"
#include "game/progression/GameManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/QORobortControl.h"
#include "game/store/Themes.h"
#include "game/tools/TextParse.h"
#include "game/ui/TLX_UiManager.h"

namespace {

// Rounds to two decimals, so 1.256 reads as 1.26. snprintf cuts anything longer than 31
// characters, so the buffer cannot overrun.
std::string Decimal(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(v));
    return buffer;
}

// Cuts toward zero, as the slider listeners do when they store the number, so label and setting
// agree.
std::string Whole(float v) { return std::to_string(static_cast<int>(v)); }

// A plain decimal number and nothing else.
bool TryParseFloat(const std::string& text, float& out) {
    // strtof skips leading blanks and stops at the first character it cannot use: "0.25 " leaves
    // only a blank behind and passes, while "0.2x" leaves the x and is refused.
    const char* begin = text.c_str();
    char* end = nullptr;
    const float v = std::strtof(begin, &end);
    // Nothing was read, as with an empty field.
    if (end == begin) return false;
    while (*end == ' ') ++end;
    // strtof also accepts "inf" and "nan", and a number too large for a float comes back infinite;
    // the isfinite test refuses all of these.
    if (*end != '\0' || !std::isfinite(v)) return false;
    // Written only on success, so a refused text leaves the caller's value alone.
    out = v;
    return true;
}

// Desktop only: a key no player presses in a race.
constexpr int kOpenKey = 0x40000000 | 59;  // F2, as the window reports it

// Lets callers write to a label that may not exist without testing for it.
void SetText(const engine::Ref<engine::Text>& text, const std::string& value) {
    if (auto* t = text.get()) t->text = value;
}

}  // namespace

// Keeps the good pieces of a comma-separated list and describes the others, so one slip does not
// lose the whole level: "12,x,5" returns 12 and 5, with the note that "x" is not a whole number.
// Order and duplicates are kept. A null library skips the check that the stage exists.
std::vector<int> TLX_SettingsPanel::ParseObstacleIds(const std::string& text, const StageLibrary* library, std::string& problems) {
    std::vector<int> ids;
    // Emptied first, so afterwards an empty string means that no piece was refused, whatever the
    // caller passed in.
    problems.clear();
    auto note = [&problems](const std::string& what) { problems += (problems.empty() ? "" : "; ") + what; };
    int position = 0;
    for (std::string_view piece : ToolScripts::Split(text, ',')) {
        // Counts from 1 and includes refused pieces, so the number in the message matches the
        // place in the text.
        ++position;
        const std::string p(piece);
        // Tested before the parse so that a blank piece is reported by its position; quoting it
        // would show nothing useful.
        if (p.find_first_not_of(" \t") == std::string::npos) {
            note("piece " + std::to_string(position) + " is empty");
            continue;
        }
        int id = 0;
        if (!ToolScripts::TryParseInt(p, id)) {
            note("\"" + p + "\" is not a whole number");
            continue;
        }
        if (library && !library->FindObstacle(id)) {
            note("no obstacle stage has id " + std::to_string(id));
            continue;
        }
        ids.push_back(id);
    }
    return ids;
}

// Attaches the listeners of the buttons, the sliders and the level field. The references have to
// be set by now: a null widget is skipped here and is not looked at again.
void TLX_SettingsPanel::Awake() {
    engine::Ref<TLX_SettingsPanel> self(this);
    // Turns a handler that takes the panel into a plain click listener. The Ref is looked up at
    // each click, so a button that outlives the panel does nothing.
    auto bind = [self](engine::Button* b, std::function<void(TLX_SettingsPanel&)> f) {
        if (!b) return;
        b->onClick += [self, f] {
            if (auto* p = self.get()) f(*p);
        };
    };
    bind(openSettingsPanel.get(), [](TLX_SettingsPanel& p) { p.Open(); });
    // The two closing buttons differ only in the argument: this one asks for an interstitial, the
    // other closes without it.
    bind(closeSettingsPanel.get(), [](TLX_SettingsPanel& p) { p.Close(true); });
    bind(closeSettings2Panel.get(), [](TLX_SettingsPanel& p) { p.Close(false); });
    if (auto* s = globalSpeedMultiplier.get())
        s->onValueChanged += [self](float v) {
            // The setting is static and is written even if the panel is gone; only the label needs
            // the panel.
            GamePlayManager::GlobalSpeedMultiplier = v;
            if (auto* p = self.get()) SetText(p->globalSpeedMultiplierValue, Decimal(v));
        };
    if (auto* s = stageSlider.get())
        s->onValueChanged += [self](float v) {
            GamePlayManager::StartStageFrom = static_cast<int>(v);
            if (auto* p = self.get()) SetText(p->stageValue, Whole(v));
        };
    if (auto* s = opponentCountSlider.get())
        s->onValueChanged += [self](float v) {
            GamePlayManager::OpponentCount = static_cast<int>(v);
            if (auto* p = self.get()) SetText(p->opponentCountText, Whole(v));
        };
    // Typing only stores the text. It is parsed when the build button is pressed, so a half-typed
    // list raises no warnings.
    if (auto* f = levelDataInputField.get())
        f->onValueChanged += [self](const std::string& text) {
            if (auto* p = self.get()) p->_levelText = text;
        };
    bind(createLevelButton.get(), [](TLX_SettingsPanel& p) { p.CreateCustomLevel(); });
    // Counted from zero, while the label shows the number plus one.
    currentSelectedLevel = 0;
    if (auto* s = aiSlider.get())
        s->onValueChanged += [self](float v) {
            const int n = static_cast<int>(v);
            // Shows the slider's own number, not one read back after SetAiPower; SyncFromGame
            // reads the stored power the next time it runs.
            if (auto* p = self.get()) SetText(p->aiInfo, "Current AI Level: " + std::to_string(n));
            GamePlayManager::SetAiPower(n);
        };
}

// Wires the remaining controls: the colour picker and its six toggles, the level stepper, the two
// option toggles and the number fields.
void TLX_SettingsPanel::Start() {
    engine::Ref<TLX_SettingsPanel> self(this);
    // The picker edits the colour of the first toggle that is on.
    if (auto* picker = colorPicker.get())
        picker->onColorChanged += [self](const engine::Color& c) {
            if (auto* p = self.get()) p->OnColor(c);
        };
    // The index ties each toggle to its material property. The first four belong to the sky
    // material and the last two to the water, and the array inside the listener has to keep the
    // same order.
    const engine::Ref<engine::Toggle> toggles[6] = {skyBoxTop, skyBoxMid, skyBoxBottom, cloudTop, waterFar, waterMain};
    const char* properties[6] = {"_SkyColor", "_EquatorColor", "_GroundColor", "_CloudsLightColor", "_Color", "_DeepColor"};
    for (int i = 0; i < 6; ++i) {
        engine::Toggle* t = toggles[i].get();
        if (!t) continue;
        const bool sky = i < 4;
        const std::string property = properties[i];
        t->onValueChanged += [self, sky, property, i](bool on) {
            TLX_SettingsPanel* p = self.get();
            // Switching a toggle off needs no work: OnColor then finds no target and drops the
            // colour.
            if (!p || !on) return;
            // One colour at a time: the others let go, so the picker's target is plain to see.
            const engine::Ref<engine::Toggle> all[6] = {p->skyBoxTop, p->skyBoxMid, p->skyBoxBottom, p->cloudTop, p->waterFar, p->waterMain};
            for (int k = 0; k < 6; ++k)
                if (k != i)
                    if (auto* other = all[k].get(); other && other->isOn()) other->SetIsOn(false, false);
            qo_theam_m* themes = qo_theam_m::Instance.get();
            // The conditional with nullptr yields a temporary, which the const reference keeps
            // alive to the end of the listener. Without a theme the material is null and the
            // picker keeps its colour.
            const auto& material = themes ? (sky ? themes->skyBoxMaterial : themes->waterMaterial) : nullptr;
            // Loads the colour the material has now, so an edit starts from what is on screen.
            if (auto* picker = p->colorPicker.get(); picker && material) picker->SetColor(material->GetColor(property), false);
        };
    }
    if (auto* b = nextButton.get())
        b->onClick += [self] {
            if (auto* p = self.get()) p->StepLevel(1);
        };
    if (auto* b = prevButton.get())
        b->onClick += [self] {
            if (auto* p = self.get()) p->StepLevel(-1);
        };
    SetText(levelText, "Level " + std::to_string(currentSelectedLevel + 1));
    if (auto* t = useCustomLevelToggle.get())
        t->onValueChanged += [](bool on) {
            // The race is looked up at each change; with none present the choice is not stored
            // anywhere.
            if (GamePlayManager* race = GamePlayManager::Instance.get()) race->isUseCustomLevel = on;
        };
    if (auto* t = isFormerAi.get()) t->onValueChanged += [](bool on) { TLX_FirebaseController::UseFormerAiSystem = on; };
    // Ties a text field to a float. Whether or not the text parses, the field is rewritten from
    // the target: "abc" brings back the old number, while "0.256" is stored in full and shown as
    // 0.26. The listener keeps the pointer, so the target has to outlive the field; those passed
    // below are static members.
    auto number = [](engine::InputField* field, float* target) {
        if (!field) return;
        field->onEndEdit += [field, target](const std::string& text) {
            float v = 0;
            if (TryParseFloat(text, v)) *target = v;
            field->SetText(Decimal(*target), false);
        };
    };
    number(defaultAiMistakeRate.get(), &AI::QORobortControl::DefaultAiMistakeRate);
    number(minAiMistakeRate.get(), &AI::QORobortControl::MinAiMistakeRate);
    number(mathPowerofAIpower.get(), &TLX_FirebaseController::MathpowerOfAiPower);
}

// The door is handed in from outside and may outlive the panel, so the listeners WatchDoor added
// are taken off again.
void TLX_SettingsPanel::OnDestroy() {
    if (auto* door = secretDoor.get()) {
        door->pointerDown -= doorDownToken_;
        door->pointerUp -= doorUpToken_;
    }
}

// A press stores the time and a release clears it; Update measures the hold. Call it for one door
// only, since the two tokens can name the listeners of just one.
void TLX_SettingsPanel::WatchDoor(engine::EventTrigger& door) {
    secretDoor = &door;
    engine::Ref<TLX_SettingsPanel> self(this);
    doorDownToken_ = door.pointerDown.Add([self] {
        if (auto* p = self.get()) p->doorHeldSince_ = engine::Time::unscaledTime();
    });
    doorUpToken_ = door.pointerUp.Add([self] {
        // -1 stands for "not held"; Update takes a value of zero or more as a press under way.
        if (auto* p = self.get()) p->doorHeldSince_ = -1;
    });
}

// The order of the tests matters only if several toggles are on, and the listeners in Start switch
// the others off. With no toggle on, or without a theme, the pick changes nothing.
void TLX_SettingsPanel::OnColor(const engine::Color& c) {
    qo_theam_m* themes = qo_theam_m::Instance.get();
    if (!themes) return;
    if (skyBoxTop && skyBoxTop->isOn()) themes->UpdateSkyBoxTopColor(c);
    else if (skyBoxMid && skyBoxMid->isOn()) themes->UpdateSkyBoxMidColor(c);
    else if (skyBoxBottom && skyBoxBottom->isOn()) themes->UpdateSkyBoxBottompColor(c);
    else if (cloudTop && cloudTop->isOn()) themes->UpdateCloudTopColor(c);
    else if (waterFar && waterFar->isOn()) themes->UpdateWaterFarColor(c);
    else if (waterMain && waterMain->isOn()) themes->UpdateWaterMainColor(c);
}

// Stops at both ends and does not wrap: with 10 levels the last index is 9, so 9 + 1 stays 9 and 0
// - 1 stays 0.
void TLX_SettingsPanel::StepLevel(int delta) {
    const GameManager* gm = GameManager::Instance.get();
    const int last = gm ? static_cast<int>(gm->allLevels.size()) - 1 : 0;
    // An empty level list makes last -1; the inner max raises it to 0, so the index never falls
    // below zero and the label reads "Level 1".
    currentSelectedLevel = std::max(0, std::min(currentSelectedLevel + delta, std::max(last, 0)));
    if (GamePlayManager* race = GamePlayManager::Instance.get()) race->currentLevelForSettingsPanel = currentSelectedLevel;
    SetText(levelText, "Level " + std::to_string(currentSelectedLevel + 1));
}

// Builds a level from the usable ids and hands it to the race; true means that this was done.
// Refused pieces are logged and named in the report but do not stop the rest, so "5,x" still
// builds a level with stage 5.
bool TLX_SettingsPanel::CreateCustomLevel() {
    GamePlayManager* race = GamePlayManager::Instance.get();
    std::string problems;
    // Without a race there is no library to check the ids against, but then no level is built
    // either.
    const std::vector<int> ids = ParseObstacleIds(_levelText, race ? &race->stageLibrary : nullptr, problems);
    if (!problems.empty()) engine::Log::Warning("TLX_SettingsPanel: custom level \"" + _levelText + "\": " + problems + "; skipped");
    if (ids.empty() || !race) {
        engine::Log::Warning("TLX_SettingsPanel: custom level \"" + _levelText + "\" names no obstacle stage; no level is built");
        SetText(levelReport, "No level: type stage ids such as 12,5,30");
        return false;
    }
    auto level = std::make_shared<Level>();
    // A random negative id, so two custom levels seldom share one.
    level->levelId = engine::Random::Range(-1000, -500);
    level->obstacleIds = ids;
    std::string built;
    // Put together from the accepted ids and not from the typed text, so the report shows what was
    // really built.
    for (int id : ids) built += (built.empty() ? "" : ",") + std::to_string(id);
    SetText(levelReport, problems.empty() ? "Built " + built : "Built " + built + " (skipped: " + problems + ")");
    race->InitializeLevel(0, level);
    return true;
}

// Goes through the screen manager and does not call Show itself, since Update and Close work with
// the manager's current and previous panels.
void TLX_SettingsPanel::Open() {
    if (TLX_UiManager* screens = TLX_UiManager::Instance.get()) screens->ShowPanel(UiPanelType::Settings);
}

// Asks for the interstitial if wanted, returns to the previous panel and then sets the race up
// again with the player's current level. Each part stands alone: without ads or a screen manager
// the remaining parts still run.
void TLX_SettingsPanel::Close(bool withAd) {
    // Closing never waits for the interstitial.
    if (withAd) {
        if (AdManager* ads = AdManager::instance.get())
            ads->ShowInterstitial();
        else
            engine::Log::Warning("TLX_SettingsPanel: no advertisement available for the interstitial; closing without it");
    }
    TLX_UiManager* screens = TLX_UiManager::Instance.get();
    if (screens) screens->ShowPanel(UiPanelType::Previous);
    GamePlayManager* race = GamePlayManager::Instance.get();
    GameManager* gm = GameManager::Instance.get();
    // Comes after the settings were changed, so the race is initialized with the new values in
    // place. It needs both managers, one for the race and one for the level data.
    if (race && gm) race->InitializeLevel(0, gm->GetCurrentLevelData());
}

// The sync runs on hiding as well as on showing, so the widgets match the settings either way.
void TLX_SettingsPanel::Show(bool value) {
    TLX_UiPanelBase::Show(value);
    SyncFromGame();
}

// The reverse of the listeners: copies the game's settings into the widgets. Each label is written
// here directly, so it is right even where its slider is missing. The level stepper, the
// custom-level toggle and the colour controls are not refreshed.
void TLX_SettingsPanel::SyncFromGame() {
    const int power = GamePlayManager::AiPower();
    SetText(aiInfo, "Current AI Level: " + std::to_string(power));
    if (auto* s = aiSlider.get()) s->SetValue(static_cast<float>(power), false);
    if (auto* s = globalSpeedMultiplier.get()) s->SetValue(GamePlayManager::GlobalSpeedMultiplier, false);
    SetText(globalSpeedMultiplierValue, Decimal(GamePlayManager::GlobalSpeedMultiplier));
    if (auto* s = stageSlider.get()) s->SetValue(static_cast<float>(GamePlayManager::StartStageFrom), false);
    SetText(stageValue, std::to_string(GamePlayManager::StartStageFrom));
    if (auto* s = opponentCountSlider.get()) s->SetValue(static_cast<float>(GamePlayManager::OpponentCount), false);
    SetText(opponentCountText, std::to_string(GamePlayManager::OpponentCount));
    // Fields show two decimals while the settings keep the full value. Ending an edit stores what
    // the field shows, so 0.256 becomes 0.26 even if nothing was typed.
    if (auto* f = defaultAiMistakeRate.get()) f->SetText(Decimal(AI::QORobortControl::DefaultAiMistakeRate), false);
    if (auto* f = minAiMistakeRate.get()) f->SetText(Decimal(AI::QORobortControl::MinAiMistakeRate), false);
    if (auto* f = mathPowerofAIpower.get()) f->SetText(Decimal(TLX_FirebaseController::MathpowerOfAiPower), false);
    if (auto* t = isFormerAi.get()) t->SetIsOn(TLX_FirebaseController::UseFormerAiSystem, false);
}

void TLX_SettingsPanel::Update() {
    // The hidden door: two seconds' hold on it, on real time.
    if (TLX_UiManager* screens = TLX_UiManager::Instance.get(); screens && screens->_currentPanelType == UiPanelType::MainPanel) {
        // The first test matters: with -1 for "not held", the subtraction alone would look like a
        // long hold. A press at 12.0 seconds opens the panel at 14.0, while the pointer is still
        // down.
        if (doorHeldSince_ >= 0 && engine::Time::unscaledTime() - doorHeldSince_ >= kHoldToOpen) {
            // Cleared before opening, so one hold opens the panel once and not again in each later
            // frame.
            doorHeldSince_ = -1;
            Open();
        }
        if (engine::Input::GetKeyDown(kOpenKey)) Open();
    } else {
        // A hold begun on the main panel does not carry over to another screen and back.
        doorHeldSince_ = -1;
    }
}

namespace GameUI {

namespace {
using engine::Button;
using engine::Color;
using engine::RectTransform;
using engine::Text;
using engine::TextAnchor;
using engine::UiTheme;
using engine::Vector2;
namespace UiFactory = engine::UiFactory;

// Positions count from the parent's top centre, so y grows more negative down the screen. The
// component's object has to have a RectTransform; the result is used unchecked.
RectTransform* Place(engine::Component* c, Vector2 at, Vector2 size) {
    auto* rt = c->gameObject()->GetComponent<RectTransform>();
    rt->SetPoint({0.5f, 1}, at, size);
    return rt;
}

// Long text shrinks to 24 at the least to fit the given width. The label takes no touches, so it
// cannot block a control it overlaps.
Text* Caption(engine::Transform& parent, const std::string& text, Vector2 at, float width, float size = 44,
              TextAnchor anchor = TextAnchor::MiddleLeft, Color color = UiTheme::text) {
    Text* t = UiFactory::Label(parent, text, size, color, anchor);
    t->rectTransform()->SetPoint({0.5f, 1}, at, {width, 80});
    t->bestFit = true;
    t->minFontSize = 24;
    t->raycastTarget = false;
    return t;
}

// A row: caption on the left, slider in the middle, value on the right.
engine::Slider* SliderRow(engine::Transform& parent, const std::string& caption, float y, float min, float max, bool whole,
                          Text*& value) {
    Caption(parent, caption, {-330, y}, 340);
    // The slider starts at its minimum; the real value arrives with SyncFromGame.
    engine::Slider* s = UiFactory::SliderBar(parent, 480, min, max, min);
    s->SetWholeNumbers(whole);
    Place(s, {90, y + 20}, {480, UiTheme::minTouchHeight});
    value = Caption(parent, "", {420, y}, 160, 46, TextAnchor::MiddleRight, UiTheme::coin);
    return s;
}

engine::InputField* Field(engine::Transform& parent, const std::string& placeholder, Vector2 at, float width) {
    engine::InputField* f = UiFactory::TextField(parent, placeholder, {width, 110});
    Place(f, at, {width, 110});
    return f;
}

engine::Toggle* SmallToggle(engine::Transform& parent, const std::string& label, Vector2 at, float width) {
    engine::Toggle* t = UiFactory::ToggleSwitch(parent, label, false, width);
    Place(t, at, {width, UiTheme::minTouchHeight});
    // The scale applies to the finished toggle, so it takes up only 0.8 of the width and height
    // given above.
    t->transform().SetLocalScale({0.8f, 0.8f, 1});
    return t;
}
}  // namespace

namespace {
// --settings: the game starts on the tuning panel once the menu is up.
class SettingsAtStart : public engine::Component {
public:
    // Tries again each frame until both managers exist, the game is initialized and the main panel
    // is up, since opening earlier would come before the menu.
    void Update() override {
        GameManager* gm = GameManager::Instance.get();
        TLX_UiManager* screens = TLX_UiManager::Instance.get();
        if (!gm || !screens || !gm->gameInitialized() || screens->_currentPanelType != UiPanelType::MainPanel) return;
        if (TLX_SettingsPanel* panel = screens->settingsPanel.get()) panel->Open();
        // Switches the component off after the one attempt, even if there was no settings panel;
        // otherwise the panel would reopen each time the main panel came back.
        SetEnabled(false);
    }
};
}  // namespace

// Returns at once; the component opens the panel in a later frame.
void OpenSettingsAtStart(engine::Scene& scene) { scene.CreateGameObject("SettingsAtStart")->AddComponent<SettingsAtStart>(); }

// Lays the controls out from top to bottom and stores each in the component. openSettingsPanel is
// not set here, so it has to be filled before Awake looks at it.
TLX_SettingsPanel* BuildSettingsPanel(engine::Scene&, engine::Transform& canvas, const ScreenContext&) {
    engine::GameObject* panelObject = CreatePanelObject(canvas, "Settings");
    engine::Transform& root = panelObject->transform();
    auto* shade = panelObject->AddComponent<engine::Image>();
    shade->color = {0.06f, 0.08f, 0.22f, 0.93f};

    Text* title = UiFactory::Label(root, "TUNING", 90, UiTheme::coin);
    title->rectTransform()->SetPoint({0.5f, 1}, {0, -40}, {600, 120});
    Button* closeX = UiFactory::ColoredButton(root, "X", {130, 130}, {0.93f, 0.27f, 0.33f, 1}, {0.66f, 0.12f, 0.2f, 1});
    closeX->gameObject()->name = "CloseSettings2Button";
    closeX->gameObject()->GetComponent<RectTransform>()->SetPoint({1, 1}, {-40, -36}, {130, 130});

    // Everything is wired in Awake, which runs once the whole panel exists.
    auto* panel = panelObject->AddComponent<TLX_SettingsPanel>();
    panel->closeSettings2Panel = closeX;

    // Each SliderRow call overwrites this, so a row's label has to be stored before the next row
    // is built.
    Text* value = nullptr;
    panel->globalSpeedMultiplier = SliderRow(root, "Speed", -200, 0.5f, 2.0f, false, value);
    panel->globalSpeedMultiplierValue = value;
    panel->stageSlider = SliderRow(root, "Start stage", -320, -1, 4, true, value);
    panel->stageValue = value;
    panel->opponentCountSlider = SliderRow(root, "Opponents", -440, -1, 2, true, value);
    panel->opponentCountText = value;
    panel->aiSlider = SliderRow(root, "AI level", -560, 0, static_cast<float>(TLX_FirebaseController::MaxAiPower), true, value);
    panel->aiInfo = Caption(root, "Current AI Level: 0", {0, -650}, 900, 40, TextAnchor::MiddleCenter, {0.8f, 0.86f, 1, 1});
    // Here value is still the AI row's own label. That row shows its number in aiInfo below, so
    // the label is switched off.
    value->gameObject()->SetActive(false);

    Caption(root, "Mistake rate", {-360, -730}, 280, 36, TextAnchor::MiddleCenter);
    Caption(root, "Least rate", {-60, -730}, 280, 36, TextAnchor::MiddleCenter);
    Caption(root, "Power curve", {240, -730}, 280, 36, TextAnchor::MiddleCenter);
    // The texts given here are placeholders; the real numbers come from SyncFromGame.
    panel->defaultAiMistakeRate = Field(root, "0.10", {-360, -790}, 260);
    panel->minAiMistakeRate = Field(root, "0.10", {-60, -790}, 260);
    panel->mathPowerofAIpower = Field(root, "2.00", {240, -790}, 260);
    panel->isFormerAi = SmallToggle(root, "Former AI", {0, -920}, 520);

    Caption(root, "Custom level (stage ids)", {-110, -1030}, 760, 40);
    // The placeholder shows the form that ParseObstacleIds reads.
    engine::InputField* levelField = Field(root, "12,5,30", {-120, -1100}, 720);
    levelField->gameObject()->name = "LevelDataInputField";
    panel->levelDataInputField = levelField;
    Button* build = UiFactory::PrimaryButton(root, "BUILD", {250, 120});
    build->gameObject()->name = "CreateLevelButton";
    Place(build, {370, -1095}, {250, 120});
    panel->createLevelButton = build;
    // Stays blank until the build button is pressed; CreateCustomLevel then writes the outcome
    // here.
    panel->levelReport = Caption(root, "", {0, -1200}, 960, 34, TextAnchor::MiddleCenter, {0.8f, 0.86f, 1, 1});

    Button* prev = UiFactory::ColoredButton(root, "<", {120, 120}, UiTheme::panelInner, UiTheme::outline);
    prev->gameObject()->name = "PrevLevelButton";
    Place(prev, {-420, -1260}, {120, 120});
    panel->levelText = Caption(root, "Level 1", {-200, -1270}, 300, 50, TextAnchor::MiddleCenter);
    Button* next = UiFactory::ColoredButton(root, ">", {120, 120}, UiTheme::panelInner, UiTheme::outline);
    next->gameObject()->name = "NextLevelButton";
    Place(next, {20, -1260}, {120, 120});
    panel->prevButton = prev;
    panel->nextButton = next;
    panel->useCustomLevelToggle = SmallToggle(root, "Play it", {320, -1260}, 380);

    const char* colorNames[6] = {"Sky top", "Sky mid", "Sky low", "Clouds", "Water", "Deep"};
    engine::Toggle* colors[6];
    // Three toggles to a row: i % 3 - 1 gives the columns -1, 0 and 1, and the whole-number i / 3
    // gives the row. Toggle 4 lands at x = 0 and y = -1390 - 110 = -1500. Scaled by 0.8, a width
    // of 420 takes up 336 of the 340 between columns, so neighbours do not overlap.
    for (int i = 0; i < 6; ++i)
        colors[i] = SmallToggle(root, colorNames[i], {static_cast<float>(i % 3 - 1) * 340.0f, -1390.0f - static_cast<float>(i / 3) * 110.0f},
                                420);
    // Follows the order of colorNames; swapping entries there without changing these lines would
    // put the wrong name on a colour.
    panel->skyBoxTop = colors[0];
    panel->skyBoxMid = colors[1];
    panel->skyBoxBottom = colors[2];
    panel->cloudTop = colors[3];
    panel->waterFar = colors[4];
    panel->waterMain = colors[5];
    engine::ColorPicker* picker = UiFactory::Picker(root, {560, 300});
    Place(picker, {-180, -1610}, {560, 300});
    panel->colorPicker = picker;

    Button* close = UiFactory::PrimaryButton(root, "DONE", {300, 150});
    close->gameObject()->name = "CloseSettingsButton";
    Place(close, {340, -1690}, {300, 150});
    // Awake binds this button to Close(true), the way out that asks for an interstitial.
    panel->closeSettingsPanel = close;
    return panel;
}

}  // namespace GameUI
