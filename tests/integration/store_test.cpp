// The store end to end: opening it from the menu, the tabs and their order, owning, buying,
// wearing, the saved lists (and bad ones), the catalogue's bad entries, and the spinner.
#include <gtest/gtest.h>

#include <string>
#include <algorithm>
#include <vector>

#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Ui.h"
#include "engine/render/Material.h"
#include "game/race/TLX_BonusLevelCharactersController.h"
#include "game/services/AdManager.h"
#include "game/progression/GameManager.h"
#include "game/race/PlayerController.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/store/RandomClickScript.h"
#include "game/store/StoreCatalogue.h"
#include "game/store/TLX_StoreManager.h"
#include "game/ui/TLX_LevelCompletedUi.h"
#include "game/ui/TLX_MainMenuUi.h"
#include "game/ui/TLX_UiManager.h"
#include "integration/GameHarness.h"

using engine::PlayerPrefs;
using GameUI::RandomClickScript;
using GameUI::TLX_StoreItemScript;
using GameUI::TLX_StoreItemType;
using GameUI::TLX_StoreManager;
using testing_support::GameHarness;

namespace {

// Level and text must match on the same line, so the right words logged at another level do not
// count.
bool LoggedContaining(const GameHarness& g, engine::LogLevel level, const std::string& part) {
    for (const auto& line : g.logLines())
        if (line.level == level && line.text.find(part) != std::string::npos) return true;
    return false;
}
// Counts lines of every level, and a line counts once however often it holds the text. Tests use
// it to prove that a problem is reported exactly once.
int CountContaining(const GameHarness& g, const std::string& part) {
    int n = 0;
    for (const auto& line : g.logLines()) n += line.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

// Each test gets a new fixture and so a new game, which is not booted until Start is called. The
// static helpers go through the singletons and so also serve tests that run a harness of their
// own; TapNamed works on the fixture's game only.
struct Store : ::testing::Test {
    void Start(const std::function<void()>& before = {}) { Ready(game, before); }
    // The callback runs during boot, so preferences written in it are already in place when the
    // store reads its saved lists.
    static void Ready(GameHarness& g, const std::function<void()>& before = {}) {
        g.BootToInitialized(before);
        g.Seconds(0.5f);
        engine::Input::SimulatePointerMove(1, 1);
        g.Frames(1);
    }
    static TLX_StoreManager& store() { return *TLX_StoreManager::Instance; }
    // Throws on an unknown item, so the test fails with the id in the message instead of following
    // a null pointer. GoogleTest's ASSERT macros can't be used here, since they need a function
    // that returns void.
    static TLX_StoreItemScript& Item(TLX_StoreItemType type, int id) {
        TLX_StoreItemScript* item = store().GetItemWithData(type, id);
        if (!item) throw std::runtime_error("no store item " + std::to_string(id));
        return *item;
    }
    // A failed ASSERT leaves only this function; the calling test goes on.
    void TapNamed(const std::string& name) {
        engine::GameObject* go = game.scene().Find(name);
        ASSERT_NE(go, nullptr) << name;
        // Brings the button's rectangle up to date first, since the tap is aimed by it.
        engine::Canvas::LayoutNow(*go->GetComponent<engine::RectTransform>());
        game.Tap(*go->GetComponent<engine::RectTransform>());
    }
    static int Coins() { return GameManager::Instance->GoldCount(); }
    GameHarness game;
};

TEST_F(Store, OpensFromTheMenuWithItsTabsInOrderAndAFreshInstallOwnsOnlyTheDefaults) {
    Start();
    TLX_MainMenuUi& menu = *TLX_MainMenuUi::Instance;
    ASSERT_TRUE(store().initialized());
    EXPECT_FALSE(store().IsShown());
    TapNamed("OpenStoreButton");
    EXPECT_TRUE(store().IsShown());
    // The menu panel is hidden through its alpha, while the paths object is switched off; closing
    // the store must undo both.
    EXPECT_EQ(menu.mainPanel->alpha, 0.0f);
    EXPECT_FALSE(menu.paths->activeSelf());
    // The tap area is gone with the menu: a press on the store starts no race.
    EXPECT_EQ(TLX_UiManager::Instance->_currentPanelType, UiPanelType::MainPanel);

    // Fatal, because the loops and checks below index the three tabs directly.
    ASSERT_EQ(store().typeDatas.size(), 3u);
    const TLX_StoreItemType order[] = {TLX_StoreItemType::Shirt, TLX_StoreItemType::Animation, TLX_StoreItemType::Character};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store().typeDatas[static_cast<std::size_t>(i)].type, order[i]);
        EXPECT_FALSE(store().typeDatas[static_cast<std::size_t>(i)].Items.empty());
    }
    // The first tab is open without any tap. Selecting another shows its container and hides the
    // previous one.
    EXPECT_EQ(store().selectedTab(), 0);
    EXPECT_TRUE(store().typeDatas[0].itemContainer->activeSelf());
    EXPECT_FALSE(store().typeDatas[2].itemContainer->activeSelf());
    TapNamed("CharactersTab");
    EXPECT_EQ(store().selectedTab(), 2);
    EXPECT_TRUE(store().typeDatas[2].itemContainer->activeSelf());
    EXPECT_FALSE(store().typeDatas[0].itemContainer->activeSelf());

