/*
 * Runs the store: saved strings and ints say what is owned and worn, and the tabs, buttons and
 * preview are redrawn from them. Awake must set the shared instance before InitializeStore, which
 * checks the saved data, fills each tab's item list and hooks up the events. After that, a click
 * on an item goes through OnItemClicked to SelectItem, and also to UseItem when the item is owned.
 * The buy button goes through OnBuyButton to PurchaseItem, which charges, records ownership, then
 * wears the item. Lookups of the worn item fall back to the tab's default id.
 */
#include "game/store/TLX_StoreManager.h"

#include <algorithm>
#include <set>

#include "engine/anim/Animator.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/ui/Ui.h"
#include "game/race/TLX_BonusLevelCharactersController.h"
#include "game/progression/GameManager.h"
#include "game/progression/PrefKeys.h"
#include "game/race/PlayerController.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/ui/TLX_LevelCompletedUi.h"

namespace GameUI {
namespace {

namespace Keys = DataScripts::PrefKeys;
using engine::PlayerPrefs;

// Drops the shared instance whenever the engine resets its statics, so a later store isn't taken
// for a duplicate in Awake.
const bool kReset = engine::StaticResets::Register([] { TLX_StoreManager::Instance.reset(); });

// Replaces only the first "{0}"; the 3 is the length of that placeholder. A format without one
// comes back unchanged.
std::string Format(const char* format, const std::string& value) {
    std::string out(format);
    const auto at = out.find("{0}");
    if (at != std::string::npos) out.replace(at, 3, value);
    return out;
}

// The limit of nine digits keeps std::stoi in range: 999999999 still fits a 32-bit int, while ten
// digits might throw. Signs and spaces are refused too.
bool IsDigits(const std::string& s) {
    return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// These words go into the preference keys below, so changing one would cut players off from what
// they have already saved under it.
const char* ToString(TLX_StoreItemType type) {
    switch (type) {
        case TLX_StoreItemType::Shirt: return "Shirt";
        case TLX_StoreItemType::Animation: return "Animation";
        case TLX_StoreItemType::Character: return "Character";
    }
    return "Unknown";
}

std::string PurchasedItemsKey(TLX_StoreItemType type) { return Format(Keys::PurchasedStoreItemsFormat, ToString(type)); }
std::string ItemInUseKey(TLX_StoreItemType type) { return Format(Keys::StoreItemInUseFormat, ToString(type)); }
// The underscores on both sides make a plain text search exact: "_1_" is not found inside "_11_",
// whereas a bare "1" would be.
std::string OwnedToken(int id) { return "_" + std::to_string(id) + "_"; }

// Gives the distinct ids in saved order and only reads: bad or repeated pieces are logged, but the
// stored text stays as it is. For "_3__7_", the first token closes at index 2, reading resumes at
// 3, and the result is 3 and 7.
std::vector<int> ReadOwnedIds(TLX_StoreItemType type) {
    const std::string key = PurchasedItemsKey(type);
    const std::string text = PlayerPrefs::GetString(key, "");
    std::vector<int> ids;
    std::vector<std::string> bad;
    bool repeated = false;
    // Tokens are "_id_" back to back: split at the underscores and read the pieces between.
    std::size_t i = 0;
    while (i < text.size()) {
        // Text outside any token is taken up to the next underscore, so one stray piece doesn't
        // hide the tokens after it.
        if (text[i] != '_') {
            const std::size_t next = text.find('_', i);
            bad.push_back(text.substr(i, next == std::string::npos ? std::string::npos : next - i));
            i = next == std::string::npos ? text.size() : next;
            continue;
        }
        const std::size_t close = text.find('_', i + 1);
        // An opening underscore with no partner can't hold a complete id, and nothing can follow
        // it, so the scan ends here.
        if (close == std::string::npos) {
            bad.push_back(text.substr(i));
            break;
        }
        const std::string piece = text.substr(i + 1, close - i - 1);
        // Arises after a bad piece: in "_x__5_" the scan resumes at the underscore closing "x",
        // finds nothing before the next one, and moves on to read 5.
        if (piece.empty()) {  // "__": the next token starts at the second underscore
            i = close;
            continue;
        }
        if (!IsDigits(piece)) {
            bad.push_back(piece);
            i = close;  // the closing underscore may open the next token
            continue;
        }
        const int id = std::stoi(piece);
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) repeated = true;
        else ids.push_back(id);
        // A good token uses up both of its underscores, so the scan steps past the closing one
        // instead of reusing it.
        i = close + 1;
    }
    if (!bad.empty()) {
        std::string list;
        for (const auto& b : bad) list += (list.empty() ? "\"" : ", \"") + b + "\"";
        engine::Log::Warning("Store: the saved " + key + " holds pieces that are no item ids (" + list + "); they are skipped");
    }
    if (repeated) engine::Log::Warning("Store: the saved " + key + " names an item more than once; it counts once");
    return ids;
}

// ---- an item button -----------------------------------------------------------------------

void TLX_StoreItemScript::UpdateUi() {
    // Ownership is looked up afresh on each call, so this has to run again after a purchase or a
    // change of the worn item for the button to be right.
    const bool owned = TLX_StoreManager::IsItemPurchased(*this);
    if (auto* text = priceText.get()) text->text = std::to_string(price);
    if (auto* go = lockedPanel.get()) go->SetActive(!owned);
    if (auto* go = lockIcon.get()) go->SetActive(!owned);
    if (auto* go = ownedOnly.get()) go->SetActive(owned);
    // Only ever raised here: an item that isn't owned leaves the flag as it was.
    if (owned && !btn.empty()) IsUnlock = true;
    if (auto* mark = inUseMark.get()) mark->SetActive(owned && TLX_StoreManager::ItemIdInUse(itemType) == itemId);
}

void TLX_StoreItemScript::ItemSelected(bool selected) {
    if (auto* image = background.get()) image->color = selected ? selectedItemColor : unselectedItemColor;
}

// ---- a tab -----------------------------------------------------------------------------------

void TLX_ItemTypeData::Initialize(int tabIndex, TLX_StoreManager& store) {
    engine::Ref<TLX_StoreManager> self(&store);
    if (auto* header = tab.get()) {
        header->pointerDown -= tabToken;
        tabToken = header->pointerDown.Add([self, tabIndex] {
            if (auto* s = self.get()) s->SelectTab(tabIndex);
        });
    }
    Items.clear();
    engine::GameObject* container = itemContainer.get();
    if (!container) return;
    // Items are gathered before any are moved, because SetSiblingIndex below changes the order of
    // the very children being walked.
    std::vector<TLX_StoreItemScript*> found;
    for (engine::Transform* child : container->transform().children())
        if (auto* item = child->gameObject()->GetComponent<TLX_StoreItemScript>()) found.push_back(item);
    // Two stable sorts, the less important first: the second puts owned items ahead and keeps the
    // price order within each group. Take D at 10 and A at 50, both locked, B at 100 owned, and C
    // at 200 as the default. By price they stand D, A, B, C; with owned first B, C, D, A; and with
    // the default moved to the front C, B, D, A.
    std::stable_sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->price < b->price; });
    std::stable_sort(found.begin(), found.end(), [](auto* a, auto* b) {
        return TLX_StoreManager::IsItemPurchased(*a) && !TLX_StoreManager::IsItemPurchased(*b);
    });
    auto def = std::find_if(found.begin(), found.end(), [](auto* i) { return i->defaultItem; });
    // With no default item the first one stands in, which makes the rotation do nothing. An empty
    // tab skips it, since def + 1 would then pass the end.
    if (def == found.end()) def = found.begin();
    if (def != found.end()) std::rotate(found.begin(), def, def + 1);
    // Stays 0 when no item is marked as default; if several are, the last in display order gives
    // the id.
    DefaultItemId = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
        found[i]->transform().SetSiblingIndex(static_cast<int>(i));
        if (found[i]->defaultItem) DefaultItemId = found[i]->itemId;
        Items.emplace_back(found[i]);
    }
}

