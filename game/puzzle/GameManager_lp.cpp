/*
 * Runs one puzzle level from OnEnable to Close: it picks a template from the saved progress,
 * builds it under the world root, turns taps into pin pulls and polls the hero's Completed and
 * failed flags. The result routines pay the coins and wait, then Close clears the world, returns
 * to the main game and raises onLevelClosed. result_ guards against a second outcome and closed_
 * against a second closing. isRestart is static and carries a replay request over to the next
 * StartLevel.
 */
#include "game/puzzle/GameManager_lp.h"

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Vibration.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/progression/GameManager.h"
#include "game/progression/PrefKeys.h"
#include "game/puzzle/PuzzleActors.h"
#include "game/puzzle/PuzzleSounds.h"
#include "game/puzzle/PuzzleWorld.h"

namespace Keys = DataScripts::PrefKeys;
using engine::GameObject;
using engine::PlayerPrefs;

namespace {
// The flag outlives the manager objects, so it has to be cleared with the other static state.
const bool kReset = engine::StaticResets::Register([] { PinPullManager::isRestart = false; });
}  // namespace

// Null before the first level is chosen, or when the list no longer reaches currentIndex_. The
// index is kept after Close, so the last level can still be read then.
const Puzzle::PuzzleLevel* PinPullManager::currentLevel() const {
    if (!LevelList || currentIndex_ < 0 || currentIndex_ >= static_cast<int>(LevelList->size())) return nullptr;
    return &(*LevelList)[static_cast<std::size_t>(currentIndex_)];
}

void PinPullManager::OnEnable() { StartLevel(); }

void PinPullManager::StartLevel() {
    if (!gm) gm = GameManager::Instance;
    result_ = Result::None;
    closed_ = false;
    MoveThePin = false;
    Pin.reset();
    const int count = LevelList ? static_cast<int>(LevelList->size()) : 0;
    if (count == 0) {
        engine::Log::Warning("GameManager_lp: no puzzle levels to play; back to the game");
        // Closed with no CurrentLevel is the state in which Update calls backtoGame.
        closed_ = true;
        return;
    }
    // Winning has already raised the saved number, so a replay takes one off: 4 became 5 on the
    // win and is 4 again here. The lower bound of 0 keeps the number from going negative.
    if (isRestart) PlayerPrefs::SetInt(Keys::PuzzleLevel, std::max(0, PlayerPrefs::GetInt(Keys::PuzzleLevel, 0) - 1));
    const int i = PlayerPrefs::GetInt(Keys::PuzzleLevel, 0);
    int index = i;
    // Past the end of the list the saved number goes on counting while the template is drawn at
    // random. With 20 templates and a saved 23, the label reads LEVEL 24 and index is somewhere
    // from 0 to 19. A replay reuses the stored draw, so the same template comes back.
    if (i < 0 || i >= count) {
        const int last = PlayerPrefs::GetInt(Keys::PuzzleLastLevel, 30);
        if (isRestart && last >= 0 && last < count) {
            index = last;
        } else {
            // A saved last level beyond the list (the default, or a list that shrank) draws anew.
            index = engine::Random::Range(0, count);
            PlayerPrefs::SetInt(Keys::PuzzleLastLevel, index);
        }
    }
    currentIndex_ = index;
    const Puzzle::PuzzleLevel& level = (*LevelList)[static_cast<std::size_t>(index)];

    GameObject* root = WorldRoot().get();
    GameObject* instance = scene().Instantiate(level.prefab, root ? &root->transform() : nullptr);
    instance->transform().SetLocalPosition({0, 0, 0});
    instance->transform().SetRotation(transform().rotation());
    auto* marker = instance->GetComponent<Puzzle::PuzzleLevelRoot>();
    if (marker) {
        marker->index = index;
        marker->file = level.file;
    }
    CurrentLevel = engine::Ref<GameObject>(instance);
    if (root) root->transform().SetPosition(Puzzle::kShownAt);
    if (engine::Camera* cam = puzzleCamera.get()) {
        // At distance d the camera sees a height of 2 * d * tan(fov / 2); solved for d, this makes
        // viewHeight just fill the view. A viewHeight of 10 at 60 degrees would give 5 / 0.577,
        // about 8.66.
        const float distance = level.viewHeight * 0.5f / engine::Mathf::Tan(cam->fieldOfView * 0.5f * engine::Mathf::Deg2Rad);
        cam->transform().SetLocalPosition({0, level.viewCenterY, -distance});
        cam->transform().SetLocalRotation(engine::Quaternion::identity());
    }

    if (engine::Text* text = LevelText.get()) text->text = "LEVEL " + std::to_string(i + 1);
    playerController = engine::Ref<PlayerController_New>(instance->GetComponentInChildren<PlayerController_New>());
    if (GameObject* m = LvlCompletedMenu.get()) m->SetActive(false);
    if (GameObject* m = LvlFailedMenu.get()) m->SetActive(false);
    if (GameObject* h = hud.get()) h->SetActive(true);
    engine::Log::Log("GameManager_lp: level " + std::to_string(i + 1) + " (" + level.file + ")");
}

