/*
 * Runs the search screen shown before a race and builds its widgets and 3D stage. Show starts a
 * coroutine that walks through the racers the race controller already has, with one slot, one bar
 * step and one title dot for each opponent, and then calls the stored completion action. Two
 * counters, one for searches and one for bar moves, let a newer run retire older coroutines and
 * scheduled callbacks without cancelling them. Init has to run before Show, because it records the
 * full bar width and supplies the tips. The builder hangs the stage under the race camera, where a
 * second camera draws it on a layer of its own.
 */
#include "game/ui/TLX_SearchingUi.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/Ui.h"
#include "game/progression/GameManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/ui/TLX_SearchingPlayer.h"

// Only stores the action; the search itself starts in Show. The routine reads the field at its
// very end, and the action stays stored afterwards, so a later Show without a new call here runs
// the same one again.
void TLX_SearchingUi::StartSearching(std::function<void()> onSearchCompleted) {
    _searchCompletedAction = std::move(onSearchCompleted);
}

// Has to run while the bar still has the width it was built with: that width is kept as the full
// length, and each later step is a fraction of it. The bar is emptied only after the reading.
void TLX_SearchingUi::Init() {
    _tips = {"Hold to move", "The last one is eliminated"};
    if (engine::Image* bar = loadingBar.get())
        if (auto* rt = bar->gameObject()->GetComponent<engine::RectTransform>())
            _loadingBarSizeDelta = rt->sizeDelta;
    SetBarWidth(0);
}

// A missing image or rect gives 0, the same answer as an empty bar.
float TLX_SearchingUi::LoadingBarWidth() const {
    const engine::Image* bar = loadingBar.get();
    const auto* rt = bar ? bar->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
    return rt ? static_cast<float>(rt->sizeDelta.x) : 0.0f;
}

// Changes x alone, so the height given by the builder stays.
void TLX_SearchingUi::SetBarWidth(float width) {
    engine::Image* bar = loadingBar.get();
    if (auto* rt = bar ? bar->gameObject()->GetComponent<engine::RectTransform>() : nullptr)
        rt->sizeDelta.x = width;
}

// Showing again while an earlier search is still waiting is allowed: both counters move on, and
// the older run stops at its next check.
void TLX_SearchingUi::Show(bool value) {
    TLX_UiPanelBase::Show(value);
    if (engine::GameObject* stage = searchPlatform.get()) stage->SetActive(value);
    if (engine::Camera* view = searchView.get()) view->gameObject()->SetActive(value);
    if (!value) return;

    ++barSerial_;  // a bar move of an earlier search stops here
    SetBarWidth(0);
    // The count serves the spacing only; the routine fetches the racers for itself.
    const GamePlayManager* race = GamePlayManager::Instance.get();
    PlaceSlots(race ? race->GetActivePlayerCount() : 0);
    // The pre-increment gives the new routine its own number and outdates each routine started
    // earlier.
    StartCoroutine(SearchRoutine(++searchSerial_));
    // Comes last so that a missing tip list costs the tip line and not the search.
    if (_tips.empty()) {
        engine::Log::Warning(
            "TLX_SearchingUi: no tips (Init has not run); the tip line stays as it is");
        return;
    }
    // Relies on Range leaving out its upper bound: with two tips, an index of 2 would read past
    // the end.
    if (engine::Text* tip = tipText.get())
        tip->text = _tips[static_cast<std::size_t>(
            engine::Random::Range(0, static_cast<int>(_tips.size())))];
}