    for (TLX_StoreItemScript* item : store().AllItems()) {
        SCOPED_TRACE(std::string(GameUI::ToString(item->itemType)) + " " + std::to_string(item->itemId));
        // With nothing bought, the owned items are the defaults and those priced 0. The locked
        // panel must show the exact opposite for every item.
        EXPECT_EQ(TLX_StoreManager::IsItemPurchased(*item), item->defaultItem || item->price == 0);
        EXPECT_EQ(item->lockedPanel->activeSelf(), !TLX_StoreManager::IsItemPurchased(*item));
    }
    for (const auto& data : store().typeDatas) {
        // With no saved choice, the item in use in each tab is that tab's default id.
        EXPECT_EQ(TLX_StoreManager::ItemIdInUse(data.type), data.DefaultItemId);
        EXPECT_TRUE(data.Items.front()->defaultItem);  // the default leads its tab
    }
    TapNamed("CloseStoreButton");
    EXPECT_FALSE(store().IsShown());
    EXPECT_EQ(menu.mainPanel->alpha, 1.0f);
    EXPECT_TRUE(menu.paths->activeSelf());
    game.Seconds(1.2f);  // closing asks for an interstitial: its "ad coming" overlay passes

    // The theme picker opens and closes the same way.
    TapNamed("OpenThemesButton");
    EXPECT_TRUE(menu.ThemePanel->activeSelf());
    EXPECT_EQ(menu.mainPanel->alpha, 0.0f);
    TapNamed("ThemeCloseButton");
    EXPECT_FALSE(menu.ThemePanel->activeSelf());
    EXPECT_EQ(menu.mainPanel->alpha, 1.0f);
}

TEST_F(Store, AShirtPutInUseDressesTheRunnerAndTheBonusCrowd) {
    Start();
    TLX_StoreItemScript& shirt = Item(TLX_StoreItemType::Shirt, 6);
    // Goes straight to UseItem, past the click and the purchase, so only the dressing is tested.
    store().UseItem(shirt);
    TLX_BonusLevelCharactersController* crowd = TLX_BonusLevelCharactersController::Instance.get();
    ASSERT_NE(crowd, nullptr);
    ASSERT_NE(crowd->bonusActorMaterial, nullptr);
    EXPECT_EQ(crowd->bonusActorMaterial->GetTexture("_MainTex"), shirt.shirtTexture);
    // The -1 fallback tells a key that was never written from a stored id.
    EXPECT_EQ(PlayerPrefs::GetInt("StoreItemInUse_Shirt", -1), 6);
}