// Clears the world without saving progress or raising onLevelClosed. After a normal Close,
// CurrentLevel is already empty, so nothing is destroyed twice.
void PinPullManager::OnDisable() {
    if (GameObject* h = hud.get()) h->SetActive(false);
    // Hidden from outside while a level was up: the world still goes back and is cleared.
    if (GameObject* level = CurrentLevel.get()) scene().Destroy(level);
    CurrentLevel.reset();
    if (GameObject* root = WorldRoot().get()) root->transform().SetPosition({0, 0, 0});
    closed_ = true;
}

// A PinPull component marks a pin already on its way, so a second tap on it does nothing.
bool PinPullManager::PullPin(GameObject& pin) {
    if (!CurrentLevel || pin.tag != "Pin" || pin.destroyQueued() || pin.GetComponent<PinPull>()) return false;
    // The third child marks where the pin slides to, so a pin with fewer children cannot be
    // pulled.
    if (pin.transform().childCount() < 3) return false;
    // Out of the structure at once: a pin sliding through what it held would throw it sideways
    // (its end sweeps under it at 40 a second); it drops straight down instead.
    Puzzle::SetCollidersEnabled(pin, false);
    // Whatever rested on it may have gone to sleep; it must feel the pin go.
    for (engine::Rigidbody* body : CurrentLevel->GetComponentsInChildren<engine::Rigidbody>()) body->WakeUp();
    auto* pull = pin.AddComponent<PinPull>();
    // Taken once as a world position: the marker is a child of the pin and travels with it, so
    // reading it later would move the goal.
    pull->to = pin.transform().GetChild(2)->position();
    Pin = engine::Ref<GameObject>(&pin);
    MoveThePin = true;
    return true;
}

void PinPullManager::TapAt(const engine::Vector2& screen) {
    engine::Camera* cam = puzzleCamera.get();
    if (!cam) cam = engine::Camera::main();
    if (!cam) return;
    const auto ray = cam->ScreenPointToRay(screen, engine::Screen::width(), engine::Screen::height());
    // Trigger colliders are included, and hits that are not pins are skipped, so a pin behind
    // another object can still be tapped.
    for (const engine::RaycastHit& hit :
         engine::Physics::RaycastAll(ray.origin, ray.direction, cam->farClipPlane, engine::Physics::AllLayers,
                                     engine::QueryTriggerInteraction::Collide)) {
        if (!hit.collider) continue;
        GameObject* go = hit.collider->gameObject();
        if (go->tag != "Pin") continue;
        // The handle is part of its pin: the pin itself is pulled.
        while (go->transform().parent() && go->transform().parent()->gameObject()->tag == "Pin")
            go = go->transform().parent()->gameObject();
        PullPin(*go);
        return;
    }
}

