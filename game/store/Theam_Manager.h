#pragma once
// The unlockable themes: nine sea patterns, each a texture for the water plus a deep-water
// colour. A theme unlocks with a watched advertisement ("Striker1" .. "Striker9") and is then
// equipped; both are saved ("StrikerSave" + k, "EquipStriker" + k, "SelectedFrame").
#include <array>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"

namespace engine {
class Button;
class Material;
class Texture;
}  // namespace engine

class Theam_Manager : public engine::Component {
public:
    static constexpr int kThemes = 9;

    std::array<engine::Ref<engine::Button>, kThemes> Equip;
    std::array<engine::Ref<engine::GameObject>, kThemes> EquipEquipped, Black_obj;
    std::array<std::shared_ptr<engine::Texture>, kThemes> tx;
    std::shared_ptr<engine::Material> Mat, water;

    // The deep-water colours of each theme when restored at start and when unlocked.
    static engine::Color RestoreColor(int k);
    static engine::Color UnlockColor(int k);
    static bool IsUnlocked(int k);

    // Asks for the rewarded advertisement that unlocks theme k ("Striker" + (k + 1)).
    void Striker(int k);
    // The advertisement's reward: theme k unlocks (its texture waits for the equip).
    void Theam(int k);
    void EquipPlay(int i);
    void GetStriker();
    void unlockThemes();

    void Awake() override;
};

namespace GameUI {
// The nine sea patterns, painted once; theme 0 is the plain sea.
std::shared_ptr<engine::Texture> ThemePattern(int k);
// The theme picker inside the main menu, hidden; `water` is the sea's material.
Theam_Manager* BuildThemePanel(engine::Scene& scene, engine::Transform& parent, std::shared_ptr<engine::Material> water,
                               engine::Button*& closeButton);
}  // namespace GameUI