TEST_F(Store, BuyingTakesExactlyThePriceOrNothingAndARestartKeepsTheItemOwnedAndWorn) {
    // Both runs below share this directory, which must outlive them. The fixture's own game is not
    // booted in this test.
    testing_support::TempDir dir;
    {
        GameHarness first(GameHarness::Options{1, dir.path()});
        // 299 is too little for the shirt's 350, which leads to the refusal checked first.
        Ready(first, [] { PlayerPrefs::SetInt("GoldCount", 299); });
        TLX_StoreItemScript& shirt = Item(TLX_StoreItemType::Shirt, 6);
        ASSERT_EQ(shirt.price, 350);
        store().OnItemClicked(shirt);
        EXPECT_TRUE(store().buyButton->gameObject()->activeSelf());
        EXPECT_FALSE(store().buyButton->interactable);  // 299 < 350
        // Called directly, this gets past the disabled button, so the handler itself has to
        // refuse. Coins and saved list both stay as they were.
        store().OnBuyButton();
        EXPECT_EQ(Coins(), 299);
        EXPECT_EQ(PlayerPrefs::GetString("PurchasedStoreItems_Shirt", ""), "");
        EXPECT_FALSE(TLX_StoreManager::IsItemPurchased(shirt));
        // Spending through the store never goes below zero, whoever asks.
        EXPECT_FALSE(TLX_StoreManager::SpendCoins(300));
        // A negative amount is refused as well; subtracting it would add coins.
        EXPECT_FALSE(TLX_StoreManager::SpendCoins(-5));
        EXPECT_EQ(Coins(), 299);

        // Exactly the price is enough: 350 - 350 leaves 0.
        GameManager::Instance->SetGoldCount(350);
        EXPECT_TRUE(store().buyButton->interactable);  // the coin change refreshed it
        store().OnBuyButton();
        EXPECT_EQ(Coins(), 0);
        // Each owned id is stored between its own pair of underscores, so a search for "_1_" does
        // not hit "_11_".
        EXPECT_EQ(PlayerPrefs::GetString("PurchasedStoreItems_Shirt", ""), "_6_");
        // A purchase also writes a key for this one shirt, with the id as its value.
        EXPECT_EQ(PlayerPrefs::GetInt("PurchaseSkin6", -1), 6);
        // Buying puts the item in use at once; no separate UseItem call is needed.
        EXPECT_EQ(TLX_StoreManager::ItemIdInUse(TLX_StoreItemType::Shirt), 6);
        EXPECT_FALSE(store().buyButton->gameObject()->activeSelf());
        EXPECT_EQ(PlayerController::Instance->playerData.skinTexture, shirt.shirtTexture);
        EXPECT_TRUE(shirt.inUseMark->activeSelf());
        // Bought twice is still bought once.
        store().OnBuyButton();
        EXPECT_EQ(PlayerPrefs::GetString("PurchasedStoreItems_Shirt", ""), "_6_");

        // A character bought with exactly its price switches the player's model.
        GameManager::Instance->SetGoldCount(500);
        TLX_StoreItemScript& dash = Item(TLX_StoreItemType::Character, 1);
        // Tab numbers follow the order Shirt, Animation, Character: 2 is the characters and 1,
        // further down, the dances.
        store().SelectTab(2);
        store().OnItemClicked(dash);
        store().OnBuyButton();
        EXPECT_EQ(Coins(), 0);
        EXPECT_EQ(PlayerController::Instance->SelectedCharacter->characterId, 1);
        // A dance put in use is the one the runner's next finish dances.
        GameManager::Instance->SetGoldCount(150);
        store().SelectTab(1);
        store().OnItemClicked(Item(TLX_StoreItemType::Animation, 1));
        store().OnBuyButton();
        EXPECT_EQ(Coins(), 0);
        EXPECT_EQ(PlayerController::Instance->playerData.finishAnimationId, Item(TLX_StoreItemType::Animation, 1).animationClipId);
        // The first game is shut down before the second one opens the same directory.
        first.Shutdown();
    }
    // Runs with another seed, so what matches the first run comes from the saved files and not
    // from the same random draws.
    GameHarness second(GameHarness::Options{2, dir.path()});
    Ready(second);
    TLX_StoreItemScript& shirt = Item(TLX_StoreItemType::Shirt, 6);
    EXPECT_EQ(shirt.price, 350);  // the price is back; the saved list makes it owned
    EXPECT_TRUE(TLX_StoreManager::IsItemPurchased(shirt));
    EXPECT_EQ(store().ShirtInUse(), shirt.shirtTexture);
    EXPECT_EQ(PlayerController::Instance->playerData.skinTexture, shirt.shirtTexture);
    EXPECT_EQ(PlayerController::Instance->SelectedCharacter->characterId, 1);
    EXPECT_EQ(PlayerController::Instance->playerData.finishAnimationId, 1);
    // Owned items lead their tab, cheapest first, after the default.
    const auto& shirts = store().typeDatas[0].Items;
    EXPECT_EQ(shirts[0]->itemId, 0);
    // Shirt 6 is the only one bought, so it comes right after the default, and the shirt at index
    // 2 must be the first one not owned.
    EXPECT_EQ(shirts[1]->itemId, 6);
    EXPECT_FALSE(TLX_StoreManager::IsItemPurchased(*shirts[2]));
}

