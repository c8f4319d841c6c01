/*
 * Shows one slot of the opponent search: a mannequin with a name on a plate above it.
 * BuildSearchingPlayer assembles the slot with the mannequin, name and plate hidden or empty.
 * SetPlayer then fits the name and sizes the plate, but leaves showing the mannequin to whoever
 * holds the actor, and ResetPlayer hides everything again for reuse. The name and its plate are
 * kept on the slot's layer throughout.
 */
#include "game/ui/TLX_SearchingPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/TextMesh.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/scene/Characters.h"

void TLX_SearchingPlayer::SetPlayer(const std::string& pName) {
    engine::TextMesh* text = playerName.get();
    if (!text) return;
    text->text = pName;
    // Back to full size before measuring, so a short name that follows a long one does not inherit
    // its reduced size.
    text->characterSize = nameSize;
    text->Rebuild();
    // Long names shrink to their slot rather than run into the neighbours'.
    if (text->width() > maxNameWidth && text->width() > 0) {
        // Scales by the ratio of slot to text: a name twice as wide as allowed gets half the size.
        // The rebuild after it is needed for the plate below to use the new width.
        text->characterSize = nameSize * maxNameWidth / text->width();
        text->Rebuild();
    }
    if (engine::SpriteRenderer* plate = namePlate.get()) {
        // An empty name hides the plate, which would otherwise still show a small pill from the
        // padding alone.
        plate->SetEnabled(!pName.empty());
        plate->size = {text->width() + text->characterSize * 0.9f, text->characterSize * 1.35f};
    }
    KeepNameOnLayer();
}

// Repeated each frame so that the label follows when the slot's layer is changed after the name
// was set.
void TLX_SearchingPlayer::LateUpdate() { KeepNameOnLayer(); }

void TLX_SearchingPlayer::KeepNameOnLayer() {
    if (engine::TextMesh* text = playerName.get())
        GameUI::SetLayerRecursively(*text->gameObject(), gameObject()->layer());
}

// Switches off the renderers of every model, not just the selected one, and sets the actor's
// visible flag to match. The name's size is left as it is because SetPlayer restores it.
void TLX_SearchingPlayer::ResetPlayer() {
    if (TLX_ActorControllerBase* a = actor.get()) {
        for (const auto& ref : a->characters)
            if (TLX_CharacterBase* model = ref.get()) model->SetRenderersEnabled(false);
        a->_visible = false;
    }
    if (engine::TextMesh* text = playerName.get()) {
        text->text.clear();
        text->Rebuild();
    }
    if (engine::SpriteRenderer* plate = namePlate.get()) plate->SetEnabled(false);
}

namespace GameUI {
namespace {

// A soft-edged pill, three times as wide as tall.
std::shared_ptr<engine::Texture> PlateTexture() {
    // Painted once and shared by all slots; later calls return the same texture.
    static std::shared_ptr<engine::Texture> texture;
    if (texture) return texture;
    constexpr int w = 96, h = 32;
    // Painted when first drawn.
    texture = engine::Texture::Painted(w, h, [](std::vector<engine::Color32>& pixels) {
        // Alpha depends on the distance to the nearest point of a line along the middle, from x 16
        // to x 80. A top pixel at x 48 is 15.5 away, so its alpha is 16 - 15.5 = 0.5, stored as
        // 127; the corner pixel is about 21.9 away and stays clear. The colour is plain white so
        // that the sprite's own colour can tint it.
        const float r = h * 0.5f;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float cx = std::clamp(px, r, w - r);
                const float d = std::hypot(px - cx, py - r);
                const float a = std::clamp(r - d, 0.0f, 1.0f);
                pixels[static_cast<std::size_t>(y * w + x)] = {255, 255, 255, static_cast<unsigned char>(a * 255)};
            }
    });
    return texture;
}

}  // namespace

// Sets the object and then everything below it, so the plate, a child of the label, is reached as
// well.
void SetLayerRecursively(engine::GameObject& object, int layer) {
    object.SetLayer(layer);
    for (engine::Transform* child : object.transform().children())
        SetLayerRecursively(*child->gameObject(), layer);
}

TLX_SearchingPlayer* BuildSearchingPlayer(engine::Scene& scene, engine::Transform& parent,
                                          int index) {
    engine::GameObject* slotObject =
        scene.CreateGameObject("SearchingPlayer" + std::to_string(index), &parent);
    auto* slot = slotObject->AddComponent<TLX_SearchingPlayer>();

    // The mannequin: the four models under one root sharing one shirt material, as a racer
    // carries them, turned to face the viewer.
    engine::GameObject* root = scene.CreateGameObject("Mannequin", &slotObject->transform());
    root->transform().SetLocalRotation(engine::Quaternion::Euler(0, 180, 0));
    const std::vector<engine::Ref<TLX_CharacterBase>> models = Characters::SpawnModels(scene, root->transform());
    // Display only: nothing of it collides, falls or casts onto the course it floats over.
    for (auto* collider : root->GetComponentsInChildren<engine::Collider>(true))
        collider->SetEnabled(false);
    for (auto* body : root->GetComponentsInChildren<engine::Rigidbody>(true)) {
        body->SetUseGravity(false);
        body->SetIsKinematic(true);
    }
    for (auto* r : root->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        r->castShadows = false;
        r->receiveShadows = false;
    }
    auto* actor = root->AddComponent<TLX_ActorControllerBase>();
    actor->characters = models;
    // Null when no models were spawned.
    actor->SelectedCharacter = models.empty() ? nullptr : models.front();
    actor->SetVisible(false);
    slot->actor = actor;

    engine::GameObject* label = scene.CreateGameObject("PlayerName", &slotObject->transform());
    label->transform().SetLocalPosition({0, 1.22f, 0});
    auto* text = label->AddComponent<engine::TextMesh>();
    text->characterSize = slot->nameSize;
    text->anchor = engine::TextMeshAnchor::Center;
    slot->playerName = text;

    // Parented to the label so that it moves with the name and gets its layer through
    // KeepNameOnLayer.
    engine::GameObject* plateObject = scene.CreateGameObject("NamePlate", &label->transform());
    plateObject->transform().SetLocalPosition({0, 0, 0.02f});  // just behind the glyphs
    auto* plate = plateObject->AddComponent<engine::SpriteRenderer>();
    plate->sprite = PlateTexture();
    plate->color = {0.06f, 0.08f, 0.24f, 0.62f};
    // Stays off until SetPlayer receives a name that is not empty.
    plate->SetEnabled(false);
    slot->namePlate = plate;
    return slot;
}

}  // namespace GameUI