// Lines the first n slots up along x and then shifts the row by half its length to centre it. With
// 4 racers and a spacing of 0.8, x starts as 0, 0.8, 1.6, 2.4; d.x is 2.4, so the slots end at
// -1.2, -0.4, 0.4 and 1.2. Because x is written afresh first, repeated calls do not add up for
// these slots.
void TLX_SearchingUi::PlaceSlots(int racerCount) {
    const int slots = static_cast<int>(players.size());
    // Without racers the player's slot still stands alone in the middle.
    const int n = std::clamp(racerCount, 1, std::max(1, slots));
    // The clamp yields 1 even for an empty list, so this return is what keeps front() below from
    // being called on nothing.
    if (slots == 0) return;
    for (int i = 0; i < n; ++i) {
        if (TLX_SearchingPlayer* slot = players[static_cast<std::size_t>(i)].get()) {
            engine::Vector3 p = slot->transform().localPosition();
            p.x = spaceBetweenCharacters * static_cast<float>(i);
            slot->transform().SetLocalPosition(p);
        }
    }
    TLX_SearchingPlayer* first = players.front().get();
    TLX_SearchingPlayer* last = players[static_cast<std::size_t>(n - 1)].get();
    // Both ends are needed to measure the row. If either is gone, the slots stay uncentred and the
    // pads are not moved.
    if (!first || !last) return;
    const engine::Vector3 d =
        last->transform().localPosition() - first->transform().localPosition();
    // The slots past n shift along with the rest; they get a fresh x once a larger count takes
    // them in.
    for (const auto& ref : players)
        if (TLX_SearchingPlayer* slot = ref.get())
            slot->transform().SetLocalPosition(slot->transform().localPosition() - d * 0.5f);
    // World positions are copied, so a pad stands at its slot whatever parent either of them has.
    for (std::size_t i = 0; i < playerPlatforms.size() && i < players.size(); ++i)
        if (engine::GameObject* platform = playerPlatforms[i].get())
            if (TLX_SearchingPlayer* slot = players[i].get())
                platform->transform().SetPosition(slot->transform().position());
}

// Takes a new number first, which makes the callback of an earlier move stop writing, and starts
// from the width reached so far. A move that is overtaken halfway is thus continued and does not
// jump back.
void TLX_SearchingUi::GrowBar(float seconds, float target) {
    const int serial = ++barSerial_;
    const float from = LoadingBarWidth();
    TLX_BasicCoroutineHandler* scheduler = TLX_BasicCoroutineHandler::Instance.get();
    // The duration divides elapsed in the callback, so zero has to be caught here.
    if (!scheduler || seconds <= 0) {
        if (!scheduler)
            engine::Log::Error("TLX_SearchingUi: no scheduler; the loading bar jumps to its step");
        SetBarWidth(target);
        return;
    }
    // The callback outlives this call, so it holds a Ref and looks the panel up each time; a
    // destroyed panel ends the work quietly.
    engine::Ref<TLX_SearchingUi> self(this);
    scheduler->UpdateForSeconds(seconds, [self, serial, from, target, seconds](float elapsed) {
        TLX_SearchingUi* ui = self.get();
        if (!ui || ui->barSerial_ != serial) return;
        // Going from 186 to 372 in 0.6 seconds, the bar stands at 279 after 0.3 seconds.
        ui->SetBarWidth(engine::Mathf::Lerp(from, target, elapsed / seconds));
    });
}

namespace {

// Gives the slot's mannequin the look of a racer. Without a racer the mannequin keeps the
// character it has and is only made visible, which is how the lone player still appears.
void Dress(TLX_SearchingPlayer& slot, const TLX_ActorControllerBase* racer) {
    TLX_ActorControllerBase* mannequin = slot.actor.get();
    if (!mannequin) return;
    if (racer) {
        // The model in use decides; the id in the racer's data counts only when no model is
        // selected.
        const TLX_CharacterBase* model = racer->SelectedCharacter.get();
        mannequin->SetCharacterType(model ? model->characterId : racer->playerData.characterTypeId);
        // The shirt too, so the stage shows the runner as the course will.
        if (racer->playerData.skinTexture)
            mannequin->SetCharacterTexture(racer->playerData.skinTexture);
    }
    mannequin->SetVisible(true);
}

}  // namespace