// ---- the preview -----------------------------------------------------------------------------

void TLX_StoreModelScript::SetActiveCharacter(int id) {
    if (TLX_ActorControllerBase* c = character.get()) {
        c->SetCharacterType(id);
        c->SetVisible(true);
    }
}

void TLX_StoreModelScript::SetCharacterTexture(std::shared_ptr<engine::Texture> texture) {
    if (material) material->SetMainTexture(std::move(texture));
}

namespace {
// Follows the links from the preview's character to its animator on every call, since the selected
// model can change between calls. A gap anywhere in the chain gives null, and the callers then do
// nothing.
engine::Animator* PreviewAnimator(TLX_ActorControllerBase* c) {
    TLX_CharacterBase* model = c ? c->SelectedCharacter.get() : nullptr;
    qo_Anim_Manager* manager = model ? model->animController.get() : nullptr;
    return manager ? manager->anim.get() : nullptr;
}
}  // namespace

void TLX_StoreModelScript::PlayAnimation(int id) {
    engine::Animator* anim = PreviewAnimator(character.get());
    if (!anim) return;
    // The weights are cleared before layer 4 is raised; the other way round, the loop could wipe
    // out the weight just set.
    for (int layer = 0; layer < Layer; ++layer) anim->SetLayerWeight(layer, 0);
    anim->SetLayerWeight(4, 1);
    anim->SetFloat("DanceId", static_cast<float>(id));
}

