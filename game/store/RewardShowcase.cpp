#include "game/store/RewardShowcase.h"

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "game/course/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/scene/MainScene.h"
#include "game/store/TLX_StoreManager.h"
#include "game/ui/TLX_LevelCompletedUi.h"

namespace GameUI {
namespace {

// Plays a race to a won finish as in play; for "coin-flight" the doubled bonus is then paid
// (as its video's reward would) and its coins fly to the balance.
class RewardStaging : public engine::Component {
public:
    bool flight = false;
    void Update() override {
        GameManager* gm = GameManager::Instance.get();
        GamePlayManager* race = GamePlayManager::Instance.get();
        if (!gm || !race || !gm->gameInitialized() || step_ > 2) return;
        if (since_ < 0) since_ = engine::Time::time();
        if (step_ == 0 && engine::Time::time() - since_ > 0.2f) {
            race->StartSearching(false);
            step_ = 1;
        } else if (step_ == 1 && race->isGameStarted) {
            const int last = LevelManager::Instance ? static_cast<int>(LevelManager::Instance->_stages.size()) - 1 : 0;
            for (const auto& ref : race->GetActiveActors())
                if (TLX_ActorControllerBase* racer = ref.get(); racer && racer->IsPlayer) {
                    racer->CurrentStageIndex = last;
                    racer->StageCompleted();
                }
            GameManager::health = 3;
            step_ = 2;
        } else if (step_ == 2 && flight) {
            TLX_LevelCompletedUi* finish = TLX_LevelCompletedUi::Instance.get();
            if (!finish || !finish->nextLevelButton || !finish->nextLevelButton->gameObject()->activeInHierarchy()) return;
            finish->move = -70;
            finish->Collect2XCoin();
            engine::Log::Warning("coin-flight: the coins took off at frame " + std::to_string(engine::Time::frameCount()));
            step_ = 3;
        }
    }

private:
    int step_ = 0;
    float since_ = -1;
};

}  // namespace

bool HasRewardShowcase(const std::string& name) { return name == "reward-panel" || name == "coin-flight"; }

void BuildRewardShowcase(const std::string& name, engine::Scene& scene) {
    using engine::PlayerPrefs;
    // A player a few seasons in, with some shirts, one win short of the free-skin bar's end (the
    // reward panel) or well short of it (the coin flight).
    PlayerPrefs::SetInt("CurrentSeason", 3);
    PlayerPrefs::SetInt("CurrentStage", 0);
    PlayerPrefs::SetInt("LastPlayedBonusLevel", 3);
    PlayerPrefs::SetInt("GoldCount", 860);
    PlayerPrefs::SetString(PurchasedItemsKey(TLX_StoreItemType::Shirt), "_3__7__12_");
    PlayerPrefs::SetInt(ItemInUseKey(TLX_StoreItemType::Shirt), 12);
    const bool panel = name == "reward-panel";
    PlayerPrefs::SetInt("CNT", panel ? 2 : 0);
    PlayerPrefs::SetFloat("LoadingBar", panel ? 2.0f / 3.0f : 0.0f);
    TLX_FirebaseController::BonusLevelOn = false;  // the rank's coins are paid and shown
    GameScene::BuildMainScene(scene);
    scene.BeginBuild();
    scene.CreateGameObject("RewardStaging")->AddComponent<RewardStaging>()->flight = !panel;
    scene.EndBuild();
}

}  // namespace GameUI
