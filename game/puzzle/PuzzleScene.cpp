/*
 * Builds the puzzle's objects and screen in a scene and opens the puzzle from the menu.
 * BuildPuzzle loads the levels, hangs the manager and its camera under city2, and makes a separate
 * canvas with a top bar and two result panels. The manager goes into g_manager before the buttons
 * are wired, because their handlers copy that reference. The menu button runs OpenPuzzle, which
 * hides the main interface and activates city2, the parent of the manager and camera.
 */
#include "game/puzzle/PuzzleScene.h"

#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/puzzle/GameManager_lp.h"
#include "game/puzzle/PuzzleLevels.h"
#include "game/puzzle/PuzzleWorld.h"

namespace Puzzle {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;
using engine::UiTheme;
using engine::UiFactory::Label;
using engine::UiFactory::Object;

namespace {

engine::Ref<GameManager_lp> g_manager;
// Registered during static initialisation, so the reset is in place before BuildPuzzle fills
// g_manager.
const bool kReset = engine::StaticResets::Register([] { g_manager.reset(); });

// A result panel: a title ribbon, the coins won, and its buttons below.
GameObject* ResultPanel(engine::Transform& parent, const std::string& name, const std::string& title, Color ribbon,
                        Color ribbonLip, int coins) {
    RectTransform* root = Object(name, parent);
    root->Stretch();
    // The shade is a component of the root, not a child, so the card made next is the root's first
    // child. BuildPuzzle depends on that when it fetches the card with GetChild(0); anything added
    // to the root before the card would break it.
    auto* shade = root->gameObject()->AddComponent<engine::Image>();
    shade->color = {0.04f, 0.05f, 0.16f, 0.45f};
    engine::Image* panel = engine::UiFactory::Panel(root->transform(), {860, 760});
    panel->gameObject()->name = name + "Card";
    panel->rectTransform()->SetPoint({0.5f, 0.5f}, {0, 40}, {860, 760});
    panel->gameObject()->AddComponent<engine::UiScaleInAnimation>();
    engine::Transform& card = panel->transform();
    engine::Image* band = engine::UiFactory::Panel(card, {760, 170}, ribbon, 60);
    band->rectTransform()->SetPoint({0.5f, 1}, {0, 70}, {760, 170});
    band->raycastTarget = false;
    RectTransform* lip = Object("Lip", band->transform());
    lip->SetPoint({0.5f, 0}, {0, 4}, {640, 16});
    auto* lipImage = lip->gameObject()->AddComponent<engine::Image>();
    lipImage->color = ribbonLip;
    lipImage->cornerRadius = 8;
    lipImage->raycastTarget = false;
    engine::Text* titleText = Label(band->transform(), title, 96);
    titleText->gameObject()->name = name + "Title";
    titleText->outline = true;
    titleText->outlineThickness = 7;
    titleText->rectTransform()->Stretch(20, 20, 10, 0);
    // A title too long for the band shrinks to fit, down to size 40.
    titleText->bestFit = true;
    titleText->minFontSize = 40;
    // The counter starts at 0 and its text is then replaced, so a prize of 50 would read "+50".
    // Place and name are set on the text's parent, so the counter moves as a whole.
    engine::Text* reward = engine::UiFactory::CoinCounter(card, 0);
    reward->text = "+" + std::to_string(coins);
    reward->transform().parent()->gameObject()->GetComponent<RectTransform>()->SetPoint({0.5f, 0.5f}, {0, 110}, {320, 116});
    reward->transform().parent()->gameObject()->name = name + "Coins";
    return root->gameObject();
}

RectTransform* Button(engine::Transform& parent, const std::string& name, const std::string& label, bool primary,
                      engine::Vector2 at, engine::Vector2 size) {
    engine::Button* b = primary ? engine::UiFactory::PrimaryButton(parent, label, size)
                                : engine::UiFactory::SecondaryButton(parent, label, size);
    b->gameObject()->name = name;
    auto* rt = b->gameObject()->GetComponent<RectTransform>();
    // Offsets count from the centre of the parent. REPLAY, 130 high at y -280, spans -215 to -345
    // and stays inside the 760-high card, whose lower edge is at -380.
    rt->SetPoint({0.5f, 0.5f}, at, size);
    return rt;
}

// Copies g_manager as it is at the time of this call, so the manager must be stored there first.
// The click looks the manager up again through the copy and does nothing if it is gone.
void OnClick(RectTransform* rt, std::function<void(GameManager_lp&)> action) {
    engine::Ref<GameManager_lp> manager = g_manager;
    rt->gameObject()->GetComponent<engine::Button>()->onClick.Add([manager, action] {
        if (GameManager_lp* m = manager.get()) action(*m);
    });
}

}  // namespace

// The scene is not consulted: the result is whichever manager was built last, or null before a
// build and after a reset.
GameManager_lp* FindManager(engine::Scene&) { return g_manager.get(); }

GameManager_lp* BuildPuzzle(engine::Scene& scene, GameManager& gm, GameObject& city2) {
    SetUpLayers();
    // Shared because the manager keeps the list after this function returns. An empty list does
    // not stop the build; it hides the menu button below and makes OpenPuzzle refuse.
    auto levels = std::make_shared<std::vector<PuzzleLevel>>(LoadLevelDirectory(engine::Assets::Path("puzzles")));
    if (levels->empty()) engine::Log::Warning("Puzzle: no playable level in assets/puzzles; the menu shows no puzzle button");

    // The main interface `backtoGame` brings back is the screens canvas.
    if (GameObject* screens = scene.Find("ScreensCanvas")) gm.ui = engine::Ref<GameObject>(screens);

    GameObject* managerObject = scene.CreateGameObject("PuzzleManager", &city2.transform());
    auto* manager = managerObject->AddComponent<GameManager_lp>();
    manager->city2 = engine::Ref<GameObject>(&city2);
    manager->gm = engine::Ref<GameManager>(&gm);
    manager->LevelList = levels;
    // Has to come before the first OnClick below, or the buttons would hold an empty reference.
    g_manager = engine::Ref<GameManager_lp>(manager);

    GameObject* camObject = scene.CreateGameObject("PuzzleCamera", &city2.transform());
    auto* cam = camObject->AddComponent<engine::Camera>();
    cam->fieldOfView = 60;
    cam->nearClipPlane = 0.5f;
    cam->farClipPlane = 80;
    cam->depth = 5;
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = {0.62f, 0.84f, 0.98f, 1};
    // Limits this camera to the puzzle's layers, so the rest of the scene stays out of its
    // picture.
    cam->cullingMask = kCameraMask;
    manager->puzzleCamera = engine::Ref<engine::Camera>(cam);

    // The puzzle's own screen.
    engine::Canvas* canvas = engine::UiFactory::CreateCanvas(scene, "PuzzleCanvas", kPuzzleSortingOrder);
    engine::Transform& root = canvas->transform();
    // The canvas is not created under city2, so switching city2 does not switch it. The manager
    // gets its own reference to it for that reason.
    manager->hud = engine::Ref<GameObject>(canvas->gameObject());

    RectTransform* top = Object("PuzzleTopBar", root);
    top->SetPoint({0.5f, 1}, {0, -40}, {1080, 170});
    engine::Text* levelText = Label(top->transform(), "LEVEL 1", 104);
    levelText->gameObject()->name = "PuzzleLevelText";
    levelText->outline = true;
    levelText->outlineThickness = 8;
    levelText->shadow = true;
    levelText->shadowOffset = {0, -10};
    // Insets of 260 on the left and right leave 560 of the bar's 1080 for the text, clear of the
    // 200-wide home slot.
    levelText->rectTransform()->Stretch(260, 260, 0, 0);
    manager->LevelText = engine::Ref<engine::Text>(levelText);
    RectTransform* home = Object("PuzzleHomeSlot", top->transform());
    home->SetPoint({0, 0.5f}, {40, 0}, {200, 140});
    RectTransform* homeButton = Button(home->transform(), "PuzzleHomeButton", "HOME", false, {0, 0}, {200, 140});
    OnClick(homeButton, [](GameManager_lp& m) { m.Leave(); });

    RectTransform* hint = Object("PuzzleHint", root);
    hint->SetPoint({0.5f, 0}, {0, 30}, {1000, 100});
    engine::Text* hintText = Label(hint->transform(), "TAP THE PINS TO PULL THEM", 50);
    hintText->outline = true;
    hintText->outlineThickness = 6;
    hintText->bestFit = true;
    hintText->minFontSize = 30;
    hintText->rectTransform()->Stretch();

    GameObject* won = ResultPanel(root, "PuzzleWonPanel", "RESCUED!", UiTheme::primary, UiTheme::primaryLip,
                                  PinPullManager::kWinCoins);
    engine::Transform& wonCard = won->transform().GetChild(0)->gameObject()->transform();
    OnClick(Button(wonCard, "PuzzleNextButton", "NEXT", true, {0, -110}, {560, UiTheme::buttonHeight}),
            [](GameManager_lp& m) { m.NextLevel(); });
    OnClick(Button(wonCard, "PuzzleReplayButton", "REPLAY", false, {0, -280}, {420, 130}),
            [](GameManager_lp& m) { m.restartLevel(); });
    // Hidden only after its buttons are wired; the manager holds the reference through which the
    // panel can be shown.
    won->SetActive(false);
    manager->LvlCompletedMenu = engine::Ref<GameObject>(won);

    // A loss shows coins too, taken from kLoseCoins. Its one button calls failedNextLevel, not the
    // restartLevel used by REPLAY.
    GameObject* lost = ResultPanel(root, "PuzzleLostPanel", "OH NO!", {0.92f, 0.30f, 0.28f, 1}, {0.66f, 0.14f, 0.14f, 1},
                                   PinPullManager::kLoseCoins);
    engine::Transform& lostCard = lost->transform().GetChild(0)->gameObject()->transform();
    OnClick(Button(lostCard, "PuzzleRetryButton", "TRY AGAIN", true, {0, -110}, {560, UiTheme::buttonHeight}),
            [](GameManager_lp& m) { m.failedNextLevel(); });
    lost->SetActive(false);
    manager->LvlFailedMenu = engine::Ref<GameObject>(lost);
    canvas->gameObject()->SetActive(false);

    // The menu's way in, over its tap-to-start area.
    if (GameObject* controls = scene.Find("MenuControls")) {
        engine::Button* b = engine::UiFactory::SecondaryButton(controls->transform(), "PUZZLE", {330, 140});
        b->gameObject()->name = "PuzzleButton";
        b->gameObject()->GetComponent<RectTransform>()->SetPoint({1, 1}, {-44, -560}, {330, 140});
        b->onClick.Add([] { OpenPuzzle(); });
        // Decided once, here, from the list loaded above; levels added to the directory later do
        // not bring the button up.
        b->gameObject()->SetActive(!levels->empty());
    } else {
        engine::Log::Warning("Puzzle: the main menu has no controls to put the puzzle button on");
    }
    return manager;
}

// Returns true only when this call opened the puzzle. The whole chain of references and the level
// list are checked before anything is switched, so a refusal leaves the main interface as it was.
bool OpenPuzzle() {
    GameManager_lp* manager = g_manager.get();
    GameManager* gm = GameManager::Instance.get();
    GameObject* city2 = manager ? manager->city2.get() : nullptr;
    if (!manager || !gm || !city2 || !manager->LevelList || manager->LevelList->empty()) {
        engine::Log::Warning("Puzzle: nothing to open");
        return false;
    }
    // Already open: a second press changes nothing and logs no warning.
    if (city2->activeSelf()) return false;
    if (GameObject* ui = gm->ui.get()) ui->SetActive(false);
    city2->SetActive(true);
    return true;
}

}  // namespace Puzzle
