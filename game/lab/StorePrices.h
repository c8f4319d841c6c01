#pragma once
// What the store's items cost, for the economy report: the store's own catalogue.
#include <vector>

#include "game/scene/MainScene.h"
#include "game/store/StoreCatalogue.h"

namespace GameLab {

struct StorePrice {
    const char* type;  // "Shirt", "Animation" or "Character", as the store's item types
    int itemId;
    int price;  // coins; 0 = free or owned from the start
};

inline std::vector<StorePrice> StorePrices() {
    GameScene::UseDefaultAssetRoot();
    std::vector<StorePrice> prices;
    for (const GameUI::StoreCatalogueEntry& e : GameUI::LoadStoreCatalogue())
        prices.push_back({GameUI::ToString(e.type), e.id, e.defaultItem ? 0 : e.price});
    return prices;
}

}  // namespace GameLab
