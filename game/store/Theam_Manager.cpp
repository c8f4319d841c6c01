/*
 * Unlocks, equips and paints nine sea themes and builds the panel that picks between them. UNLOCK
 * goes through Striker to the ad service, whose reward callback, set in Awake, comes back through
 * Theam to save the unlock, tint the water and lift the cover. USE goes to EquipPlay, which saves
 * the choice and swaps the pattern texture. State lives in PlayerPrefs, where a theme's entry
 * counts as set when its value equals the theme's own index. Slot k of each array belongs to theme
 * k.
 */
#include "game/store/Theam_Manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/services/AdManager.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "game/progression/PrefKeys.h"

namespace {
namespace Keys = DataScripts::PrefKeys;
using engine::PlayerPrefs;

engine::Color Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

std::string Key(const char* prefix, int k) { return prefix + std::to_string(k); }

void SetShown(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

engine::Color Theam_Manager::RestoreColor(int k) {
    static const engine::Color colors[kThemes] = {Rgb(191, 255, 255), Rgb(191, 255, 255), Rgb(255, 255, 224),
                                                  Rgb(0, 206, 224),   Rgb(0, 255, 206),   Rgb(189, 243, 255),
                                                  Rgb(146, 201, 255), Rgb(0, 84, 166),    Rgb(118, 1, 124)};
    return colors[std::clamp(k, 0, kThemes - 1)];
}

engine::Color Theam_Manager::UnlockColor(int k) { return k == 1 ? Rgb(255, 255, 224) : RestoreColor(k); }

// A missing entry reads as 0, so theme 0 is unlocked from the first run, while theme 3 reads 0,
// not 3, and stays locked until 3 is saved.
bool Theam_Manager::IsUnlocked(int k) { return PlayerPrefs::GetInt(Key(Keys::StrikerSavePrefix, k), 0) == k; }

void Theam_Manager::Awake() {
    engine::Ref<Theam_Manager> self(this);
    // The callback is handed to the ad service, so it holds a weak handle rather than this: a
    // reward that arrives after the manager is destroyed finds null and does nothing.
    AdManager::SetThemeUnlockGrant([self](int k) {
        if (auto* m = self.get()) m->Theam(k);
    });
    const int selected = PlayerPrefs::GetInt(Keys::SelectedFrame, 0);
    for (int k = 0; k < kThemes; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (PlayerPrefs::GetInt(Key(Keys::EquipStrikerPrefix, k), 0) == k && Mat) Mat->SetMainTexture(tx[i]);
        // The USE button and the IN USE mark share one spot on the card, so they are set as
        // opposites. With nothing saved, SelectedFrame reads 0 and theme 0 is marked.
        if (auto* b = Equip[i].get()) b->gameObject()->SetActive(k != selected);
        SetShown(EquipEquipped[i].get(), k == selected);
    }
    GetStriker();
}

void Theam_Manager::GetStriker() {
    for (int k = 0; k < kThemes; ++k) {
        if (!IsUnlocked(k)) continue;
        if (water) water->SetColor("_DeepColor", RestoreColor(k));
        SetShown(Black_obj[static_cast<std::size_t>(k)].get(), false);
        if (Mat) Mat->SetMainTexture(tx[static_cast<std::size_t>(k)]);
    }
}

// Only asks for the video: nothing is saved or shown as unlocked here. The name counts from one,
// so k = 3 asks for "Striker4". An index out of range or a missing ad service ends in the warning.
void Theam_Manager::Striker(int k) {
    // The facade's reward unlocks the theme through Theam(k) once the video is watched.
    if (k >= 0 && k < 9)
        if (AdManager* ads = AdManager::instance.get()) {
            ads->ShowRewardAd("Striker" + std::to_string(k + 1));
            return;
        }
    engine::Log::Warning("Theam_Manager: no advertisement available for \"Striker" + std::to_string(k + 1) + "\"; theme " +
                         std::to_string(k) + " stays locked");
}

// Saving k under its own key is what makes IsUnlocked(k) true. An index out of range is dropped
// before it can reach a save or an array.
void Theam_Manager::Theam(int k) {
    if (k < 0 || k >= kThemes) return;
    if (water) water->SetColor("_DeepColor", UnlockColor(k));
    PlayerPrefs::SetInt(Key(Keys::StrikerSavePrefix, k), k);
    SetShown(Black_obj[static_cast<std::size_t>(k)].get(), false);
}

// Walks every theme, not just the chosen one, so exactly one card ends up marked in use and the
// rest get their USE button back: with i = 4, cards 0 to 3 and 5 to 8 take the else branch. The
// deep-water colour is not touched.
void Theam_Manager::EquipPlay(int i) {
    if (i < 0 || i >= kThemes) return;
    for (int k = 0; k < kThemes; ++k) {
        const auto at = static_cast<std::size_t>(k);
        if (k == i) {
            PlayerPrefs::SetInt(Keys::SelectedFrame, i);
            PlayerPrefs::SetInt(Key(Keys::EquipStrikerPrefix, i), i);
            if (auto* b = Equip[at].get()) b->gameObject()->SetActive(false);
            SetShown(EquipEquipped[at].get(), true);
            PlayerPrefs::SetInt(Key(Keys::StrikerSavePrefix, i), i);  // equipping counts as unlocking
            if (Mat) Mat->SetMainTexture(tx[at]);
        } else {
            if (auto* b = Equip[at].get()) b->gameObject()->SetActive(true);
            SetShown(EquipEquipped[at].get(), false);
        }
    }
}

// Writes the saves only; covers already on screen stay until GetStriker or Theam hides them.
void Theam_Manager::unlockThemes() {
    for (int k = 0; k < kThemes; ++k) PlayerPrefs::SetInt(Key(Keys::StrikerSavePrefix, k), k);
}

namespace GameUI {

std::shared_ptr<engine::Texture> ThemePattern(int k) {
    static std::array<std::shared_ptr<engine::Texture>, Theam_Manager::kThemes> cache;
    // Clamped first, because k picks the cache slot and is also copied into the painter, which can
    // run after this function has returned. Callers asking for the same k share one texture, so a
    // change to its settings reaches all of them.
    k = std::clamp(k, 0, Theam_Manager::kThemes - 1);
    auto& slot = cache[static_cast<std::size_t>(k)];
    if (slot) return slot;
    constexpr int n = 64;
    // Painted when first drawn.
    slot = engine::Texture::Painted(n, n, [k](std::vector<engine::Color32>& px) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float u = static_cast<float>(x) / n, v = static_cast<float>(y) / n;
                const float t = 6.2831853f;
                float light = 1.0f;  // 1: the water's own colour
                // Each pattern repeats a whole number of times across u and v, or is symmetric
                // about the centre as the rings are, so opposite edges meet when the texture
                // repeats. A fractional frequency would show seams.
                switch (k) {
                    case 1: light = 0.82f + 0.18f * (std::sin(u * t * 2) * std::sin(v * t * 2) > 0 ? 1.0f : 0.0f); break;  // tiles
                    case 2: light = 0.78f + 0.22f * (0.5f + 0.5f * std::sin((u + 0.25f * std::sin(v * t)) * t * 3)); break;  // ripples
                    case 3: light = std::hypot(std::fmod(u * 4, 1.0f) - 0.5f, std::fmod(v * 4, 1.0f) - 0.5f) < 0.18f ? 1.0f : 0.8f; break;
                    case 4: light = std::fmod(u * 4 + v * 4, 1.0f) < 0.5f ? 1.0f : 0.84f; break;  // stripes
                    case 5: light = 0.8f + 0.2f * std::fabs(std::sin(u * t * 2 + std::sin(v * t * 2) * 1.5f)); break;  // waves
                    // With 64 pixels and 8 cells, each cell is 8 pixels wide and steps by 0.125,
                    // so 0.12 catches only its first pixel: the lines are one pixel thick.
                    case 6: light = (std::fmod(u * 8, 1.0f) < 0.12f || std::fmod(v * 8, 1.0f) < 0.12f) ? 0.8f : 1.0f; break;  // grid
                    case 7: light = 0.8f + 0.2f * (0.5f + 0.5f * std::cos(std::hypot(u - 0.5f, v - 0.5f) * t * 4)); break;  // rings
                    case 8: light = (std::fabs(std::fmod(u * 4, 1.0f) - 0.5f) + std::fabs(std::fmod(v * 4, 1.0f) - 0.5f)) < 0.3f ? 1.0f : 0.8f; break;
                    default: break;
                }
                // Clamping before the cast keeps the value within a byte. The cast drops the
                // fraction, so 0.82 becomes 209 and 1.0 becomes 255.
                const auto c = static_cast<std::uint8_t>(std::clamp(light, 0.0f, 1.0f) * 255.0f);
                px[static_cast<std::size_t>(y * n + x)] = {c, c, c, 255};
            }
    });
    slot->SetWrapMode(engine::WrapMode::Repeat);
    return slot;
}

namespace {
using engine::Color;
using engine::Image;
using engine::RectTransform;
using engine::UiTheme;
namespace UiFactory = engine::UiFactory;

engine::Text* LabelAt(engine::Transform& parent, const std::string& text, float size, engine::Vector2 at, engine::Vector2 box,
                      Color color = UiTheme::text) {
    engine::Text* t = UiFactory::Label(parent, text, size, color);
    t->rectTransform()->SetPoint({0.5f, 0.5f}, at, box);
    t->bestFit = true;
    t->minFontSize = 24;
    t->raycastTarget = false;
    return t;
}
}  // namespace

Theam_Manager* BuildThemePanel(engine::Scene& scene, engine::Transform& parent, std::shared_ptr<engine::Material> water,
                               engine::Button*& closeButton) {
    RectTransform* root = UiFactory::Object("ThemePanel", parent);
    root->Stretch();
    root->gameObject()->AddComponent<Image>()->color = {0.06f, 0.08f, 0.24f, 0.9f};
    // The manager stays awake while its panel is hidden: the saved theme applies at start.
    auto* themes = scene.CreateGameObject("Theam_Manager")->AddComponent<Theam_Manager>();
    // One material serves as both Mat and water, so the pattern and the deep-water colour land on
    // the same surface.
    themes->Mat = water;
    themes->water = water;
    engine::Text* title = UiFactory::Label(root->transform(), "SEA THEMES", 90, UiTheme::coin);
    title->rectTransform()->SetPoint({0.5f, 1}, {0, -60}, {700, 120});
    engine::Button* close = UiFactory::ColoredButton(root->transform(), "X", {130, 130}, {0.93f, 0.27f, 0.33f, 1}, {0.66f, 0.12f, 0.2f, 1});
    close->gameObject()->name = "ThemeCloseButton";
    close->gameObject()->GetComponent<RectTransform>()->SetPoint({0, 1}, {40, -50}, {130, 130});
    closeButton = close;
    engine::Ref<Theam_Manager> self(themes);
    for (int k = 0; k < Theam_Manager::kThemes; ++k) {
        const auto at = static_cast<std::size_t>(k);
        themes->tx[at] = ThemePattern(k);
        Image* card = UiFactory::Panel(root->transform(), {300, 380}, UiTheme::panel, 40);
        card->gameObject()->name = "Theme" + std::to_string(k);
        // Three columns by three rows around the middle: k = 5 is column 2, row 1, giving x = 330
        // and y = 0. k / 3 must stay an integer division, or cards in the same row would sit at
        // different heights.
        card->rectTransform()->anchoredPosition = {static_cast<float>(k % 3 - 1) * 330.0f, 420.0f - static_cast<float>(k / 3) * 420.0f};
        RectTransform* swatch = UiFactory::Object("Swatch", card->transform(), {240, 200});
        swatch->anchoredPosition = {0, 60};
        auto* swatchImage = swatch->gameObject()->AddComponent<Image>();
        swatchImage->sprite = themes->tx[at];
        swatchImage->color = Color::Lerp({0.24f, 0.64f, 0.9f, 1}, Theam_Manager::RestoreColor(k), 0.45f);
        swatchImage->raycastTarget = false;
        engine::Button* use = UiFactory::PrimaryButton(card->transform(), "USE", {220, 120});
        use->gameObject()->name = "EquipTheme" + std::to_string(k);
        use->gameObject()->GetComponent<RectTransform>()->SetPoint({0.5f, 0.5f}, {0, -110}, {220, 120});
        use->onClick += [self, k] {
            if (auto* t = self.get()) t->EquipPlay(k);
        };
        themes->Equip[at] = use;
        engine::Text* inUse = LabelAt(card->transform(), "IN USE", 52, {0, -110}, {240, 100}, UiTheme::primary);
        themes->EquipEquipped[at] = inUse->gameObject();
        // Locked: a dark cover that asks for the video.
        RectTransform* cover = UiFactory::Object("Locked", card->transform());
        cover->Stretch();
        auto* coverImage = cover->gameObject()->AddComponent<Image>();
        coverImage->color = {0.03f, 0.04f, 0.14f, 0.78f};
        coverImage->cornerRadius = 40;
        LabelAt(cover->transform(), "LOCKED", 50, {0, 60}, {260, 80});
        engine::Button* watch = UiFactory::SecondaryButton(cover->transform(), "UNLOCK", {240, 120});
        watch->gameObject()->name = "UnlockTheme" + std::to_string(k);
        watch->gameObject()->GetComponent<RectTransform>()->SetPoint({0.5f, 0.5f}, {0, -110}, {240, 120});
        watch->onClick += [self, k] {
            if (auto* t = self.get()) t->Striker(k);
        };
        themes->Black_obj[at] = cover->gameObject();
    }
    root->gameObject()->SetActive(false);
    return themes;
}

}  // namespace GameUI