void TLX_StoreModelScript::StopAnimation() {
    engine::Animator* anim = PreviewAnimator(character.get());
    if (!anim) return;
    anim->SetTrigger("Finish");
    anim->SetFloat("DanceId", -1);
}

// The camera is switched along with the model, so a closed store doesn't go on rendering its
// preview stage.
void TLX_StoreModelScript::SetShown(bool shown) {
    if (auto* go = turntable.get()) go->SetActive(shown);
    if (auto* cam = previewCamera.get()) cam->SetEnabled(shown);
}

// The angle comes from the total time rather than from adding a step per frame, so the speed
// doesn't depend on the frame rate. At 30 degrees per second, 4 seconds give 120 degrees.
void TLX_StoreModelScript::Update() {
    // Real time: the store is open between races, whatever the game clock does.
    if (auto* go = turntable.get())
        go->transform().SetLocalRotation(engine::Quaternion::Euler(0, engine::Time::unscaledTime() * degreesPerSecond, 0));
}

// ---- the store -------------------------------------------------------------------------------

void TLX_StoreManager::Awake() {
    // The first store wins. A later one destroys its whole game object and returns before it
    // touches the shared instance.
    if (Instance && Instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    Instance = engine::Ref<TLX_StoreManager>(this);
    _canvasGroup = gameObject()->GetComponent<engine::CanvasGroup>();
}

void TLX_StoreManager::OnDestroy() {
    // The gold event belongs to GameManager and can outlive this store, so the handler has to be
    // taken off here.
    GameManager::GoldCountChanged -= goldToken_;
    for (auto& data : typeDatas)
        if (auto* header = data.tab.get()) header->pointerDown -= data.tabToken;
    // A duplicate being destroyed must not clear the instance that belongs to the surviving store.
    if (Instance.get() == this) Instance.reset();
}

// Needs Awake to have run, because the static lookups used here reach the tabs through Instance.
// The order matters: fill the lists, repair the saved choices, then draw.
void TLX_StoreManager::InitializeStore() {
    // Saved lists are checked once: a bad piece is reported and then simply never matches.
    for (int t = 0; t < kStoreItemTypeCount; ++t) {
        const auto type = static_cast<TLX_StoreItemType>(t);
        std::vector<int> unknown;
        for (int id : ReadOwnedIds(type)) {
            bool exists = false;
            // The container's children are searched directly because the tabs' Items lists are
            // only filled by Initialize, further down.
            for (auto& data : typeDatas)
                if (data.type == type)
                    if (auto* container = data.itemContainer.get())
                        for (engine::Transform* child : container->transform().children())
                            if (auto* item = child->gameObject()->GetComponent<TLX_StoreItemScript>())
                                exists = exists || item->itemId == id;
            if (!exists) unknown.push_back(id);
        }
        if (!unknown.empty()) {
            std::string list;
            for (int id : unknown) list += (list.empty() ? "" : ", ") + std::to_string(id);
            engine::Log::Warning("Store: the saved " + PurchasedItemsKey(type) + " names items the store does not sell (" + list +
                                 "); they are ignored");
        }
    }
    // Has to come before the repairs below: both GetItemWithData and DefaultItemId depend on what
    // Initialize fills in.
    for (std::size_t i = 0; i < typeDatas.size(); ++i) typeDatas[i].Initialize(static_cast<int>(i), *this);
    // An item in use that no longer exists falls back to the type's default.
    for (auto& data : typeDatas) {
        const int inUse = ItemIdInUse(data.type);
        // HasKey separates a stale choice from no choice at all. A player who has never chosen
        // simply gets the default, with no warning and nothing written.
        if (PlayerPrefs::HasKey(ItemInUseKey(data.type)) && !GetItemWithData(data.type, inUse)) {
            engine::Log::Warning("Store: the saved " + ItemInUseKey(data.type) + " is " + std::to_string(inUse) +
                                 ", which the store does not sell; the default item is worn");
            PlayerPrefs::SetInt(ItemInUseKey(data.type), data.DefaultItemId);
        } else if (TLX_StoreItemScript* item = GetItemWithData(data.type, inUse); item && !IsItemPurchased(*item)) {
            engine::Log::Warning("Store: the saved " + ItemInUseKey(data.type) + " is " + std::to_string(inUse) +
                                 ", which is not owned; the default item is worn");
            PlayerPrefs::SetInt(ItemInUseKey(data.type), data.DefaultItemId);
        }
    }
    // Drawn only after the repairs, so that the in-use ticks show the corrected choices.
    for (TLX_StoreItemScript* item : AllItems()) item->UpdateUi();
    if (!typeDatas.empty()) SelectTab(0);
    engine::Ref<TLX_StoreManager> self(this);
    if (auto* buy = buyButton.get()) {
        // Clearing first keeps a single purchase handler on the button even if the store is
        // initialized again; the gold handler below is replaced for the same reason.
        buy->onClick.Clear();
        buy->onClick += [self] {
            if (auto* s = self.get()) s->OnBuyButton();
        };
    }
    GameManager::GoldCountChanged -= goldToken_;
    goldToken_ = GameManager::GoldCountChanged.Add([self](int) {
        if (auto* s = self.get()) s->UpdateUi();
    });
    initialized_ = true;
}

// Hides the panel through its canvas group instead of deactivating it. Alpha alone wouldn't do: a
// transparent panel that still blocked raycasts would swallow clicks meant for the menu behind it.
void TLX_StoreManager::Show(bool value) {
    shown_ = value;
    if (auto* group = _canvasGroup.get()) {
        group->alpha = value ? 1.0f : 0.0f;
        group->interactable = value;
        group->blocksRaycasts = value;
    }
    if (auto* model = storeModel.get()) model->SetShown(value);
    // Opening the store starts from what is worn, so a look tried on during the last visit but
    // never bought doesn't linger.
    if (value) ApplyInUseToPreview();
}

// Changes only the preview, neither the player nor the saved choice. StopAnimation comes last so
// that it looks up the animator after the character has been set.
void TLX_StoreManager::ApplyInUseToPreview() {
    TLX_StoreModelScript* model = storeModel.get();
    if (!model) return;
    model->SetActiveCharacter(ItemIdInUse(TLX_StoreItemType::Character));
    model->SetCharacterTexture(ShirtInUse());
    model->StopAnimation();
}

void TLX_StoreManager::SelectTab(int tabIndex) {
    if (tabIndex < 0 || tabIndex >= static_cast<int>(typeDatas.size())) {
        engine::Log::Warning("Store: there is no tab " + std::to_string(tabIndex));
        return;
    }
    selectedTab_ = tabIndex;
    // Clears whatever was tried on in the previous tab. It must precede the click on the worn item
    // below, or its StopAnimation would end the dance that click starts in the animation tab.
    ApplyInUseToPreview();
    for (std::size_t i = 0; i < typeDatas.size(); ++i) {
        const bool on = static_cast<int>(i) == tabIndex;
        TLX_ItemTypeData& data = typeDatas[i];
        if (auto* image = data.tabImage.get()) image->color = on ? selectedTabColor : unselectedTabColor;
        if (auto* rect = data.tabRect.get()) rect->sizeDelta = on ? selectedTabSize : unselectedTabSize;
        if (auto* container = data.itemContainer.get()) container->SetActive(on);
    }
    TLX_ItemTypeData& data = typeDatas[static_cast<std::size_t>(tabIndex)];
    if (auto* go = shirtsOnly.get()) go->SetActive(data.type == TLX_StoreItemType::Shirt);
    // The worn item is selected as if it had been clicked, which also updates the highlight, the
    // price, the name and the buy button.
    const int inUse = ItemIdInUse(data.type);
    for (const auto& ref : data.Items)
        if (TLX_StoreItemScript* item = ref.get(); item && item->itemId == inUse) OnItemClicked(*item);
    for (const auto& ref : data.Items)
        if (TLX_StoreItemScript* item = ref.get()) item->UpdateUi();
}

// An owned item is put on and saved at once. One that isn't owned is merely selected, and the buy
// button appears for it.
void TLX_StoreManager::OnItemClicked(TLX_StoreItemScript& item) {
    const bool owned = IsItemPurchased(item);
    if (owned) UseItem(item);
    if (auto* buy = buyButton.get()) buy->gameObject()->SetActive(!owned);
    SelectItem(item);
}

void TLX_StoreManager::SelectItem(TLX_StoreItemScript& item) {
    // Without a GameManager the player counts as having no coins, so only items priced at 0 leave
    // the buy button usable.
    const int coins = GameManager::Instance ? GameManager::Instance->GoldCount() : 0;
    if (TLX_StoreModelScript* model = storeModel.get()) {
        switch (item.itemType) {
            case TLX_StoreItemType::Character: model->SetActiveCharacter(item.characterPrefabId); break;
            case TLX_StoreItemType::Animation: model->PlayAnimation(item.animationClipId); break;
            case TLX_StoreItemType::Shirt:
                if (item.price < coins && IsItemPurchased(item)) model->SetCharacterTexture(item.shirtTexture);
                break;
            default:
                engine::Log::Error("Store: SelectItem: item type " + std::to_string(static_cast<int>(item.itemType)) + " is out of range");
                // Leaves before the highlight and the selection change, so an item of unknown type
                // can't become the one to buy.
                return;
        }
    }
    if (TLX_ItemTypeData* data = DataOf(item.itemType))
        for (const auto& ref : data->Items)
            if (TLX_StoreItemScript* other = ref.get()) other->ItemSelected(other->itemId == item.itemId);
    // OnBuyButton and UpdateUi both act on this item later, so it must match the price and name
    // shown below.
    _selectedStoreItem = engine::Ref<TLX_StoreItemScript>(&item);
    if (auto* text = buyButtonPriceText.get()) text->text = std::to_string(item.price);
    // Having exactly the price is enough: 200 coins enable a 200-coin item, 199 don't.
    if (auto* buy = buyButton.get()) buy->interactable = coins >= item.price;
    if (auto* name = selectedNameText.get()) name->text = item.displayName;
}

// Doesn't check ownership itself, so callers must: OnItemClicked tests it first, and PurchaseItem
// records it beforehand. The choice is saved even when there is no player to dress.
void TLX_StoreManager::UseItem(TLX_StoreItemScript& item) {
    PlayerController* player = PlayerController::Instance.get();
    switch (item.itemType) {
        case TLX_StoreItemType::Character:
            if (player) player->SetCharacterType(item.itemId);
            break;
        case TLX_StoreItemType::Shirt:
            if (player) player->SetCharacterTexture(item.shirtTexture);
            if (TLX_BonusLevelCharactersController* crowd = TLX_BonusLevelCharactersController::Instance.get())
                crowd->SetCharacterTexture(item.shirtTexture);
            break;
        case TLX_StoreItemType::Animation:
            // Nothing shows until the runner's next finish, which dances this.
            if (player) player->SetAnimation(item.animationClipId);
            break;
    }
    // Saved before the buttons are refreshed, because each one compares its own id with this
    // stored value to decide on its tick.
    PlayerPrefs::SetInt(ItemInUseKey(item.itemType), item.itemId);
    // The in-use ticks move with it.
    if (TLX_ItemTypeData* data = DataOf(item.itemType))
        for (const auto& ref : data->Items)
            if (TLX_StoreItemScript* other = ref.get()) other->UpdateUi();
}

// Either takes the full price or changes nothing and returns false. A negative price is refused
// because subtracting it would add coins: 100 minus -50 is 150.
bool TLX_StoreManager::SpendCoins(int price) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || price < 0) return false;
    const int coins = gm->GoldCount();
    if (coins < price) return false;
    gm->SetGoldCount(coins - price);
    return true;
}

