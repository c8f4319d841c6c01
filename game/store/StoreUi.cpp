/*
 * Builds the store screen in code: header, turning preview, tabs with their item grids, buy button
 * and lucky spinner. BuildStore makes the panel and its TLX_StoreManager first, then the preview
 * stage, then one button per catalogue entry, and hands the widgets over through the public fields
 * of the manager and the spinner script. The spinner must come after the item buttons, since it
 * looks them up under the panel. The runner and the character pictures are 3D models on a layer of
 * their own, drawn by separate cameras into textures that the UI shows. Lock, tick, dance and
 * shirt pictures are kept in function statics and shared by later calls.
 */
#include "game/store/StoreUi.h"

#include <cmath>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiParts.h"
#include "engine/anim/ProceduralClips.h"
#include "game/progression/GameManager.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/scene/Characters.h"
#include "game/store/CoinEffects.h"
#include "game/store/RandomClickScript.h"
#include "game/store/StoreCatalogue.h"
#include "game/store/TLX_StoreManager.h"
#include "game/ui/LeaderboardPanel.h"
#include "game/ui/TLX_SearchingPlayer.h"

namespace GameUI {

// Draws its camera's target once, in its own frame, then lets the picture stand: one picture
// per frame keeps a store's first frame light.
class RenderOnce : public engine::Component {
public:
    // Both handles are tested at each use, so a camera or model that is gone is simply passed
    // over.
    engine::Ref<engine::Camera> view;
    engine::Ref<engine::GameObject> subject;
    int delay = 1;  // the frame that draws, from 1: the model wakes the frame before
    // With delay 4 the model wakes on frame 3, the camera is on for frame 4, and on frame 5 both
    // are switched off and the component disables itself.
    void Update() override {
        ++frame_;
        // frame_ is already 1 on the first Update, so a delay of 1 has no frame before it; the
        // second half of the test then wakes the model in the drawing frame itself.
        if (frame_ == delay - 1 || (delay <= 1 && frame_ == 1))
            if (auto* go = subject.get()) go->SetActive(true);
        if (frame_ == delay)
            if (auto* cam = view.get()) cam->SetEnabled(true);
        // The drawing frame returns here with the camera still on. Switching it off in the same
        // Update would undo the line above before anything was drawn.
        if (frame_ <= delay) return;
        if (auto* cam = view.get()) cam->SetEnabled(false);
        if (auto* go = subject.get()) go->SetActive(false);
        // Ends the work for good: the count is never reset, and the texture keeps the last
        // picture.
        SetEnabled(false);
    }

private:
    int frame_ = 0;
};

// The store's own balance, following every change.
class StoreBalance : public engine::Component {
public:
    engine::Ref<engine::Text> label;
    void Start() override {
        // The callback holds a Ref and not a bare this, so a change of gold that arrives when the
        // component is gone does nothing.
        engine::Ref<StoreBalance> self(this);
        token_ = GameManager::GoldCountChanged.Add([self](int coins) {
            if (auto* b = self.get())
                if (auto* t = b->label.get()) t->text = std::to_string(coins);
        });
        // The event tells only of later changes, so the present count is read once here. Without a
        // GameManager the label keeps the text it was built with until the first change.
        if (GameManager* gm = GameManager::Instance.get())
            if (auto* t = label.get()) t->text = std::to_string(gm->GoldCount());
    }
    // GoldCountChanged is static and outlives the panel, so the callback added in Start has to be
    // taken out again.
    void OnDestroy() override { GameManager::GoldCountChanged -= token_; }

private:
    int token_ = 0;
};

namespace {

using engine::Button;
using engine::Color;
using engine::Image;
using engine::RectTransform;
using engine::Text;
using engine::TextAnchor;
using engine::UiTheme;
using engine::Vector2;
using engine::Vector3;
namespace UiFactory = engine::UiFactory;

constexpr Color kCellColor{0.24f, 0.32f, 0.60f, 1};
constexpr Color kCellSelected{1.0f, 0.80f, 0.20f, 1};
constexpr Color kPreviewBack{0.30f, 0.44f, 0.78f, 1};
// Five cells and four gaps make 5 * 180 + 4 * 14 = 956, which fits the 1020 wide grid area. Check
// that sum when changing the cell, the gap or the column count.
constexpr float kCell = 180.0f;
constexpr float kCellGap = 14.0f;
constexpr int kColumns = 5;
// Room for four rows: 4 * 180 + 3 * 14 = 762. Nothing here scrolls, so a twenty-first item in a
// tab would be placed below the area.
constexpr float kGridHeight = 776.0f;

RectTransform* At(RectTransform* rt, Vector2 anchor, Vector2 pos, Vector2 size) {
    rt->SetPoint(anchor, pos, size);
    return rt;
}

// For decoration only: raycasts are off, so a tap goes to the button underneath. The sprite may be
// null, as for the spinner's prize, whose shirt is not known when the panel is built.
Image* Picture(engine::Transform& parent, const std::string& name, std::shared_ptr<engine::Texture> sprite, Vector2 at, Vector2 size) {
    RectTransform* rt = UiFactory::Object(name, parent, size);
    rt->anchoredPosition = at;
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->sprite = std::move(sprite);
    image->raycastTarget = false;
    return image;
}

Text* LabelAt(engine::Transform& parent, const std::string& text, float size, Vector2 at, Vector2 box, Color color = UiTheme::text) {
    Text* t = UiFactory::Label(parent, text, size, color);
    t->rectTransform()->SetPoint({0.5f, 0.5f}, at, box);
    // With bestFit the given size is where the text starts; a long text may shrink to stay in its
    // box, but not below 24.
    t->bestFit = true;
    t->minFontSize = 24;
    return t;
}

// Returns the image so that callers can nest more inside it or change its shape, as the coin rims
// do when they turn the circle into a ring.
Image* Disc(engine::Transform& parent, const std::string& name, Vector2 at, float size, Color color) {
    RectTransform* rt = UiFactory::Object(name, parent, {size, size});
    rt->anchoredPosition = at;
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->shape = engine::ImageShape::Circle;
    image->color = color;
    image->raycastTarget = false;
    return image;
}

// ---- pictures painted in code --------------------------------------------------------------

std::shared_ptr<engine::Texture> LockPicture() {
    // Painted on the first call and shared by every lock after that, so no caller should alter the
    // texture.
    static std::shared_ptr<engine::Texture> picture;
    if (picture) return picture;
    auto inside = [](float x, float y) {
        // The shape is given on a unit square with y running upwards: the body fills the lower
        // part and the shackle stands on its top edge at 0.56.
        const bool body = x > 0.18f && x < 0.82f && y > 0.08f && y < 0.56f;
        const float r = std::hypot(x - 0.5f, y - 0.56f);
        // Half a ring around the middle of the body's top edge. At (0.5, 0.8) r is 0.24, inside
        // the band; at (0.5, 0.6) r is 0.04, which is the gap under the shackle.
        const bool shackle = y > 0.56f && r < 0.3f && r > 0.17f;
        return body || shackle;
    };
    picture = PaintShape(64, 64, inside, [](float x, float y) {
        if (y < 0.56f && std::hypot(x - 0.5f, y - 0.34f) < 0.07f) return kPictureInk;  // keyhole
        // Splits the colours at the same 0.56 that separates body and shackle above; move one and
        // the other must follow.
        return y < 0.56f ? Color{1.0f, 0.80f, 0.20f, 1} : Color{0.82f, 0.86f, 0.94f, 1};
    }, 0.07f);
    return picture;
}

std::shared_ptr<engine::Texture> TickPicture() {
    static std::shared_ptr<engine::Texture> picture;
    if (picture) return picture;
    auto nearSegment = [](float x, float y, float ax, float ay, float bx, float by) {
        const float vx = bx - ax, vy = by - ay;
        // t is how far along the segment the nearest point lies, held to 0..1 so the stroke stops
        // at its ends. For (0.1, 0.6) and the first stroke t comes to about -0.32 and becomes 0,
        // giving a distance of 0.113, just outside the 0.1 limit. The two ends must differ, or
        // this divides by zero.
        const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
        return std::hypot(x - ax - t * vx, y - ay - t * vy);
    };
    auto inside = [nearSegment](float x, float y) {
        // The tick is two strokes that meet at (0.42, 0.26). Taking the smaller distance joins
        // them, and the limit of 0.1 makes each 0.2 thick with round ends.
        return std::min(nearSegment(x, y, 0.18f, 0.52f, 0.42f, 0.26f), nearSegment(x, y, 0.42f, 0.26f, 0.84f, 0.76f)) < 0.1f;
    };
    picture = PaintShape(64, 64, inside, [](float, float) { return Color::white(); }, 0.06f);
    return picture;
}

// A dance's picture: a note, tinted per dance.
std::shared_ptr<engine::Texture> DancePicture(int dance) {
    static std::vector<std::shared_ptr<engine::Texture>> cache;
    // The cache is indexed by dance id, and an empty slot means not painted yet. A negative id has
    // no slot, so its picture is painted anew on each call.
    if (dance >= 0 && dance < static_cast<int>(cache.size()) && cache[static_cast<std::size_t>(dance)])
        return cache[static_cast<std::size_t>(dance)];
    // Steps the hue by 0.137 per dance and wraps at 1, so neighbouring dances differ clearly:
    // dance 2 gets 0.274, dance 8 gets 1.096 and so 0.096.
    const float hue = std::fmod(static_cast<float>(dance) * 0.137f, 1.0f);
    const Color tint = Color::HSVToRGB(hue, 0.55f, 1.0f);
    auto inside = [](float x, float y) {
        // Stretching x by 1.2 before measuring makes the head an upright oval, about 0.117 to each
        // side and 0.14 up and down.
        const bool head = std::hypot((x - 0.36f) * 1.2f, y - 0.24f) < 0.14f;
        const bool stem = x > 0.44f && x < 0.52f && y > 0.24f && y < 0.8f;
        // The last term slopes the flag's lower edge: at x = 0.74 a point must lie above 0.67
        // rather than 0.64.
        const bool flag = x > 0.44f && x < 0.78f && y > 0.64f && y < 0.8f && (y - 0.64f) > (x - 0.44f) * 0.1f;
        return head || stem || flag;
    };
    auto picture = PaintShape(96, 96, inside, [tint](float, float) { return tint; }, 0.05f);
    if (dance >= 0) {
        // Grows just far enough for this id. Dance 5 on an empty cache gives six slots, and 0 to 4
        // stay null until they are asked for.
        if (dance >= static_cast<int>(cache.size())) cache.resize(static_cast<std::size_t>(dance) + 1);
        cache[static_cast<std::size_t>(dance)] = picture;
    }
    return picture;
}

// The tee picture of skin n, painted once.
std::shared_ptr<engine::Texture> SkinThumbnail(int n) {
    static std::vector<std::shared_ptr<engine::Texture>> cache;
    if (n < 0) return nullptr;
    if (n < static_cast<int>(cache.size()) && cache[static_cast<std::size_t>(n)]) return cache[static_cast<std::size_t>(n)];
    // Asked for before the cache grows, so a skin without a texture leaves the cache as it was and
    // is tried again on the next call.
    std::shared_ptr<engine::Texture> shirt = SkinShirtTexture(n);
    if (!shirt) return nullptr;
    if (n >= static_cast<int>(cache.size())) cache.resize(static_cast<std::size_t>(n) + 1);
    // The same texture then serves the item grid, the wheel cell and the spinner's list of skins.
    return cache[static_cast<std::size_t>(n)] = ShirtThumbnail(std::move(shirt));
}

// ---- the preview stage ------------------------------------------------------------------------

engine::GameObject* Piece(engine::Scene& scene, const char* name, engine::Transform& parent, std::shared_ptr<engine::Mesh> mesh,
                          Color color, Vector3 at) {
    engine::GameObject* go = scene.CreateGameObject(name, &parent);
    go->transform().SetLocalPosition(at);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->mesh = std::move(mesh);
    // A new material for each piece, so setting the colour here tints nothing else.
    auto m = engine::Material::Create("Lit");
    m->SetColor("_Color", color);
    r->SetSharedMaterial(m);
    r->castShadows = false;
    return go;
}

// A display-only runner: nothing of it collides or falls.
TLX_ActorControllerBase* DisplayRunner(engine::Scene& scene, engine::Transform& parent) {
    engine::GameObject* root = scene.CreateGameObject("PreviewRunner", &parent);
    const std::vector<engine::Ref<TLX_CharacterBase>> models = Characters::SpawnModels(scene, root->transform());
    // The sweeps over colliders, bodies and renderers start at the root, so they must come after
    // the models are spawned under it.
    for (auto* collider : root->GetComponentsInChildren<engine::Collider>(true)) collider->SetEnabled(false);
    for (auto* body : root->GetComponentsInChildren<engine::Rigidbody>(true)) {
        // Without gravity and kinematic, the bodies leave the runner where the turntable puts it.
        body->SetUseGravity(false);
        body->SetIsKinematic(true);
    }
    for (auto* r : root->GetComponentsInChildren<engine::MeshRenderer>(true)) r->castShadows = false;
    auto* actor = root->AddComponent<TLX_ActorControllerBase>();
    actor->characters = models;
    // Stays null when no model could be spawned; BuildPreviewStage tests for that before it takes
    // the material.
    actor->SelectedCharacter = models.empty() ? nullptr : models.front();
    return actor;
}

engine::Camera* StageCamera(engine::Scene& scene, engine::Transform& parent, const char* name, int width, int height, Vector3 at,
                            float pitch, float fov) {
    engine::GameObject* go = scene.CreateGameObject(name, &parent);
    go->transform().SetLocalPosition(at);
    go->transform().SetLocalRotation(engine::Quaternion::Euler(pitch, 0, 0));
    auto* cam = go->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    // Alpha 0 leaves the picture clear around the model, so the card or cell behind it shows
    // through.
    cam->backgroundColor = {0, 0, 0, 0};
    // Sees the preview layer and nothing else. BuildStore takes the same layer out of the race
    // camera, so the stages appear only in the store's pictures.
    cam->cullingMask = 1 << kStorePreviewLayer;
    cam->fieldOfView = fov;
    cam->nearClipPlane = 0.1f;
    cam->farClipPlane = 20.0f;
    // The camera draws into a texture of its own instead of the screen. Callers pass this same
    // texture to a UI image, which therefore shows whatever was drawn last.
    cam->targetTexture = std::make_shared<engine::RenderTexture>(width, height);
    return cam;
}

TLX_StoreModelScript* BuildPreviewStage(engine::Scene& scene, engine::GameObject& host, std::vector<engine::GameObject*>& stages) {
    engine::GameObject* stage = scene.CreateGameObject("StorePreviewStage");
    // The stage is created without a parent and so does not hang under the store panel. The list,
    // returned as StoreScreen::stages, is how the caller can reach it.
    stages.push_back(stage);
    stage->transform().SetPosition(kStorePreviewOrigin);
    auto* model = host.AddComponent<TLX_StoreModelScript>();
    engine::GameObject* table = scene.CreateGameObject("Turntable", &stage->transform());
    // Pad and rim hang from the stage and the runner from the turntable, so turning the table
    // moves only the runner.
    Piece(scene, "Pad", stage->transform(), engine::Mesh::Cylinder(0.55f, 0.1f, 48), {1.0f, 0.80f, 0.22f, 1}, {0, -0.05f, 0});
    Piece(scene, "Rim", stage->transform(), engine::Mesh::Cylinder(0.62f, 0.06f, 48), {0.86f, 0.52f, 0.08f, 1}, {0, -0.12f, 0});
    TLX_ActorControllerBase* runner = DisplayRunner(scene, table->transform());
    model->character = runner;
    model->turntable = table;
    if (TLX_CharacterBase* first = runner->SelectedCharacter.get())
        if (first->meshRenderer) model->material = first->meshRenderer->sharedMaterial();
    // The 480 by 520 texture has the same size as the preview image in BuildStore, which keeps the
    // runner's proportions; change both together.
    model->previewCamera = StageCamera(scene, stage->transform(), "StorePreviewCamera", 480, 520, {0, 0.8f, -2.4f}, 8, 38);
    // Must come after every child is in place, since it reaches only what exists now. A piece
    // added later would miss the preview camera's layer.
    SetLayerRecursively(*stage, kStorePreviewLayer);
    model->SetShown(false);
    return model;
}

// One picture per character model, drawn once from the real model.
std::shared_ptr<engine::Texture> CharacterThumbnail(engine::Scene& scene, engine::GameObject& host, int id,
                                                   std::vector<engine::GameObject*>& stages) {
    engine::GameObject* stand = scene.CreateGameObject("CharacterThumb" + std::to_string(id));
    stages.push_back(stand);
    // Each stand gets its own place along x: id 0 at 6, id 1 at 10. The camera sees only about 0.6
    // to each side at the model's distance, so neither a neighbour nor the main stage gets into
    // the picture.
    stand->transform().SetPosition(kStorePreviewOrigin + Vector3{6.0f + 4.0f * static_cast<float>(id), 0, 0});
    engine::GameObject* holder = scene.CreateGameObject("Holder", &stand->transform());
    // 200 degrees is 20 past a half turn, which shows the model slightly from the side and not
    // straight on.
    holder->transform().SetLocalRotation(engine::Quaternion::Euler(0, 200, 0));
    // One model is enough for a picture; it wears the first shirt on a material of its own.
    if (engine::GameObject* m = Characters::SpawnCharacter(scene, id, &holder->transform())) {
        for (auto* collider : m->GetComponentsInChildren<engine::Collider>(true)) collider->SetEnabled(false);
        for (auto* body : m->GetComponentsInChildren<engine::Rigidbody>(true)) {
            body->SetUseGravity(false);
            body->SetIsKinematic(true);
        }
        if (auto* model = m->GetComponent<TLX_CharacterBase>()) {
            if (model->meshRenderer && model->meshRenderer->sharedMaterial()) {
                // Kept for the comparison below, which needs to know which renderers wore this
                // material before the clone replaces it.
                const auto shared = model->meshRenderer->sharedMaterial();
                // Painting the shared material would change the shirt of everything else that uses
                // it.
                auto own = shared->Clone();
                own->SetMainTexture(Characters::ShirtColors().front().texture);
                // Only renderers with the shirt material are switched to the clone; parts with
                // another material keep it.
                for (const auto& r : model->renderers)
                    if (r && r->sharedMaterial() == shared) r->SetSharedMaterial(own);
            }
            model->SetRenderersEnabled(true);
        }
    }
    engine::Camera* cam = StageCamera(scene, stand->transform(), "ThumbCamera", 160, 160, {0, 0.74f, -1.55f}, 6, 42);
    SetLayerRecursively(*stand, kStorePreviewLayer);
    // Off until RenderOnce turns it on; otherwise every thumbnail camera would draw on every
    // frame.
    cam->SetEnabled(false);
    // Sits on the panel and not on the holder, because the holder starts inactive and could not
    // count the frames until its own waking.
    auto* once = host.AddComponent<RenderOnce>();
    once->view = cam;
    once->subject = holder;
    // Character 0 wakes on frame 1 and draws on 2, character 1 wakes on 3 and draws on 4. The step
    // of two gives each model a waking frame and a drawing frame that it shares with no other.
    once->delay = 2 + 2 * id;
    holder->SetActive(false);
    // The texture is returned before anything is in it; the picture appears once RenderOnce has
    // had its turn.
    return cam->targetTexture;
}

// ---- the item buttons --------------------------------------------------------------------------

TLX_StoreItemScript* ItemButton(engine::Transform& container, TLX_StoreManager& store, const StoreCatalogueEntry& e,
                                std::shared_ptr<engine::Texture> thumbnail) {
    RectTransform* rt = UiFactory::Object(std::string("Item_") + ToString(e.type) + "_" + std::to_string(e.id), container, {kCell, kCell});
    auto* back = rt->gameObject()->AddComponent<Image>();
    back->color = kCellColor;
    back->cornerRadius = 30;
    back->shadow = true;
    back->shadowOffset = {0, -6};
    back->shadowSoftness = 14;
    auto* button = rt->gameObject()->AddComponent<Button>();
    auto* item = rt->gameObject()->AddComponent<TLX_StoreItemScript>();
    item->itemId = e.id;
    item->itemType = e.type;
    item->price = e.price;
    item->defaultItem = e.defaultItem;
    item->displayName = e.name;
    // The outer image is also the selection mark: the script gets it with both colours, and starts
    // from the unselected one set above.
    item->background = back;
    item->selectedItemColor = kCellSelected;
    item->unselectedItemColor = kCellColor;
    item->animationClipId = e.danceId;
    item->characterPrefabId = e.characterId;
    // This is the pattern itself, for the runner to wear; the thumbnail passed in is the separate
    // tee picture. Dances and characters leave it unset.
    if (e.type == TLX_StoreItemType::Shirt) item->shirtTexture = SkinShirtTexture(e.id);
    item->btn.emplace_back(button);

    RectTransform* inner = UiFactory::Object("Inner", rt->transform());
    // Set in by 10 on every side, so the outer image shows as a frame and a change of its colour
    // reads as a border.
    inner->Stretch(10, 10, 10, 10);
    auto* innerImage = inner->gameObject()->AddComponent<Image>();
    innerImage->color = {0.12f, 0.17f, 0.38f, 1};
    innerImage->cornerRadius = 22;
    innerImage->raycastTarget = false;
    Picture(inner->transform(), "Thumbnail", std::move(thumbnail), {0, 8}, {136, 136});
    if (e.type == TLX_StoreItemType::Animation) {
        Text* name = LabelAt(inner->transform(), e.name, 30, {0, -56}, {158, 40});
        name->raycastTarget = false;
        // The name takes the same strip as the price band below, so it is handed over separately
        // from lockedPanel and the two can be shown in turn.
        item->ownedOnly = name->gameObject();
    }

    // Not owned: a dark band with the price, and a lock.
    RectTransform* locked = UiFactory::Object("Locked", rt->transform());
    At(locked, {0.5f, 0}, {0, 10}, {kCell - 20, 52});
    auto* band = locked->gameObject()->AddComponent<Image>();
    band->color = {0.05f, 0.06f, 0.18f, 0.82f};
    band->cornerRadius = 22;
    band->raycastTarget = false;
    Image* coin = Disc(locked->transform(), "Coin", {-52, 0}, 38, UiTheme::coin);
    Disc(coin->transform(), "Rim", {0, 0}, 24, UiTheme::coinShade)->shape = engine::ImageShape::Ring;
    Text* price = UiFactory::Label(locked->transform(), std::to_string(e.price), 36, UiTheme::coin, TextAnchor::MiddleLeft);
    price->rectTransform()->Stretch(82, 8, 0, 0);
    price->raycastTarget = false;
    item->priceText = price;
    // Band, lock and tick are built for every item, owned or not, because ownership and use change
    // while the store is open. The script gets each one to switch.
    item->lockedPanel = locked->gameObject();
    Image* lock = Picture(rt->transform(), "Lock", LockPicture(), {58, 58}, {54, 54});
    item->lockIcon = lock->gameObject();

    // The tick sits at the upper left and the lock at the upper right, so neither covers the
    // other: one spans -88 to -36 across, the other 31 to 85.
    Image* tick = Disc(rt->transform(), "InUse", {-62, 62}, 52, UiTheme::primary);
    Picture(tick->transform(), "Tick", TickPicture(), {0, 0}, {40, 40});
    item->inUseMark = tick->gameObject();

    // The click holds Refs to both sides, so it does nothing if the store or the item is gone.
    engine::Ref<TLX_StoreManager> storeRef(&store);
    engine::Ref<TLX_StoreItemScript> itemRef(item);
    button->onClick += [storeRef, itemRef] {
        if (auto* s = storeRef.get())
            if (auto* i = itemRef.get()) s->OnItemClicked(*i);
    };
    return item;
}

// The grid follows the sibling order the tab set, so owned items lead.
class StoreGrid : public engine::Component {
public:
    float height = 0;  // the grid's own height: rows run down from its top
    void LateUpdate() override {
        // The cells move only when the children or their order change, which changes the
        // structure of the canvas the grid is on; nothing else writes the cells' places.
        const engine::Transform* root = transform().canvasRoot();
        const std::uint64_t stamp = root ? root->structureStamp() : 0;
        const int count = transform().childCount();
        // Without a canvas root there is no stamp to compare, so the cells are then checked on
        // every frame. Otherwise the stamp, the height and the child count must all be unchanged
        // to skip the work.
        if (root && stamp == placedStamp_ && height == placedHeight_ && count == placedCount_) return;
        placedStamp_ = stamp;
        placedHeight_ = height;
        placedCount_ = count;
        const float top = height * 0.5f;
        for (int i = 0; i < count; ++i) {
            auto* rt = engine::ui_parts::Rect(*transform().GetChild(i)->gameObject());
            // A child without a rect is passed over but still uses up its index, which leaves a
            // gap in the grid.
            if (!rt) continue;
            const int col = i % kColumns, row = i / kColumns;
            // Columns are centred on the middle one and rows run down from the top. With height
            // 776, child 7 is column 2 of row 1, so x is 0 and y is 388 - 194 - 90 = 104; child 0
            // lands at (-388, 298).
            const Vector2 at{(static_cast<float>(col) - (kColumns - 1) * 0.5f) * (kCell + kCellGap),
                             top - static_cast<float>(row) * (kCell + kCellGap) - kCell * 0.5f};
            if (rt->anchoredPosition.x != at.x || rt->anchoredPosition.y != at.y) rt->anchoredPosition = at;
        }
    }

private:
    // Starting values that no real grid has, a child count of -1 among them, so the first
    // LateUpdate always places the cells.
    std::uint64_t placedStamp_ = ~std::uint64_t{0};
    float placedHeight_ = -1;
    int placedCount_ = -1;
};

// ---- the spinner ------------------------------------------------------------------------------

RandomClickScript* BuildSpinner(engine::Transform& panel, TLX_StoreManager& store, Button* storeClose) {
    RectTransform* overlay = UiFactory::Object("SpinnerPanel", panel);
    overlay->Stretch();
    auto* shade = overlay->gameObject()->AddComponent<Image>();
    shade->color = {0.03f, 0.05f, 0.16f, 0.72f};
    auto* spinner = overlay->gameObject()->AddComponent<RandomClickScript>();
    spinner->storeManager = &store;

    Image* card = UiFactory::Panel(overlay->transform(), {980, 1380});
    card->gameObject()->name = "SpinnerCard";
    card->gameObject()->AddComponent<engine::UiScaleInAnimation>();
    LabelAt(card->transform(), "LUCKY SPIN", 92, {0, 600}, {900, 120}, UiTheme::coin);
    LabelAt(card->transform(), "Win a shirt you don't own yet", 44, {0, 510}, {900, 70}, {0.85f, 0.9f, 1, 1});

    // The wheel: a ring of the fifteen shirts it can land on.
    RectTransform* wheel = UiFactory::Object("Wheel", card->transform(), {760, 760});
    wheel->anchoredPosition = {0, 80};
    Image* rim = Disc(wheel->transform(), "Rim", {0, 0}, 760, UiTheme::outline);
    Disc(rim->transform(), "Face", {0, 0}, 720, {0.10f, 0.14f, 0.32f, 1});
    // Indexed by skin number. A skin without an item in the catalogue keeps a null entry, so
    // readers must test for it.
    spinner->storeItem.resize(RandomClickScript::kSkinCount);
    // Finds the buttons that BuildStore has already put under the panel; run earlier, it would
    // leave the whole list empty.
    for (auto* item : panel.gameObject()->GetComponentsInChildren<TLX_StoreItemScript>(true))
        if (item->itemType == TLX_StoreItemType::Shirt && item->itemId < RandomClickScript::kSkinCount)
            spinner->storeItem[static_cast<std::size_t>(item->itemId)] = item;
    const int cells = RandomClickScript::kSkinCount - RandomClickScript::kFirstSkin;
    for (int i = 0; i < cells; ++i) {
        const int n = RandomClickScript::kFirstSkin + i;
        // Shares the full circle out evenly, clockwise from the top because sine gives x and
        // cosine gives y. With fifteen cells the step is 24 degrees: cell 0 is at (0, 280), cell 1
        // at about (114, 256).
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(cells);
        const Vector2 at{std::sin(a) * 280.0f, std::cos(a) * 280.0f};
        // At radius 280 a cell of 130 reaches from 215 to 345, clear of the hub's 125 and inside
        // the face's 360. Keep that in mind when changing any of these sizes.
        Image* cell = Disc(wheel->transform(), "Cell" + std::to_string(n), at, 130, kCellColor);
        Picture(cell->transform(), "Shirt", SkinThumbnail(n), {0, 0}, {100, 100});
        Image* owned = Disc(cell->transform(), "Owned", {38, -38}, 44, UiTheme::primary);
        Picture(owned->transform(), "Tick", TickPicture(), {0, 0}, {32, 32});
        // These two lists count from the first cell on the wheel, so entry i is skin kFirstSkin +
        // i, while storeItem and randonskin are indexed by the skin number itself.
        spinner->wheelCells.emplace_back(cell);
        spinner->wheelOwnedMarks.emplace_back(owned->gameObject());
    }
    Image* hub = Disc(wheel->transform(), "Hub", {0, 0}, 250, UiTheme::secondary);
    Disc(hub->transform(), "HubRim", {0, 0}, 206, UiTheme::secondaryLip);
    LabelAt(hub->transform(), "?", 140, {0, 4}, {200, 200});
    spinner->randonskin.resize(RandomClickScript::kSkinCount);
    // Filled from skin 0, including the ones before kFirstSkin that have no cell, so that the skin
    // number can be used as the index.
    for (int n = 0; n < RandomClickScript::kSkinCount; ++n) spinner->randonskin[static_cast<std::size_t>(n)] = SkinThumbnail(n);

    Button* spin = UiFactory::PrimaryButton(card->transform(), "SPIN", {520, 170});
    spin->gameObject()->name = "SpinButton";
    At(spin->gameObject()->GetComponent<RectTransform>(), {0.5f, 0.5f}, {0, -420}, {520, 170});
    // One handle serves the spin, wear, video and close buttons; each click tests it before
    // calling the script.
    engine::Ref<RandomClickScript> self(spinner);
    spin->onClick += [self] {
        if (auto* s = self.get()) s->RandomClickUnlock();
    };
    spinner->rand = spin;
    Text* note = LabelAt(card->transform(), "Pays the price of the shirt it lands on", 38, {0, -540}, {900, 60}, {0.85f, 0.9f, 1, 1});
    spinner->priceText = note;

    Button* close = UiFactory::ColoredButton(card->transform(), "X", {120, 120}, {0.93f, 0.27f, 0.33f, 1}, {0.66f, 0.12f, 0.2f, 1});
    close->gameObject()->name = "SpinnerCloseButton";
    At(close->gameObject()->GetComponent<RectTransform>(), {1, 1}, {-30, -30}, {120, 120});
    engine::Ref<engine::GameObject> overlayRef(overlay->gameObject());
    // Only hides the overlay. Everything under it stays built, so the door can open it again
    // without building anything.
    close->onClick += [overlayRef] {
        if (auto* o = overlayRef.get()) o->SetActive(false);
    };
    spinner->closebtn = close;
    // The store's close waits out a spin; the wheel has no buy button of its own.
    spinner->cbtn = storeClose;

    // The new shirt.
    RectTransform* won = UiFactory::Object("RandomSkinPanel", overlay->transform());
    won->Stretch();
    won->gameObject()->AddComponent<Image>()->color = {0.03f, 0.05f, 0.16f, 0.6f};
    Image* wonCard = UiFactory::Panel(won->transform(), {820, 900});
    wonCard->gameObject()->AddComponent<engine::UiScaleInAnimation>();
    LabelAt(wonCard->transform(), "NEW SHIRT!", 96, {0, 330}, {760, 130}, UiTheme::coin);
    Disc(wonCard->transform(), "Glow", {0, 30}, 420, {1.0f, 0.86f, 0.3f, 0.35f});
    spinner->man = Picture(wonCard->transform(), "Shirt", nullptr, {0, 30}, {340, 340});
    Button* great = UiFactory::PrimaryButton(wonCard->transform(), "WEAR IT", {480, 160});
    great->gameObject()->name = "RandomSkinCloseButton";
    At(great->gameObject()->GetComponent<RectTransform>(), {0.5f, 0.5f}, {0, -320}, {480, 160});
    great->onClick += [self] {
        if (auto* s = self.get()) s->ClosePanel();
    };
    won->gameObject()->SetActive(false);
    spinner->RandomSkinPanel = won->gameObject();

    // Not enough coins.
    RectTransform* poor = UiFactory::Object("InsufficientBalance", overlay->transform());
    poor->Stretch();
    poor->gameObject()->AddComponent<Image>()->color = {0.03f, 0.05f, 0.16f, 0.6f};
    Image* poorCard = UiFactory::Panel(poor->transform(), {820, 900});
    poorCard->gameObject()->AddComponent<engine::UiScaleInAnimation>();
    LabelAt(poorCard->transform(), "NOT ENOUGH COINS", 72, {0, 225}, {760, 110});
    LabelAt(poorCard->transform(), "Watch a video for 500 coins", 44, {0, 140}, {760, 70}, {0.85f, 0.9f, 1, 1});
    Button* getCoins = UiFactory::SecondaryButton(poorCard->transform(), "+500", {480, 160});
    getCoins->gameObject()->name = "GetCoinsButton";
    At(getCoins->gameObject()->GetComponent<RectTransform>(), {0.5f, 0.5f}, {0, -20}, {480, 160});
    getCoins->onClick += [self] {
        if (auto* s = self.get()) s->ClickOnVideoCoin();
    };
    spinner->GetCoin = getCoins;
    Button* later = UiFactory::ColoredButton(poorCard->transform(), "CLOSE", {360, 124}, {0.24f, 0.32f, 0.6f, 1}, {0.12f, 0.16f, 0.36f, 1});
    later->gameObject()->name = "InsufficientCloseButton";
    At(later->gameObject()->GetComponent<RectTransform>(), {0.5f, 0.5f}, {0, -220}, {360, 124});
    later->onClick += [self] {
        if (auto* s = self.get()) s->closeBTnClick();
    };
    // What the player has, shown each time the card opens; the video's coins are drawn in to it.
    Text* balance = UiFactory::CoinCounter(poorCard->transform(), 0);
    // CoinCounter returns the number's label, while the thing to name and place is the counter
    // around it, its parent.
    RectTransform* balanceRt = balance->transform().parent()->gameObject()->GetComponent<RectTransform>();
    balanceRt->gameObject()->name = "InsufficientBalanceCoins";
    At(balanceRt, {0.5f, 0.5f}, {0, 350}, {320, 116});
    balanceRt->gameObject()->AddComponent<OnenaleCoinSave>()->CoinText = balance;
    RectTransform* burstRt = UiFactory::Object("CoinEffectss", poorCard->transform(), {10, 10});
    burstRt->anchoredPosition = {0, -20};  // from the +500 button
    auto* burst = burstRt->gameObject()->AddComponent<UiCoinParticles>();
    auto* pull = burstRt->gameObject()->AddComponent<ParticleMoveAnimation>();
    // The counter's icon is looked up by the name "Coin"; if it is not found, the target stays
    // unset and the rest is still wired.
    if (engine::Transform* coin = balanceRt->transform().Find("Coin")) pull->target = coin->gameObject()->GetComponent<RectTransform>();
    pull->ps = burst;
    spinner->CoinEffectss = burst;
    poor->gameObject()->SetActive(false);
    spinner->InsufiicentBalance = poor->gameObject();

    // The script lives on this overlay and goes to sleep with it, so whoever opens the spinner has
    // to activate the overlay first.
    overlay->gameObject()->SetActive(false);
    return spinner;
}

}  // namespace

StoreScreen BuildStore(engine::Scene& scene, engine::Transform& parent, engine::Camera* raceCamera) {
    // Clears just the preview layer's bit and leaves the race camera's other layers alone. A null
    // camera is allowed, and then nothing is masked.
    if (raceCamera) raceCamera->cullingMask &= ~(1 << kStorePreviewLayer);
    StoreScreen out;
    RectTransform* panelRt = UiFactory::Object("StorePanel", parent);
    panelRt->Stretch();
    engine::GameObject* panel = panelRt->gameObject();
    auto* group = panel->AddComponent<engine::CanvasGroup>();
    // The panel starts invisible and untouchable through its group but stays active, so hiding it
    // this way does not stop the components on it, such as RenderOnce counting its frames.
    group->alpha = 0;
    group->interactable = false;
    group->blocksRaycasts = false;
    auto* backdrop = panel->AddComponent<Image>();
    backdrop->color = {0.10f, 0.14f, 0.34f, 0.9f};
    auto* store = panel->AddComponent<TLX_StoreManager>();
    store->_canvasGroup = group;
    out.store = store;
    out.panel = panel;

    // Header: the close button, the title, the balance.
    Text* title = LabelAt(panel->transform(), "STORE", 88, {0, 0}, {360, 130});
    // Replaces the centred placement that LabelAt gave, tying the title to the top edge.
    At(title->rectTransform(), {0.5f, 1}, {-60, -50}, {360, 130});
    Button* close = UiFactory::ColoredButton(panel->transform(), "X", {130, 130}, {0.93f, 0.27f, 0.33f, 1}, {0.66f, 0.12f, 0.2f, 1});
    close->gameObject()->name = "CloseStoreButton";
    At(close->gameObject()->GetComponent<RectTransform>(), {0, 1}, {40, -50}, {130, 130});
    out.closeButton = close;
    Text* coins = UiFactory::CoinCounter(panel->transform(), 0);
    coins->gameObject()->name = "StoreGoldText";
    coins->transform().parent()->gameObject()->GetComponent<RectTransform>()->SetPoint({1, 1}, {-40, -56}, {320, 116});
    auto* balance = panel->AddComponent<StoreBalance>();
    balance->label = coins;

    // The preview: the real runner, turning, drawn into a texture.
    TLX_StoreModelScript* model = BuildPreviewStage(scene, *panel, out.stages);
    store->storeModel = model;
    Image* stageCard = UiFactory::Panel(panel->transform(), {720, 570}, kPreviewBack, 60);
    stageCard->gameObject()->name = "PreviewCard";
    At(stageCard->rectTransform(), {0.5f, 1}, {0, -190}, {720, 570});
    Disc(stageCard->transform(), "Spot", {0, 10}, 470, {0.45f, 0.6f, 0.95f, 1});
    // The image holds the camera's own texture, so it follows the turning runner with no copying.
    // Without a preview camera it gets no sprite.
    Picture(stageCard->transform(), "PreviewImage", model->previewCamera ? model->previewCamera->targetTexture : nullptr, {0, 24},
            {480, 520});
    Text* name = LabelAt(stageCard->transform(), "", 52, {0, -240}, {640, 76});
    name->outlineThickness = 6;
    store->selectedNameText = name;

    // The tabs.
    const TLX_StoreItemType order[kStoreItemTypeCount] = {TLX_StoreItemType::Shirt, TLX_StoreItemType::Animation,
                                                          TLX_StoreItemType::Character};
    // Types, labels and object names run in parallel, and typeDatas is filled in the same order.
    // StoreStaging counts on it too: its SelectTab(0), (1) and (2) mean shirts, dances and
    // characters.
    const char* tabLabels[kStoreItemTypeCount] = {"SHIRTS", "DANCES", "CHARACTERS"};
    const char* tabNames[kStoreItemTypeCount] = {"ShirtsTab", "DancesTab", "CharactersTab"};
    RectTransform* tabRow = UiFactory::Object("Tabs", panel->transform());
    At(tabRow, {0.5f, 1}, {0, -770}, {1020, 150});
    RectTransform* grids = UiFactory::Object("Grids", panel->transform());
    At(grids, {0.5f, 1}, {0, -935}, {1020, kGridHeight});

    const std::vector<StoreCatalogueEntry> catalogue = LoadStoreCatalogue();
    // One slot per character, so entries that share a model also share its picture, its stand and
    // its turn to be drawn.
    std::vector<std::shared_ptr<engine::Texture>> characterThumbs(Characters::kCharacterCount);
    for (int t = 0; t < kStoreItemTypeCount; ++t) {
        TLX_ItemTypeData data;
        data.type = order[t];
        RectTransform* tab = UiFactory::Object(tabNames[t], tabRow->transform(), store->unselectedTabSize);
        // Puts the three tabs at -340, 0 and 340; the t - 1 centres the row only while there are
        // three.
        tab->anchoredPosition = {static_cast<float>(t - 1) * 340.0f, 0};
        auto* tabImage = tab->gameObject()->AddComponent<Image>();
        tabImage->cornerRadius = 40;
        tabImage->shadow = true;
        tabImage->color = store->unselectedTabColor;
        Text* label = UiFactory::Label(tab->transform(), tabLabels[t], 48);
        label->rectTransform()->Stretch(16, 16, 0, 0);
        label->bestFit = true;
        label->minFontSize = 28;
        label->raycastTarget = false;
        // No handler is added here; the trigger goes to the manager in data, along with the image
        // and rect it needs to restyle the tab.
        data.tab = tab->gameObject()->AddComponent<engine::EventTrigger>();
        data.tabImage = tabImage;
        data.tabRect = tab;

        RectTransform* container = UiFactory::Object(std::string(tabNames[t]) + "Items", grids->transform());
        // All three containers fill the same rectangle, so their items would lie on top of each
        // other if more than one were shown.
        container->Stretch();
        container->gameObject()->AddComponent<StoreGrid>()->height = kGridHeight;
        data.itemContainer = container->gameObject();
        for (const StoreCatalogueEntry& e : catalogue) {
            // Keeps the catalogue's order within the type, which is also the order in which the
            // grid first lays the cells out.
            if (e.type != data.type) continue;
            std::shared_ptr<engine::Texture> thumb;
            if (e.type == TLX_StoreItemType::Shirt) {
                thumb = SkinThumbnail(e.id);
            } else if (e.type == TLX_StoreItemType::Animation) {
                thumb = DancePicture(e.danceId);
            } else {
                // Used directly as an index, so characterId has to be from 0 up to but not
                // including kCharacterCount.
                auto& slot = characterThumbs[static_cast<std::size_t>(e.characterId)];
                if (!slot) slot = CharacterThumbnail(scene, *panel, e.characterId, out.stages);
                thumb = slot;
            }
            ItemButton(container->transform(), *store, e, thumb);
        }
        store->typeDatas.push_back(std::move(data));
    }

    // The buy button and, for shirts, the spinner's door.
    Button* buy = UiFactory::PrimaryButton(panel->transform(), "", {460, 170});
    buy->gameObject()->name = "BuyButton";
    At(buy->gameObject()->GetComponent<RectTransform>(), {0.5f, 0}, {170, 60}, {460, 170});
    // The button is made with an empty text; word, coin and price go on its face as separate
    // parts, so the price can change on its own.
    engine::Transform& face = buy->targetGraphic->transform();
    Text* buyLabel = LabelAt(face, "BUY", 60, {-110, 0}, {180, 100});
    Image* buyCoin = Disc(face, "Coin", {30, 0}, 70, UiTheme::coin);
    Disc(buyCoin->transform(), "Rim", {0, 0}, 46, UiTheme::coinShade)->shape = engine::ImageShape::Ring;
    Text* buyPrice = UiFactory::Label(face, "0", 60, UiTheme::text, TextAnchor::MiddleLeft);
    buyPrice->rectTransform()->SetPoint({0.5f, 0.5f}, {140, 0}, {160, 100});
    buyPrice->bestFit = true;
    buyPrice->minFontSize = 30;
    (void)buyLabel;
    store->buyButton = buy;
    store->buyButtonPriceText = buyPrice;
    // Starts hidden: nothing is selected yet, so there is no price to show.
    buy->gameObject()->SetActive(false);

    Button* spinDoor = UiFactory::SecondaryButton(panel->transform(), "LUCKY SPIN", {400, 170});
    spinDoor->gameObject()->name = "LuckySpinButton";
    At(spinDoor->gameObject()->GetComponent<RectTransform>(), {0.5f, 0}, {-270, 60}, {400, 170});

    store->shirtsOnly = spinDoor->gameObject();
    // Must follow the tab loop, because the wheel collects the shirt buttons made there. The
    // store's close button goes along for the spinner script to hold.
    out.spinner = BuildSpinner(panel->transform(), *store, close);
    engine::Ref<engine::GameObject> spinnerRef(out.spinner->gameObject());
    engine::Ref<RandomClickScript> spinnerScript(out.spinner);
    spinDoor->onClick += [spinnerRef, spinnerScript] {
        // The overlay is activated first, so the script is awake when RefreshWheel brings the
        // wheel up to date with what is owned now.
        if (auto* s = spinnerRef.get()) s->SetActive(true);
        if (auto* s = spinnerScript.get()) s->RefreshWheel();
    };
    return out;
}

}  // namespace GameUI