TEST_F(Store, SavedListsThatAreGarbledRepeatedOrNameUnknownItemsAreReportedOnceAndSkipped) {
    Start([] {
        // Split at the underscores, this gives 1, x7, 11, abc, 11 and 999: two pieces that are no
        // ids, one repeat, and one id the store does not sell.
        PlayerPrefs::SetString("PurchasedStoreItems_Shirt", "_1_x7__11_abc_11__999_");
        PlayerPrefs::SetInt("StoreItemInUse_Shirt", 999);
        PlayerPrefs::SetInt("StoreItemInUse_Character", 3);  // exists, not owned
    });
    // Item 1 is owned by its own token, not by being part of "11".
    EXPECT_TRUE(TLX_StoreManager::IsItemPurchased(Item(TLX_StoreItemType::Shirt, 1)));
    EXPECT_TRUE(TLX_StoreManager::IsItemPurchased(Item(TLX_StoreItemType::Shirt, 11)));
    // x7 is dropped whole; its digit is not read as shirt 7.
    EXPECT_FALSE(TLX_StoreManager::IsItemPurchased(Item(TLX_StoreItemType::Shirt, 7)));
    // x7 and abc share a single line: the report is one per kind of problem, not one per piece.
    EXPECT_EQ(CountContaining(game, "PurchasedStoreItems_Shirt holds pieces that are no item ids"), 1);
    EXPECT_EQ(CountContaining(game, "PurchasedStoreItems_Shirt names an item more than once"), 1);
    EXPECT_EQ(CountContaining(game, "PurchasedStoreItems_Shirt names items the store does not sell (999)"), 1);
    // The repeat is gone but 999 stays: reading the list checks only its form, and whether the
    // store sells an id is checked elsewhere.
    EXPECT_EQ(GameUI::ReadOwnedIds(TLX_StoreItemType::Shirt), (std::vector<int>{1, 11, 999}));
    // The worn items fall back to the defaults.
    EXPECT_EQ(TLX_StoreManager::ItemIdInUse(TLX_StoreItemType::Shirt), 0);
    EXPECT_EQ(TLX_StoreManager::ItemIdInUse(TLX_StoreItemType::Character), 0);
    EXPECT_TRUE(LoggedContaining(game, engine::LogLevel::Warning, "StoreItemInUse_Character is 3, which is not owned"));
}

TEST(StoreCatalogue, BadEntriesAreSkippedWithALineAndTheRestKept) {
    std::vector<std::string> lines;
    // The sink writes to a local vector by reference, so it must be removed before that vector
    // goes out of scope.
    const int sink = engine::Log::AddSink([&](engine::LogLevel, const std::string& text) { lines.push_back(text); });
    // Of the nine entries two survive, the first shirt and the animation. The others each break
    // one rule: negative price, no price, repeated id, unknown type, shirt number out of range,
    // unknown character, and an entry that is no object.
    const auto entries = GameUI::ParseStoreCatalogue(R"({"items": [
        {"type": "Shirt", "id": 1, "price": 100},
        {"type": "Shirt", "id": 2, "price": -5},
        {"type": "Shirt", "id": 3},
        {"type": "Shirt", "id": 1, "price": 50},
        {"type": "Hat", "id": 4, "price": 10},
        {"type": "Shirt", "id": 500, "price": 10},
        {"type": "Character", "id": 9, "price": 10},
        {"type": "Animation", "id": 0, "price": 0, "default": true},
        "x"
    ]})", "test");
    engine::Log::RemoveSink(sink);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 1);
    // Of two entries with the same id the first wins, so the price is 100 and not 50.
    EXPECT_EQ(entries[0].price, 100);
    EXPECT_TRUE(entries[0].defaultItem);  // the shirt tab had none: its cheapest stands in
    EXPECT_EQ(entries[1].type, TLX_StoreItemType::Animation);
    auto has = [&](const std::string& part) {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("price -5 is out of 0..1000000; skipped"));
    EXPECT_TRUE(has("\"price\" is missing or not a whole number; skipped"));
    EXPECT_TRUE(has("the id is already taken in its tab; skipped"));
    EXPECT_TRUE(has("\"type\" is not Shirt, Animation or Character; skipped"));
    EXPECT_TRUE(has("no shirt has this number; skipped"));
    EXPECT_TRUE(has("no character model has this id; skipped"));
    // Text that is not valid JSON gives an empty list, and no exception reaches the caller.
    EXPECT_TRUE(GameUI::ParseStoreCatalogue("[1,2", "broken").empty());
}

