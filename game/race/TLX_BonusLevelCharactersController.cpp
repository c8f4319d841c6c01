/*
 * Connects touch input and level start to the crowd of a bonus level. Touches go on to the
 * position finder, while the level-initialized event dresses the crowd and makes it visible. The
 * touch reader and race controller are looked up once in Start, so both must exist by then for the
 * subscriptions to be made. The stage reported to callers follows the position finder's index.
 */
#include "game/race/TLX_BonusLevelCharactersController.h"

#include "engine/render/Material.h"
#include "engine/ui/Text.h"
#include "game/course/LevelManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PositionFinder.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TouchManager.h"
#include "game/ui/TLX_GamePlayUi.h"
#include "game/ui/TLX_UiManager.h"

namespace {
// The static Instance outlives a single run of the game's objects, so it is cleared with the other
// registered statics.
const bool kReset = engine::StaticResets::Register([] { TLX_BonusLevelCharactersController::Instance.reset(); });

bool BonusRaceRunning() {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    return race && race->IsBonusLevel && race->isGameStarted;
}
}  // namespace

// The first controller to wake keeps the role; a later one leaves Instance alone.
void TLX_BonusLevelCharactersController::Awake() {
    if (!Instance) Instance = this;
}

void TLX_BonusLevelCharactersController::Start() {
    engine::Ref<TLX_BonusLevelCharactersController> self(this);
    if (TouchManager* touch = TouchManager::Instance.get()) {
        // Movement counts only in a running bonus race, where it also hides the hold-to-run hint.
        // The handler captures nothing and looks up each object when called, so a missing screen
        // or finder just skips its step.
        movedToken_ = touch->onTouchMoved.Add([](TouchInput) {
            if (!BonusRaceRunning()) return;
            if (TLX_UiManager* screens = TLX_UiManager::Instance.get())
                if (TLX_GamePlayUi* hud = screens->gamePlayUi.get())
                    if (engine::Text* hint = hud->holdToRunText.get()) hint->gameObject()->SetActive(false);
            if (PositionFinder* finder = PositionFinder::instance.get()) finder->OnTouchMoved();
        });
        // Unlike movement, a release is passed on in any started race, bonus level or not.
        endedToken_ = touch->onTouchEnded.Add([](TouchInput) {
            const GamePlayManager* race = GamePlayManager::Instance.get();
            if (!race || !race->isGameStarted) return;
            if (PositionFinder* finder = PositionFinder::instance.get()) finder->OnTouchEnded();
        });
    } else {
        engine::Log::Warning("TLX_BonusLevelCharactersController: no touch reader; the crowd cannot be driven");
    }
    if (GamePlayManager* race = GamePlayManager::Instance.get())
        levelToken_ = race->onLevelInitialized.Add([self](LevelRef) {
            if (auto* c = self.get()) c->OnLevelInitialized();
        });
}

void TLX_BonusLevelCharactersController::OnDestroy() {
    if (TouchManager* touch = TouchManager::Instance.get()) {
        touch->onTouchMoved -= movedToken_;
        touch->onTouchEnded -= endedToken_;
    }
    if (GamePlayManager* race = GamePlayManager::Instance.get()) race->onLevelInitialized -= levelToken_;
    // Cleared only by its holder, so destroying a second controller does not remove the first.
    if (Instance.get() == this) Instance.reset();
}

void TLX_BonusLevelCharactersController::OnLevelInitialized() {
    const GamePlayManager* race = GamePlayManager::Instance.get();
    if (!race || !race->IsBonusLevel) return;
    // The crowd runs in the shirt the player wears now.
    if (const TLX_ActorControllerBase* player = race->Player())
        if (player->playerData.skinTexture) SetCharacterTexture(player->playerData.skinTexture);
    for (const auto& ref : allActors)
        if (TLX_ActorControllerBase* racer = ref.get()) {
            // The type comes first because SetVisible acts on the selected model, and
            // SetCharacterType decides which one that is.
            racer->SetCharacterType(0);
            racer->SetVisible(true);
        }
}

// Without a position finder the course's first stage, index 0, is used; without a course the
// result is null.
qo_stage* TLX_BonusLevelCharactersController::CurrentStage() const {
    const LevelManager* builder = LevelManager::Instance.get();
    const PositionFinder* finder = PositionFinder::instance.get();
    if (!builder) return nullptr;
    return builder->GetStage(finder ? finder->GetCurrentStageIndex() : 0);
}

void TLX_BonusLevelCharactersController::SetCharacterTexture(std::shared_ptr<engine::Texture> texture) {
    // The shirt texture of the game's shader (the material every member shares).
    if (engine::Material* m = bonusActorMaterial.get()) m->SetMainTexture(std::move(texture));
}
