#pragma once
// The unlock spinner: pays a shirt's price for a random shirt the player does not own yet,
// after a 2-second spin, and offers 500 coins for watching an advertisement.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {
class Button;
class Image;
class Text;
class Texture;
}  // namespace engine

namespace GameUI {

class TLX_StoreManager;
class TLX_StoreItemScript;
class UiCoinParticles;

class RandomClickScript : public engine::Component {
public:
    static constexpr float kSpinSeconds = 2.0f;
    static constexpr int kAdCoins = 500;
    static constexpr int kFirstSkin = 5;
    static constexpr int kSkinCount = 20;
    static constexpr const char* kCoinsPlacement = "SpinnerCoins";

    static inline engine::Ref<RandomClickScript> Instances;

    engine::Ref<TLX_StoreManager> storeManager;
    // The shirt items, by skin number (an empty slot where the store sells no such shirt).
    std::vector<engine::Ref<TLX_StoreItemScript>> storeItem;
    engine::Ref<engine::Button> rand, closebtn, cbtn, BuyBTn, GetCoin;
    int coin = 0;
    int RandomSkin = 0;
    bool setbool = false;  // the spin plays
    engine::Ref<engine::GameObject> InsufiicentBalance, RandomSkinPanel;
    engine::Ref<engine::Image> man;
    std::vector<std::shared_ptr<engine::Texture>> randonskin;
    // The wheel: one cell per drawable skin, lit in turn while the spin plays.
    std::vector<engine::Ref<engine::Image>> wheelCells;
    std::vector<engine::Ref<engine::GameObject>> wheelOwnedMarks;
    engine::Ref<engine::Text> priceText;
    // The coin burst of the advertisement's coins, drawn in to the balance.
    engine::Ref<UiCoinParticles> CoinEffectss;

    void RandomClickUnlock();
    void ClosePanel();
    void closeBTnClick();
    void ClickOnVideoCoin();
    // The reward of the coins placement: 500 coins at once, the panel back after 2 s.
    void GrantSpinnerCoins();
    // A drawable skin the player does not own, or -1 when all are owned.
    int PickSkin() const;
    // The spin and buy buttons off once every shirt is owned.
    void RefreshWheel();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine Spin(int skin, int price);
    engine::Routine CoinsShown();
    void SetButtons(bool on);
    float spinAge_ = 0;
    int goldToken_ = 0;
};

}  // namespace GameUI