// Slot 0 is filled at once, and each further racer follows after a random wait. With 4 racers that
// makes three waits of 0.5 to 0.8 seconds plus the final 0.8, about 2.3 to 3.2 seconds in all.
engine::Routine TLX_SearchingUi::SearchRoutine(int serial) {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    // A copy of the list, so its length and order hold across the waits. The entries are Refs and
    // are looked up only after each wait, since a racer may be gone by then.
    const std::vector<engine::Ref<TLX_ActorControllerBase>> racers =
        race ? race->GetActiveActors() : std::vector<engine::Ref<TLX_ActorControllerBase>>{};
    const int n = static_cast<int>(racers.size());
    if (n == 0)
        engine::Log::Warning(
            "TLX_SearchingUi: no racers take part; the search shows the player alone");
    if (n > static_cast<int>(players.size()))
        engine::Log::Warning("TLX_SearchingUi: " + std::to_string(n) + " racers but " +
                             std::to_string(players.size()) +
                             " slots; the racers beyond them are not shown on the stage");
    // Written afresh because an earlier search leaves its dots on the title.
    if (engine::Text* title = searchingText.get()) title->text = kSearchingTitle;

    if (!players.empty())
        if (TLX_SearchingPlayer* slot = players.front().get()) {
            const GameManager* gm = GameManager::Instance.get();
            slot->gameObject()->SetActive(true);
            slot->SetPlayer(gm ? gm->Nickname() : "Player1");
            // Takes the first active racer to be the player. front() may be called only when the
            // list has an entry.
            Dress(*slot, n > 0 ? racers.front().get() : nullptr);
        }
    // The pads for the whole field show from the start, at least one of them: with 3 racers, pads
    // 0 to 2 are on while slots 1 and 2 still stand empty.
    for (std::size_t i = 0; i < playerPlatforms.size(); ++i)
        if (engine::GameObject* platform = playerPlatforms[i].get())
            platform->SetActive(static_cast<int>(i) < std::max(n, 1));
    // Clears what an earlier search left in the opponents' slots before the first wait.
    for (std::size_t i = 1; i < players.size(); ++i)
        if (TLX_SearchingPlayer* slot = players[i].get()) {
            slot->ResetPlayer();
            slot->gameObject()->SetActive(false);
        }

    for (int i = 1; i < n; ++i) {
        // The target is the share of racers found, the player included: with 4 racers and a full
        // width of 744 the steps end at 372, 558 and 744. The duration is drawn separately from
        // the wait below, so the bar may finish before or after the reveal.
        GrowBar(engine::Random::Range(kMinStepSeconds, kMaxStepSeconds),
                _loadingBarSizeDelta.x * static_cast<float>(i + 1) / static_cast<float>(n));
        co_await engine::WaitSeconds(engine::Random::Range(kMinStepSeconds, kMaxStepSeconds));
        // A newer search owns the screen now; this one leaves it alone.
        if (serial != searchSerial_) co_return;
        TLX_ActorControllerBase* racer = racers[static_cast<std::size_t>(i)].get();
        // Racers beyond the last slot still take their step of the bar and their dot. A racer
        // destroyed during the wait leaves its slot shown with an empty name.
        if (i < static_cast<int>(players.size()))
            if (TLX_SearchingPlayer* slot = players[static_cast<std::size_t>(i)].get()) {
                slot->gameObject()->SetActive(true);
                slot->SetPlayer(racer ? racer->playerData.name : std::string());
                Dress(*slot, racer);
            }
        // This is the actor in the race itself, not the mannequin on the stage.
        if (racer) racer->SetVisible(true);
        if (engine::Text* title = searchingText.get()) title->text += ".";
    }

    // With one racer or none the loop above never runs, so this wait is the whole search and the
    // bar stays empty.
    co_await engine::WaitSeconds(kFinalWaitSeconds);
    // Checked again after the last wait; otherwise an outdated search would also call the action.
    if (serial != searchSerial_) co_return;
    if (_searchCompletedAction) {
        auto action = _searchCompletedAction;  // it may re-arm the field while it runs
        action();
    }
}

// Only the field of view needs copying: the view is a child of the race camera and follows its
// position and rotation by itself. If either camera is gone, the last value stays.
void TLX_SearchViewLens::LateUpdate() {
    const engine::Camera* from = source.get();
    auto* view = GetComponent<engine::Camera>();
    if (from && view) view->fieldOfView = from->fieldOfView;
}

