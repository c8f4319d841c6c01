// The autopilot's shopping: after each finish screen it spends its coins as a person would,
// on the cheapest item it can afford, through the handlers the store's buttons call.
#include "game/progression/GameManager.h"
#include "game/race/Autopilot.h"
#include "game/store/TLX_StoreManager.h"

int Autopilot::Shop() {
    using GameUI::TLX_StoreItemScript;
    using GameUI::TLX_StoreManager;
    TLX_StoreManager* store = TLX_StoreManager::Instance.get();
    GameManager* gm = GameManager::Instance.get();
    if (!store || !gm || !store->initialized()) return 0;
    TLX_StoreItemScript* cheapest = nullptr;
    for (TLX_StoreItemScript* item : store->AllItems())
        if (!TLX_StoreManager::IsItemPurchased(*item) && item->price <= gm->GoldCount() && (!cheapest || item->price < cheapest->price))
            cheapest = item;
    const int before = gm->GoldCount();
    if (cheapest) {
        for (std::size_t i = 0; i < store->typeDatas.size(); ++i)
            if (store->typeDatas[i].type == cheapest->itemType) store->SelectTab(static_cast<int>(i));
        store->OnItemClicked(*cheapest);
        store->OnBuyButton();
        // Bought: a tap on it again puts it in use, as in the store.
        if (TLX_StoreManager::IsItemPurchased(*cheapest)) store->OnItemClicked(*cheapest);
    }
    return before - gm->GoldCount();
}

int Autopilot::ItemsOwned() {
    const GameUI::TLX_StoreManager* store = GameUI::TLX_StoreManager::Instance.get();
    int owned = 0;
    if (store)
        for (const GameUI::TLX_StoreItemScript* item : store->AllItems()) owned += GameUI::TLX_StoreManager::IsItemPurchased(*item) ? 1 : 0;
    return owned;
}