// Adding an id twice has no effect. Otherwise its token goes on the end: "_3_" with 7 added
// becomes "_3__7_", the form ReadOwnedIds expects.
void TLX_StoreManager::AddOwned(TLX_StoreItemType type, int id) {
    const std::string key = PurchasedItemsKey(type);
    const std::string text = PlayerPrefs::GetString(key, "");
    if (text.find(OwnedToken(id)) != std::string::npos) return;
    PlayerPrefs::SetString(key, text + OwnedToken(id));
}

void TLX_StoreManager::PurchaseItem(TLX_StoreItemScript& item) {
    if (!SpendCoins(item.price)) {
        engine::Log::Warning("Store: " + std::string(ToString(item.itemType)) + " " + std::to_string(item.itemId) +
                             " costs more coins than the player has; not bought");
        return;
    }
    // Zeroed only after the charge, which needs the real price. From here IsItemPurchased accepts
    // the item at once, while the token saved below carries ownership into later sessions.
    item.price = 0;
    AddOwned(item.itemType, item.itemId);
    if (auto* buy = buyButton.get()) buy->gameObject()->SetActive(false);
    // Follows AddOwned so that the refresh inside it already sees the item as owned and can show
    // its tick.
    UseItem(item);
    UpdateUi();
    if (TLX_LevelCompletedUi* finish = TLX_LevelCompletedUi::Instance.get()) finish->TakeListArray.push_back(item.itemId);
    PlayerPrefs::SetInt(Keys::PurchaseSkinPrefix + std::to_string(item.itemId), item.itemId);
    // Selecting again updates the price and button for the new state. With 500 coins and a price
    // of 200, the player now has 300 and the price reads 0.
    SelectItem(item);
}