void PinPullManager::Update() {
    if (closed_) {
        // Nothing to play (an empty list): straight back to the game.
        if (!CurrentLevel && gm && (!LevelList || LevelList->empty())) gm->backtoGame();
        return;
    }
    PlayerController_New* hero = playerController.get();
    if (engine::Input::touchCount() > 0) {
        const engine::Touch touch = engine::Input::GetTouch(0);
        // failed is tested as well as result_, because the hero can fail before LoseRoutine has
        // recorded the loss.
        if (touch.phase == engine::TouchPhase::Began && result_ == Result::None && !(hero && hero->failed)) TapAt(touch.position);
    }
    // The Pin reference empties once PinPull has destroyed the object, and that ends the move.
    if (MoveThePin && !Pin) MoveThePin = false;

    // Both the sound and the vibration setting store 0 for on, which is also the fallback when
    // nothing is saved.
    const bool sfxOn = PlayerPrefs::GetInt(Keys::SfxIndex, 0) == 0;
    // A hero with both flags set counts as lost, since a win requires failed to be clear.
    if (hero && hero->Completed && !hero->failed && result_ == Result::None) {
        StartCoroutine(WinRoutine());
        if (sfxOn && allowSFX) {
            Puzzle::PuzzleSounds::Win();
            allowSFX = false;
        }
    }
    if (hero && hero->failed && result_ == Result::None) {
        StartCoroutine(LoseRoutine());
        if (sfxOn && allowSFX) {
            Puzzle::PuzzleSounds::Lose();
            if (PlayerPrefs::GetInt(Keys::Vibration, 0) == 0) engine::Vibration::Vibrate();
            allowSFX = false;
        }
    }
    if (isRewarded) {
        isRewarded = false;
        Close(true);
    }
}

engine::Routine PinPullManager::WinRoutine() {
    result_ = Result::Won;
    // Paid before the wait, so closing early with a button does not cost the player the coins.
    if (GameManager* g = gm.get()) g->SetGoldCount(g->GoldCount() + kWinCoins);
    if (PlayerController_New* hero = playerController.get()) hero->Completed = false;
    if (GameObject* m = LvlCompletedMenu.get()) m->SetActive(true);
    co_await engine::WaitSeconds(kCloseSeconds);
    Close(true);
}

engine::Routine PinPullManager::LoseRoutine() {
    result_ = Result::Lost;
    if (GameManager* g = gm.get()) g->SetGoldCount(g->GoldCount() + kLoseCoins);
    if (PlayerController_New* hero = playerController.get()) hero->failed = false;
    if (GameObject* m = LvlFailedMenu.get()) m->SetActive(true);
    co_await engine::WaitSeconds(kCloseSeconds);
    // The saved number stays, so a lost level within the list comes up again at the next start.
    Close(false);
}

void PinPullManager::Close(bool advance) {
    // A button and the routine's end may both come: the level closes once.
    if (closed_) return;
    // Set before anything else, so a call that comes back here through backtoGame or a listener
    // returns at once.
    closed_ = true;
    if (GameObject* root = WorldRoot().get()) root->transform().SetPosition({0, 0, 0});
    if (GameObject* level = CurrentLevel.get()) scene().Destroy(level);
    CurrentLevel.reset();
    if (advance) {
        isRestart = false;
        PlayerPrefs::SetInt(Keys::PuzzleLevel, PlayerPrefs::GetInt(Keys::PuzzleLevel, 0) + 1);
    }
    // Copied before backtoGame, so listeners get this level's values whatever that call does to
    // the manager.
    const int index = currentIndex_;
    const Result result = result_;
    if (GameManager* g = gm.get()) g->backtoGame();
    onLevelClosed.Raise(index, result);
}

void PinPullManager::NextLevel() {
    if (result_ == Result::Won) Close(true);
}

void PinPullManager::restartLevel() {
    if (result_ != Result::Won) return;
    // Advanced and marked: the next start steps back onto the level just won.
    Close(true);
    // Has to follow Close, which clears the flag when it advances.
    isRestart = true;
}

void PinPullManager::failedNextLevel() {
    if (result_ == Result::Lost) Close(false);
}

void PinPullManager::Leave() {
    // Leaves the saved number alone, and listeners receive Result::None.
    if (result_ == Result::None) Close(false);
}
