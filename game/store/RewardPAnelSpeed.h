#pragma once
// The skin reward panel: when the finish screen's free-skin bar fills, it offers one designated
// shirt for free. Claiming takes it through the store (owned, worn, the bar emptied) and opens
// the store in the main menu; the decline appears after a few seconds.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine
class TLX_LevelCompletedUi;

namespace GameUI {

class TLX_StoreManager;
class TLX_StoreItemScript;

class RewardPAnelSpeed : public engine::Component {
public:
    static constexpr float kDeclineDelay = 3.5f;
    // The claim waits out the panel's entrance, so the tap that ended the race cannot claim.
    static constexpr float kClaimDelay = 1.0f;
    static constexpr int kSkinCount = 20;
    static inline engine::Ref<RewardPAnelSpeed> Instance;

    engine::Ref<engine::Button> claimBtn, nothnk;
    engine::Ref<engine::GameObject> storepanels, rewardpanels;
    // The shirt items by skin number (found in the store when first needed).
    std::vector<engine::Ref<TLX_StoreItemScript>> storeItem;
    engine::Ref<TLX_StoreManager> storeManager;
    int RewardSkinCollect = 19;  // the most precious shirt: a bar's worth of wins
    engine::Ref<engine::Image> shirtPicture;
    engine::Ref<engine::Text> shirtName;
    engine::Ref<engine::Image> rays;  // turns behind the shirt while the panel is open

    // Opens the panel when its shirt is not owned yet; false (and nothing shown) otherwise.
    bool Open();
    bool IsOpen() const;
    void RewardClaimBtn();
    void close();
    TLX_StoreItemScript* RewardItem();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine Entrance(int opening);
    void FindItems();
    int opening_ = 0;
    bool warnedMissing_ = false;
};

// Builds the panel over the finish screen's `parent` (hidden until the bar fills).
RewardPAnelSpeed* BuildRewardPanel(engine::Transform& parent);

}  // namespace GameUI