// Checks everything again instead of relying on how the button looks; the ownership test keeps a
// second press from buying the same item twice.
void TLX_StoreManager::OnBuyButton() {
    TLX_StoreItemScript* item = _selectedStoreItem.get();
    GameManager* gm = GameManager::Instance.get();
    if (!item || !gm) return;
    if (gm->GoldCount() < item->price) return;
    if (IsItemPurchased(*item)) return;
    PurchaseItem(*item);
}

// Also runs when the coin count changes. It redraws only the tab of the selected item, and does
// nothing until something has been selected.
void TLX_StoreManager::UpdateUi() {
    TLX_StoreItemScript* selected = _selectedStoreItem.get();
    if (!selected) return;
    if (TLX_ItemTypeData* data = DataOf(selected->itemType))
        for (const auto& ref : data->Items)
            if (TLX_StoreItemScript* item = ref.get()) item->UpdateUi();
    const int coins = GameManager::Instance ? GameManager::Instance->GoldCount() : 0;
    if (auto* text = buyButtonPriceText.get()) text->text = std::to_string(selected->price);
    if (auto* buy = buyButton.get()) buy->interactable = coins >= selected->price;
}

// A saved choice wins over the tab's default, and with no store present the fallback is 0. The id
// isn't checked against the catalogue here; InitializeStore does that.
int TLX_StoreManager::ItemIdInUse(TLX_StoreItemType type) {
    int fallback = 0;
    if (TLX_StoreManager* store = Instance.get())
        if (const TLX_ItemTypeData* data = store->TypeData(type)) fallback = data->DefaultItemId;
    return PlayerPrefs::GetInt(ItemInUseKey(type), fallback);
}

