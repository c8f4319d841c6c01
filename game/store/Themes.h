#pragma once
// The sky-and-water colour themes: a list of colour sets for the sky dome and the water, one
// applied at start-up and the next at every new season (or always the first, unless the
// tunable DynamicThemeOn is set). The tuning panel edits each colour live.
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Color.h"

namespace engine {
class Material;
}

struct qo_t_color {
    engine::Color skyBoxTop, skyBoxMid, skyBoxBottom, CloudTop, waterFar, waterMain;
};

struct qo_theam {
    qo_t_color themeColorSet{};
};

class qo_theam_m : public engine::Component {
public:
    static inline engine::Ref<qo_theam_m> Instance;

    std::shared_ptr<engine::Material> waterMaterial, skyBoxMaterial;
    std::vector<qo_theam> themes;
    std::shared_ptr<engine::Material> testSkyMaterial, testWaterMaterial;
    int themeIndex = 0;

    void ChangeTheme();
    void UpdateSkyBoxTopColor(const engine::Color& color);
    void UpdateSkyBoxMidColor(const engine::Color& color);
    void UpdateSkyBoxBottompColor(const engine::Color& color);
    void UpdateCloudTopColor(const engine::Color& color);
    void UpdateWaterFarColor(const engine::Color& color);
    void UpdateWaterMainColor(const engine::Color& color);
    void UpdateColors();
    // The set the last ChangeTheme applied, -1 before the first.
    int appliedSet() const { return applied_; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The game's seasons of colour: a clear day, a warm evening, a mint morning, a stormy
    // teal and a violet dusk.
    static std::vector<qo_theam> DefaultThemes();

private:
    int applied_ = -1;
    bool warnedEmpty_ = false;
};

namespace GameUI {
// The theme manager of the main scene over its sky and water materials, with the game's sets.
qo_theam_m* AddThemes(engine::Scene& scene, std::shared_ptr<engine::Material> sky, std::shared_ptr<engine::Material> water);
}