TEST_F(Store, TheSpinnerPaysTheShirtsPriceStrictlyBelowTheCoinsAndNeverHandsOutAnOwnedShirt) {
    Start();
    RandomClickScript* spinner = nullptr;
    for (auto* s : game.scene().FindObjectsOfType<RandomClickScript>(true)) spinner = s;
    ASSERT_NE(spinner, nullptr);
    spinner->gameObject()->SetActive(true);
    game.Frames(1);
    // Every drawable shirt but 9 owned, all priced 1000: the spin can only land on 9.
    std::string owned;
    for (int n = RandomClickScript::kFirstSkin; n < RandomClickScript::kSkinCount; ++n) {
        // Changes the price on the live item only, so that every possible result costs the same
        // and the coin checks don't depend on the draw.
        Item(TLX_StoreItemType::Shirt, n).price = 1000;
        if (n != 9) owned += "_" + std::to_string(n) + "_";
    }
    // Written after start-up, yet the next spin takes it into account: ownership is read when it
    // is needed.
    PlayerPrefs::SetString("PurchasedStoreItems_Shirt", owned);
    GameManager::Instance->SetGoldCount(1000);
    spinner->RandomClickUnlock();
    EXPECT_EQ(spinner->RandomSkin, 9);
    EXPECT_FALSE(spinner->setbool);  // 1000 is not below 1000
    EXPECT_TRUE(spinner->InsufiicentBalance->activeSelf());
    EXPECT_EQ(Coins(), 1000);
    // Closes the message before the next try.
    spinner->closeBTnClick();

    // One coin above the price is the smallest balance that can spin, and it leaves 1001 - 1000 =
    // 1.
    GameManager::Instance->SetGoldCount(1001);
    spinner->RandomClickUnlock();
    EXPECT_TRUE(spinner->setbool);
    // The button is off while the spin runs, so a second spin can't start before the first is
    // paid.
    EXPECT_FALSE(spinner->rand->interactable);
    // 1.9 s and then 0.2 s bracket the end of the spin, which falls between 1.9 and 2.1 s.
    game.Seconds(1.9f);
    EXPECT_EQ(Coins(), 1001);  // paid when the spin ends
    game.Seconds(0.2f);
    EXPECT_EQ(Coins(), 1);
    EXPECT_TRUE(spinner->RandomSkinPanel->activeSelf());
    // The win is recorded in several places that must agree: the owned shirts, the shirt in use, a
    // key for this shirt, and the finish screen's list of taken skins.
    EXPECT_TRUE(TLX_StoreManager::IsItemPurchased(Item(TLX_StoreItemType::Shirt, 9)));
    EXPECT_EQ(TLX_StoreManager::ItemIdInUse(TLX_StoreItemType::Shirt), 9);
    EXPECT_EQ(PlayerPrefs::GetInt("RandomSkin9", -1), 9);
    const auto& taken = TLX_LevelCompletedUi::Instance->TakeListArray;
    EXPECT_NE(std::find(taken.begin(), taken.end(), 9), taken.end());

    // All owned: the spin stops and the button goes off.
    spinner->ClosePanel();
    // 5000 coins would pay for any of these shirts, so only the lack of an unowned one can stop
    // this spin.
    GameManager::Instance->SetGoldCount(5000);
    spinner->RandomClickUnlock();
    EXPECT_FALSE(spinner->setbool);
    EXPECT_FALSE(spinner->rand->interactable);
    EXPECT_EQ(Coins(), 5000);
    EXPECT_TRUE(game.Logged(engine::LogLevel::Warning, "RandomClickScript: every shirt is owned; nothing to spin for"));
}