bool TLX_StoreManager::IsItemPurchased(const TLX_StoreItemScript& item) {
    // Free and default items count as owned without ever being written to the saved list.
    if (item.price == 0 || item.defaultItem) return true;
    return PlayerPrefs::GetString(PurchasedItemsKey(item.itemType), "").find(OwnedToken(item.itemId)) != std::string::npos;
}

// Null when the saved id matches no shirt in the store, so callers must be ready to receive no
// texture.
std::shared_ptr<engine::Texture> TLX_StoreManager::ShirtInUse() {
    TLX_StoreItemScript* item = GetItemWithData(TLX_StoreItemType::Shirt, ItemIdInUse(TLX_StoreItemType::Shirt));
    return item ? item->shirtTexture : nullptr;
}

// Returns the clip's id, not the item's: the saved number identifies the store item, which then
// names its clip. The result is 0 if there is no such item.
int TLX_StoreManager::AnimationInUse() {
    TLX_StoreItemScript* item = GetItemWithData(TLX_StoreItemType::Animation, ItemIdInUse(TLX_StoreItemType::Animation));
    return item ? item->animationClipId : 0;
}

int TLX_StoreManager::CharacterInUse() {
    TLX_StoreItemScript* item = GetItemWithData(TLX_StoreItemType::Character, ItemIdInUse(TLX_StoreItemType::Character));
    return item ? item->characterPrefabId : 0;
}

