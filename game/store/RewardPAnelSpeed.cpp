/*
 * Offers one chosen store shirt as a free reward and, on a claim, records it as owned, puts it on
 * and leads the player to the store. Open fills and shows the panel, and the Entrance coroutine
 * then enables the claim and reveals the decline in two steps. The counter opening_ ties each
 * coroutine to the opening that started it, so closing the panel cancels what is still waiting.
 * The store and its items are looked up on first need through FindItems. BuildRewardPanel creates
 * the objects in code and sets the references the methods use.
 */
#include "game/store/RewardPAnelSpeed.h"

#include <cmath>
#include <string>

#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "game/store/StoreCatalogue.h"
#include "game/store/TLX_StoreManager.h"
#include "game/ui/LeaderboardPanel.h"
#include "game/ui/TLX_LevelCompletedUi.h"
#include "game/ui/TLX_MainMenuUi.h"

namespace GameUI {
namespace {
const bool kReset = engine::StaticResets::Register([] { RewardPAnelSpeed::Instance.reset(); });

// Leaves an object alone when it is already in the wanted state, so closing a closed panel does
// nothing to it.
void SetShown(engine::GameObject* go, bool on) {
    if (go && go->activeSelf() != on) go->SetActive(on);
}
}  // namespace

void RewardPAnelSpeed::Awake() {
    if (!Instance) Instance = engine::Ref<RewardPAnelSpeed>(this);
}

void RewardPAnelSpeed::OnDestroy() {
    if (Instance.get() == this) Instance.reset();
}

// Can be called again and again: it returns while there is no store, tries afresh next time, and
// stops scanning once storeItem has been sized. After that scan the list is not rebuilt.
void RewardPAnelSpeed::FindItems() {
    if (!storeManager) storeManager = engine::Ref<TLX_StoreManager>(TLX_StoreManager::Instance.get());
    if (!storepanels)
        if (TLX_MainMenuUi* menu = TLX_MainMenuUi::Instance.get()) storepanels = menu->StorePanel;
    TLX_StoreManager* store = storeManager.get();
    if (!store || !storeItem.empty()) return;
    // Sized before filling so the shirt's number is its index: shirt 19 lands in the last slot,
    // and numbers without an item stay null.
    storeItem.resize(kSkinCount);
    for (TLX_StoreItemScript* item : store->AllItems())
        if (item->itemType == TLX_StoreItemType::Shirt && item->itemId >= 0 && item->itemId < kSkinCount)
            storeItem[static_cast<std::size_t>(item->itemId)] = engine::Ref<TLX_StoreItemScript>(item);
}

// Null means either that RewardSkinCollect is out of range or that no such shirt was found. Before
// the store exists the list is empty, so each number is out of range.
TLX_StoreItemScript* RewardPAnelSpeed::RewardItem() {
    FindItems();
    if (RewardSkinCollect < 0 || RewardSkinCollect >= static_cast<int>(storeItem.size())) return nullptr;
    return storeItem[static_cast<std::size_t>(RewardSkinCollect)].get();
}

bool RewardPAnelSpeed::IsOpen() const { return rewardpanels && rewardpanels->activeSelf(); }

bool RewardPAnelSpeed::Open() {
    TLX_StoreItemScript* item = RewardItem();
    if (!item) {
        if (!warnedMissing_)
            engine::Log::Warning("RewardPAnelSpeed: the store sells no shirt " + std::to_string(RewardSkinCollect) +
                                 "; the full bar offers only the finish screen's own skin");
        warnedMissing_ = true;
        return false;
    }
    // Nothing to give: a shirt the player has is no reward.
    if (TLX_StoreManager::IsItemPurchased(*item)) return false;
    if (auto* pic = shirtPicture.get())
        if (item->shirtTexture) pic->sprite = ShirtThumbnail(item->shirtTexture);
    if (auto* name = shirtName.get()) name->text = SkinShirtName(RewardSkinCollect);
    // The claim is disabled and the decline hidden before the panel appears, because a previous
    // opening may have left both ready for use.
    if (auto* b = claimBtn.get()) b->interactable = false;
    if (auto* b = nothnk.get()) SetShown(b->gameObject(), false);
    SetShown(rewardpanels.get(), true);
    // The raised number is passed by value, giving this coroutine its own copy to compare with
    // opening_ later.
    StartCoroutine(Entrance(++opening_));
    return true;
}

// The claim works 1 s after opening and the decline shows at 3.5 s, so the second wait lasts the
// difference, 2.5 s.
engine::Routine RewardPAnelSpeed::Entrance(int opening) {
    // Real time: the panel may stand over a held clock.
    co_await engine::WaitSecondsRealtime(kClaimDelay);
    // Checking IsOpen alone would not do. If opening 1 is closed and the panel reopened during the
    // wait, opening_ has gone to 2 and then 3; the first coroutine still holds 1 and ends here,
    // leaving the buttons to the new one.
    if (opening != opening_ || !IsOpen()) co_return;
    if (auto* b = claimBtn.get()) b->interactable = true;
    co_await engine::WaitSecondsRealtime(kDeclineDelay - kClaimDelay);
    if (opening != opening_ || !IsOpen()) co_return;
    if (auto* b = nothnk.get()) SetShown(b->gameObject(), true);
}

void RewardPAnelSpeed::Update() {
    if (!IsOpen()) return;
    // Unscaled time keeps the rays turning while the game clock is held. At 24 per second a full
    // 360 takes 15 s, and fmod keeps the value from growing without end.
    if (auto* r = rays.get()) r->rotation = std::fmod(r->rotation + engine::Time::unscaledDeltaTime() * 24.0f, 360.0f);
}

void RewardPAnelSpeed::close() {
    // Makes the number held by a waiting Entrance stale.
    ++opening_;
    SetShown(rewardpanels.get(), false);
}

// Gives the shirt if it is still unowned, then goes on to the store in both cases. A second claim
// finds the shirt owned and takes the first branch, so the bar is not emptied twice.
void RewardPAnelSpeed::RewardClaimBtn() {
    TLX_LevelCompletedUi* finish = TLX_LevelCompletedUi::Instance.get();
    TLX_StoreItemScript* item = RewardItem();
    // Read after RewardItem, since the FindItems call inside it is what may fill storeManager.
    TLX_StoreManager* store = storeManager.get();
    if (!item || TLX_StoreManager::IsItemPurchased(*item)) {
        engine::Log::Log("Finish Skin");
        close();
    } else {
        if (finish) {
            finish->EmptySkinBar();
            finish->TakeListArray.push_back(RewardSkinCollect);
        }
        // Ownership is recorded before the store calls below, so they select and wear an item the
        // player already has.
        TLX_StoreManager::AddOwned(item->itemType, item->itemId);
        item->price = 0;
        if (store) {
            // SelectTab takes a position in typeDatas, not an item type, so the tab is searched
            // for by its type.
            for (std::size_t i = 0; i < store->typeDatas.size(); ++i)
                if (store->typeDatas[i].type == item->itemType) store->SelectTab(static_cast<int>(i));
            store->SelectItem(*item);
            store->UseItem(*item);
            if (auto* buy = store->buyButton.get()) buy->gameObject()->SetActive(false);  // owned now
            store->UpdateUi();
        }
    }
    // Either way the way on is the main menu, with the store open on the shirts.
    if (finish) finish->Shop_exitBtn();
    // Closes the panel after a successful claim; on the other branch it is already hidden and just
    // the counter moves.
    close();
    if (TLX_MainMenuUi* menu = TLX_MainMenuUi::Instance.get()) {
        menu->OpenStore();
    } else {
        // Without a main menu to open the store, its panel and the store are shown directly.
        SetShown(storepanels.get(), true);
        if (store) store->Show(true);
    }
}

// ---- building -------------------------------------------------------------------------------

namespace {

using engine::Button;
using engine::Color;
using engine::Image;
using engine::RectTransform;
using engine::Text;
using engine::UiTheme;
using engine::Vector2;
namespace UiFactory = engine::UiFactory;

// Soft gold rays around a glow, painted once when first drawn.
std::shared_ptr<engine::Texture> RaysPicture() {
    static std::shared_ptr<engine::Texture> picture;
    if (picture) return picture;
    auto inside = [](float x, float y) { return std::hypot(x - 0.5f, y - 0.5f) < 0.5f; };
    picture = PaintShape(256, 256, inside, [](float x, float y) {
        const float dx = x - 0.5f, dy = y - 0.5f;
        // Distance from the centre, scaled so the circle's edge is 1.
        const float r = std::hypot(dx, dy) * 2.0f;
        // The cosine runs through 12 periods per circle, so bright and dim sectors alternate every
        // 15 degrees.
        const float ray = 0.5f + 0.5f * std::cos(std::atan2(dy, dx) * 12.0f);
        const float fade = std::max(0.0f, 1.0f - r);
        // The first term draws the rays and the cubed one a glow near the middle. Halfway out fade
        // is 0.5, giving 0.3375 in a bright sector and 0.1225 in a dim one; at the centre a bright
        // one reaches 1.05, hence the cap at 1.
        const float a = std::min(1.0f, (ray > 0.5f ? 0.55f : 0.12f) * fade + 0.5f * fade * fade * fade);
        return Color{1.0f, 0.86f, 0.32f, a};
    }, 0.0f);
    return picture;
}

// The label takes no taps, so it cannot block what lies beneath it.
Text* LabelAt(engine::Transform& parent, const std::string& text, float size, Vector2 at, Vector2 box, Color color = UiTheme::text) {
    Text* t = UiFactory::Label(parent, text, size, color);
    t->rectTransform()->SetPoint({0.5f, 0.5f}, at, box);
    t->bestFit = true;
    t->minFontSize = 28;
    t->raycastTarget = false;
    return t;
}

}  // namespace

RewardPAnelSpeed* BuildRewardPanel(engine::Transform& parent) {
    // The host stays active (its routines run); the panel under it opens and closes.
    RectTransform* host = UiFactory::Object("RewardPanelHost", parent);
    host->Stretch();
    auto* reward = host->gameObject()->AddComponent<RewardPAnelSpeed>();

    RectTransform* panel = UiFactory::Object("RewardPanel", host->transform());
    panel->Stretch();
    auto* shade = panel->gameObject()->AddComponent<Image>();
    shade->color = {0.02f, 0.03f, 0.12f, 0.78f};  // taps stop here: the finish screen waits below
    reward->rewardpanels = engine::Ref<engine::GameObject>(panel->gameObject());

    Image* card = UiFactory::Panel(panel->transform(), {900, 1240});
    card->gameObject()->name = "RewardCard";
    // The card's 0.35 s entrance is well over before kClaimDelay lets the claim work.
    card->gameObject()->AddComponent<engine::UiScaleInAnimation>()->duration = 0.35f;
    card->rectTransform()->anchoredPosition = {0, 40};

    // The ribbon over the card's top edge.
    Image* ribbon = UiFactory::Panel(card->transform(), {820, 170}, UiTheme::secondaryLip, 50);
    ribbon->raycastTarget = false;
    // The card is 1240 high, so its top edge lies at 620; the ribbon, 170 high, spans 515 to 685
    // and straddles it.
    ribbon->rectTransform()->anchoredPosition = {0, 600};
    RectTransform* face = UiFactory::Object("Face", ribbon->transform());
    face->Stretch(0, 0, 14, 0);
    Image* faceImage = face->gameObject()->AddComponent<Image>();
    faceImage->color = UiTheme::secondary;
    faceImage->cornerRadius = 50;
    faceImage->raycastTarget = false;
    LabelAt(face->transform(), "FREE SHIRT!", 96, {0, 0}, {760, 140});

    LabelAt(card->transform(), "Three wins filled your bar", 46, {0, 450}, {800, 70}, {0.85f, 0.9f, 1, 1});

    // Rays, disc and shirt share one centre, and the order of creation puts the rays at the back.
    Image* rays = UiFactory::Panel(card->transform(), {760, 760}, Color::white(), 0, false);
    rays->gameObject()->name = "Rays";
    rays->sprite = RaysPicture();
    rays->raycastTarget = false;
    rays->rectTransform()->anchoredPosition = {0, 90};
    reward->rays = engine::Ref<Image>(rays);
    Image* disc = UiFactory::Panel(card->transform(), {420, 420}, {0.30f, 0.44f, 0.78f, 1}, 0, false);
    disc->shape = engine::ImageShape::Circle;
    disc->raycastTarget = false;
    disc->shadow = true;
    disc->rectTransform()->anchoredPosition = {0, 90};
    Image* ring = UiFactory::Panel(disc->transform(), {420, 420}, UiTheme::coin, 0, false);
    ring->shape = engine::ImageShape::Ring;
    ring->raycastTarget = false;
    RectTransform* shirtRt = UiFactory::Object("RewardShirt", disc->transform(), {330, 330});
    Image* shirt = shirtRt->gameObject()->AddComponent<Image>();
    shirt->raycastTarget = false;
    shirtRt->gameObject()->AddComponent<TLX_PulseScale>()->amplitude = 0.04f;
    reward->shirtPicture = engine::Ref<Image>(shirt);

    Text* name = LabelAt(card->transform(), "", 60, {0, -185}, {780, 86}, UiTheme::coin);
    name->outlineThickness = 6;
    reward->shirtName = engine::Ref<Text>(name);

    Button* claim = UiFactory::PrimaryButton(card->transform(), "CLAIM", {620, 180});
    claim->gameObject()->name = "RewardClaimButton";
    claim->GetComponent<RectTransform>()->SetPoint({0.5f, 0.5f}, {0, -360}, {620, 180});
    // The button handlers hold a Ref and test it on each tap instead of keeping the raw pointer.
    engine::Ref<RewardPAnelSpeed> self(reward);
    claim->onClick += [self] {
        if (auto* r = self.get()) r->RewardClaimBtn();
    };
    reward->claimBtn = engine::Ref<Button>(claim);

    Button* decline = UiFactory::ColoredButton(card->transform(), "NO, THANKS", {420, 110}, {0.24f, 0.32f, 0.6f, 1}, {0.12f, 0.16f, 0.36f, 1});
    decline->gameObject()->name = "RewardDeclineButton";
    decline->GetComponent<RectTransform>()->SetPoint({0.5f, 0.5f}, {0, -530}, {420, 110});
    decline->onClick += [self] {
        if (auto* r = self.get()) r->close();
    };
    decline->gameObject()->SetActive(false);
    reward->nothnk = engine::Ref<Button>(decline);

    // Hidden last, once everything is wired. This is the object IsOpen looks at, so the panel
    // starts out closed.
    panel->gameObject()->SetActive(false);
    return reward;
}

}  // namespace GameUI