TEST_F(Store, TheSpinnersCoinsComeOnlyWithTheAdvertisementsReward) {
    Start();
    RandomClickScript* spinner = nullptr;
    for (auto* s : game.scene().FindObjectsOfType<RandomClickScript>(true)) spinner = s;
    ASSERT_NE(spinner, nullptr);
    spinner->gameObject()->SetActive(true);
    game.Frames(1);
    const int before = Coins();
    // The video is asked for; no network fills it here, so nothing is paid.
    spinner->ClickOnVideoCoin();
    game.Seconds(1.2f);
    // The reward type is set when the video is asked for and stays set although none was shown.
    // The result handled below depends on it to know whom to pay.
    EXPECT_EQ(AdManager::instance->RewardType, "SpinnerCoins");
    EXPECT_EQ(Coins(), before);
    // The network reports the video watched to its end: the facade pays through the spinner.
    AdManager::instance->HandleShowResult();
    EXPECT_EQ(Coins(), before + 500);  // at once, before the wait ends
    // The button stays off after the payment and is back on within 2.1 s.
    EXPECT_FALSE(spinner->GetCoin->interactable);
    game.Seconds(2.1f);
    EXPECT_TRUE(spinner->GetCoin->interactable);
}

TEST_F(Store, TheFinishScreensFreeSkinJoinsTheOwnedShirtsWornOrNot) {
    struct Case {
        bool useNow;
    };
    // Each way off the screen gets its own game, so the skin gained in the first round is not
    // already owned in the second.
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.useNow);
        GameHarness g;
        Ready(g);
        TLX_LevelCompletedUi& finish = *TLX_LevelCompletedUi::Instance;
        finish.n = 13;
        // Both buttons add the shirt to the owned ones, but only the first puts it on; the other
        // leaves the default, 0, in use.
        if (c.useNow) finish.UseNowBtn();
        else finish.Shop_ContinueBtnClick();
        EXPECT_TRUE(TLX_StoreManager::IsItemPurchased(Item(TLX_StoreItemType::Shirt, 13)));
        EXPECT_EQ(PlayerPrefs::GetString("PurchasedStoreItems_Shirt", ""), "_13_");
        EXPECT_EQ(TLX_StoreManager::ItemIdInUse(TLX_StoreItemType::Shirt), c.useNow ? 13 : 0);
        // Whichever button is used, the season counts as completed and the main panel comes back.
        EXPECT_EQ(GameManager::Instance->UserActionOnFinish, qo_U_Action::CompleteSeason);
        EXPECT_EQ(TLX_UiManager::Instance->_currentPanelType, UiPanelType::MainPanel);
        EXPECT_NE(finish.n, 13);  // a new skin went on offer
    }
}

}  // namespace

// The grid places cells by their order only when the order changes; a cell moved in the order
// takes its new slot at the next frame, and the slots stay where they were.
TEST_F(Store, TheGridPlacesCellsByTheirOrderAfterAReorder) {
    Start();
    TapNamed("OpenStoreButton");
    game.Frames(2);
    engine::Transform& grid = store().typeDatas[0].itemContainer->transform();
    // The moves below need at least four cells to give an order that differs clearly from the
    // first.
    ASSERT_GE(grid.childCount(), 4);
    const auto slots = [&] {
        std::vector<engine::Vector2> out;
        // Collects positions in child order, whichever cell stands there, so the result describes
        // the slots and not the cells.
        for (engine::Transform* cell : grid.children())
            out.push_back(cell->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition);
        return out;
    };
    const std::vector<engine::Vector2> before = slots();
    // The first two slots must differ, or a grid that had never placed its cells would pass the
    // final comparison.
    EXPECT_NE(before[0].x, before[1].x);
    // With cells A B C D, the first move gives D A B C and the second, which takes the cell at
    // index 2 to the front, gives B D A C.
    grid.GetChild(grid.childCount() - 1)->SetAsFirstSibling();
    grid.GetChild(2)->SetSiblingIndex(0);
    game.Frames(1);
    // Had the cells kept their old positions, this list would come out shuffled. It matches only
    // when each cell has moved to the slot of its new index.
    EXPECT_EQ(slots(), before);
}