// Ids need only be unique within a type, since a shirt and a character may share a number. Items
// whose reference has gone are skipped, and null means no match.
TLX_StoreItemScript* TLX_StoreManager::GetItemWithData(TLX_StoreItemType type, int id) {
    if (TLX_ItemTypeData* data = DataOf(type))
        for (const auto& ref : data->Items)
            if (TLX_StoreItemScript* item = ref.get(); item && item->itemId == id) return item;
    return nullptr;
}

const TLX_ItemTypeData* TLX_StoreManager::TypeData(TLX_StoreItemType type) const {
    for (const auto& data : typeDatas)
        if (data.type == type) return &data;
    return nullptr;
}

// The writable counterpart of TypeData. The pointer leads into typeDatas itself, so don't keep it
// across a change to that container.
TLX_ItemTypeData* TLX_StoreManager::DataOf(TLX_StoreItemType type) {
    for (auto& data : typeDatas)
        if (data.type == type) return &data;
    return nullptr;
}

// Goes tab by tab in display order and leaves out items that no longer exist; it stays empty until
// Initialize has filled the tabs.
std::vector<TLX_StoreItemScript*> TLX_StoreManager::AllItems() const {
    std::vector<TLX_StoreItemScript*> out;
    for (const auto& data : typeDatas)
        for (const auto& ref : data.Items)
            if (TLX_StoreItemScript* item = ref.get()) out.push_back(item);
    return out;
}

}  // namespace GameUI
