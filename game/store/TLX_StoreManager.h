#pragma once
// The store: shirts, finish dances and characters for coins, one tab per item type, a turning
// preview of the selected item, and the items in use of each type. Ownership and the items in
// use live in the saved data, so a restart keeps them.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Vector.h"

namespace engine {
class Button;
class Camera;
class CanvasGroup;
class EventTrigger;
class Image;
class Material;
class RectTransform;
class Text;
class Texture;
}  // namespace engine
class TLX_ActorControllerBase;

namespace GameUI {

enum class TLX_StoreItemType : int { Shirt = 0, Animation = 1, Character = 2 };
inline constexpr int kStoreItemTypeCount = 3;
// "Shirt", "Animation" or "Character": the name the saved keys carry.
const char* ToString(TLX_StoreItemType type);
// The saved keys of a type: "PurchasedStoreItems_Shirt", "StoreItemInUse_Shirt" and so on.
std::string PurchasedItemsKey(TLX_StoreItemType type);
std::string ItemInUseKey(TLX_StoreItemType type);
// The token an owned id is saved as: "_{id}_".
std::string OwnedToken(int id);

// One item button of a tab.
class TLX_StoreItemScript : public engine::Component {
public:
    int itemId = 0;
    TLX_StoreItemType itemType = TLX_StoreItemType::Shirt;
    int price = 0;  // 0: free; set to 0 in memory once bought
    engine::Ref<engine::Image> background;
    engine::Color selectedItemColor{1.0f, 0.8f, 0.14f, 1};
    engine::Color unselectedItemColor{0.24f, 0.32f, 0.60f, 1};
    engine::Ref<engine::Text> priceText;
    engine::Ref<engine::GameObject> lockedPanel, lockIcon;
    // The "in use" tick, shown on the item of its type in use.
    engine::Ref<engine::GameObject> inUseMark;
    // Shown only while owned, where the price band sits otherwise (a dance's name).
    engine::Ref<engine::GameObject> ownedOnly;
    bool defaultItem = false;
    std::string displayName;
    std::shared_ptr<engine::Texture> shirtTexture;
    int animationClipId = 0;
    int characterPrefabId = 0;
    bool IsUnlock = false;
    std::vector<engine::Ref<engine::Button>> btn;

    void UpdateUi();
    void ItemSelected(bool selected);
};

class TLX_StoreManager;

// One tab.
struct TLX_ItemTypeData {
    TLX_StoreItemType type = TLX_StoreItemType::Shirt;
    engine::Ref<engine::EventTrigger> tab;
    engine::Ref<engine::Image> tabImage;
    engine::Ref<engine::RectTransform> tabRect;
    engine::Ref<engine::GameObject> itemContainer;
    std::vector<engine::Ref<TLX_StoreItemScript>> Items;
    int DefaultItemId = 0;
    int tabToken = 0;

    void Initialize(int tabIndex, TLX_StoreManager& store);
};

// The preview: a display-only runner on its own layer, seen by a camera that draws into a
// render texture the store shows; it turns slowly on the spot.
class TLX_StoreModelScript : public engine::Component {
public:
    static constexpr int Layer = 7;  // state-machine layers the dance preview resets
    std::shared_ptr<engine::Material> material;
    engine::Ref<TLX_ActorControllerBase> character;
    engine::Ref<engine::Camera> previewCamera;
    engine::Ref<engine::GameObject> turntable;
    float degreesPerSecond = 40.0f;

    void SetActiveCharacter(int id);
    void SetCharacterTexture(std::shared_ptr<engine::Texture> texture);
    void PlayAnimation(int id);
    void StopAnimation();
    // The camera draws only while the store is open.
    void SetShown(bool shown);

    void Update() override;
};

class TLX_StoreManager : public engine::Component {
public:
    static inline engine::Ref<TLX_StoreManager> Instance;

    std::vector<TLX_ItemTypeData> typeDatas;
    engine::Color selectedTabColor{1.0f, 0.58f, 0.13f, 1};
    engine::Color unselectedTabColor{0.16f, 0.22f, 0.45f, 1};
    engine::Vector2 selectedTabSize{330, 150};
    engine::Vector2 unselectedTabSize{300, 124};
    engine::Ref<TLX_StoreModelScript> storeModel;
    engine::Ref<engine::Button> buyButton;
    engine::Ref<engine::Text> buyButtonPriceText;
    engine::Ref<engine::Text> selectedNameText;
    // Shown only on the shirts tab (the spinner's door).
    engine::Ref<engine::GameObject> shirtsOnly;
    engine::Ref<TLX_StoreItemScript> _selectedStoreItem;
    engine::Ref<engine::CanvasGroup> _canvasGroup;

    void InitializeStore();
    bool initialized() const { return initialized_; }
    void Show(bool value);
    bool IsShown() const { return shown_; }
    void SelectTab(int tabIndex);
    int selectedTab() const { return selectedTab_; }
    void OnItemClicked(TLX_StoreItemScript& item);
    void SelectItem(TLX_StoreItemScript& item);
    void UseItem(TLX_StoreItemScript& item);
    void PurchaseItem(TLX_StoreItemScript& item);
    // The buy button's handler: buys the selected item when it is not owned and affordable.
    void OnBuyButton();
    void UpdateUi();

    static int ItemIdInUse(TLX_StoreItemType type);
    static bool IsItemPurchased(const TLX_StoreItemScript& item);
    std::shared_ptr<engine::Texture> ShirtInUse();
    int AnimationInUse();
    int CharacterInUse();
    TLX_StoreItemScript* GetItemWithData(TLX_StoreItemType type, int id);
    const TLX_ItemTypeData* TypeData(TLX_StoreItemType type) const;
    // Every item of every tab.
    std::vector<TLX_StoreItemScript*> AllItems() const;
    // Appends an id to the saved owned list of its type, once; the spinner and the finish
    // screen's free skin hand items out through it.
    static void AddOwned(TLX_StoreItemType type, int id);
    // Takes coins for a purchase: never more than the player has, never a negative price.
    static bool SpendCoins(int price);

    void Awake() override;
    void OnDestroy() override;

private:
    TLX_ItemTypeData* DataOf(TLX_StoreItemType type);
    void ApplyInUseToPreview();
    bool initialized_ = false;
    bool shown_ = false;
    int selectedTab_ = 0;
    int goldToken_ = 0;
};

// Reads the saved owned list of a type: the ids of well-formed "_{id}_" tokens, in order,
// each once. Garbled pieces and repeats are reported once per type and skipped.
std::vector<int> ReadOwnedIds(TLX_StoreItemType type);

}  // namespace GameUI
