/*
 * Sends Escape through a list of closers and, when none closes anything, shows the quit question
 * with the clock stopped. The list is static, shared by all instances and emptied by a registered
 * reset. The builder fills in the button references after adding the component, which is why the
 * listeners are attached in Start and not in Awake.
 */
#include "game/ui/DesktopControls.h"

#include <algorithm>
#include <utility>

#include "engine/core/Reset.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "game/ui/TLX_UiManager.h"

namespace {

// A std::function can't be compared with another, so removal goes by token.
struct BackHandler {
    int token;
    std::function<bool()> closer;
};
std::vector<BackHandler> gHandlers;
int gNextToken = 1;
// Numbering restarts too, so a token from before a reset must not be used after it: it could match
// a newer handler.
const bool gReset = engine::StaticResets::Register([] {
    gHandlers.clear();
    gNextToken = 1;
});

}  // namespace

int DesktopControls::AddBackHandler(std::function<bool()> closer) {
    (void)gReset;
    gHandlers.push_back({gNextToken, std::move(closer)});
    return gNextToken++;
}

// An unknown token removes nothing.
void DesktopControls::RemoveBackHandler(int token) {
    std::erase_if(gHandlers, [token](const BackHandler& h) { return h.token == token; });
}

bool DesktopControls::asking() const {
    const engine::GameObject* dialog = quitDialog.get();
    return dialog && dialog->activeSelf();
}

// Ignored while the question is open: a second call would store the stopped clock as clockBefore_,
// and Stay would then leave the game frozen.
void DesktopControls::Ask() {
    engine::GameObject* dialog = quitDialog.get();
    if (!dialog || asking()) return;
    // The race holds still behind the question, as behind any other panel over it.
    clockBefore_ = engine::Time::timeScale();
    engine::Time::SetTimeScale(0);
    dialog->SetActive(true);
}

// Puts back the scale Ask saved rather than 1, so a game already paused at 0 stays paused. Without
// an open question that saved value may be out of date, hence the check.
void DesktopControls::Stay() {
    engine::GameObject* dialog = quitDialog.get();
    if (!dialog || !asking()) return;
    dialog->SetActive(false);
    engine::Time::SetTimeScale(clockBefore_);
}

// With the question open, Escape counts as the answer to stay.
void DesktopControls::Back() {
    if (asking()) {
        Stay();
        return;
    }
    // Copied: a closer may add or remove handlers.
    const std::vector<BackHandler> handlers = gHandlers;
    // Handlers added as A then B are asked B first; if B returns true, A is not asked. An empty
    // function is skipped.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it)
        if (it->closer && it->closer()) return;
    Ask();
}

void DesktopControls::Awake() {
    // The first instance keeps the slot, and OnDestroy clears it only for the instance that holds
    // it.
    if (!Instance) Instance = this;
}

void DesktopControls::Start() {
    engine::Ref<DesktopControls> self(this);
    if (engine::Button* b = quitButton.get()) quitToken_ = b->onClick.Add([] { engine::AppSettings::RequestQuit(0); });
    if (engine::Button* b = stayButton.get()) stayToken_ = b->onClick.Add([self] {
        if (DesktopControls* c = self.get()) c->Stay();
    });
    // The tuning panel closes back to where it was opened from.
    AddBackHandler([] {
        TLX_UiManager* ui = TLX_UiManager::Instance.get();
        // Returning false passes Escape on to older handlers and, if they decline too, to the quit
        // question.
        if (!ui || ui->_currentPanelType != UiPanelType::Settings) return false;
        ui->ShowPanel(UiPanelType::Previous);
        return true;
    });
}

void DesktopControls::Update() {
    // Escape while typing is the text field's (it ends the edit), not a step back.
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && !engine::Input::textInputActive()) Back();
}

// Takes back the two listeners added in Start, since the buttons may outlive this component.
void DesktopControls::OnDestroy() {
    if (engine::Button* b = quitButton.get()) b->onClick.Remove(quitToken_);
    if (engine::Button* b = stayButton.get()) b->onClick.Remove(stayToken_);
    if (Instance.get() == this) Instance = nullptr;
}

namespace GameUI {

DesktopControls* BuildDesktopControls(engine::Scene& scene) {
    namespace UiFactory = engine::UiFactory;
    engine::Canvas* canvas = UiFactory::CreateCanvas(scene, "DesktopCanvas", 1100);
    auto* controls = canvas->gameObject()->AddComponent<DesktopControls>();

    engine::RectTransform* root = UiFactory::Object("QuitDialog", canvas->transform());
    root->Stretch();
    // A dimmed screen that takes every press, so nothing behind reacts while asked.
    engine::Image* shade = UiFactory::Panel(root->transform(), {10, 10}, {0.02f, 0.03f, 0.10f, 0.6f}, 0, false);
    shade->rectTransform()->Stretch();
    shade->raycastTarget = true;
    engine::Image* box = UiFactory::Panel(root->transform(), {860, 640});
    box->gameObject()->AddComponent<engine::UiScaleInAnimation>();
    engine::Text* title = UiFactory::Label(box->transform(), "QUIT DASH DERBY?", 76);
    title->outline = true;
    title->outlineColor = engine::UiTheme::outline;
    title->rectTransform()->SetPoint({0.5f, 1.0f}, {0, -80}, {800, 120});
    engine::Button* stay = UiFactory::PrimaryButton(box->transform(), "KEEP PLAYING", {600, engine::UiTheme::buttonHeight});
    stay->gameObject()->name = "KeepPlayingButton";
    stay->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition = {0, -20};
    engine::Button* quit = UiFactory::SecondaryButton(box->transform(), "QUIT", {600, engine::UiTheme::buttonHeight});
    quit->gameObject()->name = "QuitButton";
    quit->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition = {0, -200};
    // Hidden through its own active flag, the one asking() reads, so the game starts with no
    // question open.
    root->gameObject()->SetActive(false);

    controls->quitDialog = root->gameObject();
    controls->quitButton = quit;
    controls->stayButton = stay;
    return controls;
}

}  // namespace GameUI