namespace GameUI {
namespace {

using engine::Color;
using engine::RectTransform;
using engine::UiTheme;
using engine::Vector3;
using engine::UiFactory::Label;
using engine::UiFactory::Object;

constexpr int kSlotCount = 5;  // the most racers a level has
// Where the stage stands in front of the race camera: low in the middle of the view, tipped
// towards it so the pads read as a floor.
constexpr Vector3 kStageOffset{0, -0.6f, 6.8f};
// Degrees about x. The name labels are turned by the opposite amount, so a change here carries
// over to them.
constexpr float kStageTilt = -22.0f;

std::shared_ptr<engine::Material> Lit(Color c) {
    auto m = engine::Material::Create("Lit");
    m->SetColor("_Color", c);
    return m;
}

// Mesh and material may be shared between pieces. Shadows are off both ways, so the stage hanging
// before the camera leaves none on the course.
engine::GameObject* Piece(engine::Scene& scene, const char* name, engine::Transform& parent,
                          std::shared_ptr<engine::Mesh> mesh,
                          std::shared_ptr<engine::Material> material, Vector3 at) {
    engine::GameObject* go = scene.CreateGameObject(name, &parent);
    go->transform().SetLocalPosition(at);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->SetSharedMaterial(std::move(material));
    r->castShadows = false;
    r->receiveShadows = false;
    return go;
}

// The 3D half: the slots and their pads in front of the race camera, and the view that draws
// them over the course so no piece of road or hazard ever hides them.
void BuildStage(engine::Scene& scene, TLX_SearchingUi& ui, engine::GameObject* camera) {
    // As a child of the camera the stage moves with it, and the offset is in camera space. Without
    // a camera it gets neither offset nor tilt.
    engine::Transform* anchor = camera ? &camera->transform() : nullptr;
    if (!camera)
        engine::Log::Warning(
            "TLX_SearchingUi: no race camera; the search stage stands at the world's origin");
    engine::GameObject* stage = scene.CreateGameObject("SearchPlatform", anchor);
    stage->transform().SetLocalPosition(camera ? kStageOffset : Vector3{0, 0, 0});
    stage->transform().SetLocalRotation(
        engine::Quaternion::Euler(camera ? kStageTilt : 0.0f, 0, 0));
    ui.searchPlatform = stage;

    // One mesh of each kind and four materials serve all the pads. The Top's offset of -0.06 is
    // half the 0.12 given here, so the two change together.
    auto padMesh = engine::Mesh::Cylinder(0.36f, 0.12f, 40);
    auto rimMesh = engine::Mesh::Cylinder(0.42f, 0.08f, 40);
    auto playerTop = Lit({1.0f, 0.80f, 0.22f, 1});
    auto playerRim = Lit({0.86f, 0.52f, 0.08f, 1});
    auto otherTop = Lit({0.93f, 0.95f, 1.0f, 1});
    auto otherRim = Lit({0.45f, 0.55f, 0.92f, 1});
    // Slots and pads are added in step, so one index means the same place in both lists;
    // PlaceSlots and SearchRoutine depend on that.
    for (int i = 0; i < kSlotCount; ++i) {
        ui.players.emplace_back(BuildSearchingPlayer(scene, stage->transform(), i));
        engine::GameObject* pad =
            scene.CreateGameObject("PlayerPlatform" + std::to_string(i), &stage->transform());
        Piece(scene, "Top", pad->transform(), padMesh, i == 0 ? playerTop : otherTop,
              {0, -0.06f, 0});
        Piece(scene, "Rim", pad->transform(), rimMesh, i == 0 ? playerRim : otherRim,
              {0, -0.15f, 0});
        ui.playerPlatforms.emplace_back(pad);
    }
    // The player's name in gold, the others' in white.
    if (TLX_SearchingPlayer* own = ui.players.empty() ? nullptr : ui.players.front().get())
        if (auto* text = own->playerName.get()) text->color = UiTheme::coin;
    // The names face the camera whatever the stage's tilt.
    for (const auto& ref : ui.players)
        if (TLX_SearchingPlayer* slot = ref.get())
            if (auto* text = slot->playerName.get())
                text->transform().SetLocalRotation(engine::Quaternion::Euler(-kStageTilt, 0, 0));
    // Reaches only the objects that exist by now, so it has to follow the building of the slots
    // and pads.
    SetLayerRecursively(*stage, kSearchStageLayer);
    stage->SetActive(false);

    // Without a race camera searchView stays empty, and Show skips it.
    if (!camera) return;
    engine::GameObject* viewObject = scene.CreateGameObject("SearchView", anchor);
    auto* view = viewObject->AddComponent<engine::Camera>();
    auto* race = camera->GetComponent<engine::Camera>();
    // Clears depth but keeps the picture, so the stage is drawn over the course however near the
    // course's surfaces are.
    view->clearFlags = engine::CameraClearFlags::Depth;
    // One above the race camera's depth, so this view is drawn after it.
    view->depth = (race ? race->depth : 0.0f) + 1.0f;
    // One bit per layer: layer 12 gives 1 << 12 = 4096, and nothing on other layers is drawn.
    view->cullingMask = 1 << kSearchStageLayer;
    view->nearClipPlane = 0.1f;
    view->farClipPlane = 40.0f;
    // A starting value; the lens component added next keeps it up to date.
    if (race) view->fieldOfView = race->fieldOfView;
    viewObject->AddComponent<TLX_SearchViewLens>()->source = race;
    ui.searchView = view;
    viewObject->SetActive(false);
}

}  // namespace

// Creates the widgets and fills the component's references, but calls neither Init nor Show. A
// null context.camera is accepted and leaves the search without its own view.
TLX_SearchingUi* BuildSearchingUi(engine::Scene& scene, engine::Transform& canvas,
                                  const ScreenContext& context) {
    engine::GameObject* panelObject = CreatePanelObject(canvas, "SearchPanel");
    engine::Transform& panel = panelObject->transform();
    auto* ui = panelObject->AddComponent<TLX_SearchingUi>();

    // Title and bar at the top, the tip at the bottom: the middle belongs to the stage.
    RectTransform* header = Object("Header", panel);
    header->SetPoint({0.5f, 1}, {0, -120}, {1000, 300});
    engine::Text* title = Label(header->transform(), TLX_SearchingUi::kSearchingTitle, 74);
    title->gameObject()->name = "SearchingText";
    title->alignment = engine::TextAnchor::MiddleCenter;
    // The title gains a dot per opponent in a box of fixed size, so the letters may shrink from 74
    // down to 40.
    title->bestFit = true;
    title->minFontSize = 40;
    title->rectTransform()->SetPoint({0.5f, 1}, {0, 0}, {1000, 130});
    ui->searchingText = title;

    RectTransform* track = Object("LoadingBarTrack", header->transform(), {760, 52});
    track->SetPoint({0.5f, 1}, {0, -170}, {760, 52});
    auto* trackImage = track->gameObject()->AddComponent<engine::Image>();
    trackImage->color = UiTheme::track;
    // Half the height of 52, which rounds the ends fully; the bar's 18 for a height of 36 does the
    // same.
    trackImage->cornerRadius = 26;
    trackImage->shadow = true;
    trackImage->shadowOffset = {0, -6};
    trackImage->shadowSoftness = 14;
    trackImage->raycastTarget = false;
    RectTransform* bar = Object("LoadingBar", track->transform());
    // Leaves 8 free at either end of the track: 8 + 744 + 8 = 760. The anchor on the left edge
    // keeps the bar's start in place as it grows. Init records this 744 as the full length.
    bar->SetPoint({0, 0.5f}, {8, 0}, {744, 36});
    auto* barImage = bar->gameObject()->AddComponent<engine::Image>();
    barImage->color = UiTheme::primary;
    barImage->cornerRadius = 18;
    barImage->raycastTarget = false;
    ui->loadingBar = barImage;

    RectTransform* tipBox = Object("Tip", panel);
    tipBox->SetPoint({0.5f, 0}, {0, 200}, {920, 190});
    auto* tipPanel = tipBox->gameObject()->AddComponent<engine::Image>();
    tipPanel->color = UiTheme::panel;
    tipPanel->cornerRadius = UiTheme::panelRadius;
    tipPanel->shadow = true;
    tipPanel->raycastTarget = false;
    engine::Text* caption = Label(tipBox->transform(), "TIP", 44, UiTheme::coin);
    caption->gameObject()->name = "TipCaption";
    caption->rectTransform()->SetPoint({0.5f, 1}, {0, -14}, {400, 56});
    engine::Text* tip = Label(tipBox->transform(), "", 60);
    tip->gameObject()->name = "TipText";
    // Tips differ in length, so the size may give way from 60 down to 32.
    tip->bestFit = true;
    tip->minFontSize = 32;
    tip->rectTransform()->Stretch(40, 40, 16, 64);
    ui->tipText = tip;

    BuildStage(scene, *ui, context.camera);
    return ui;
}

}  // namespace GameUI
