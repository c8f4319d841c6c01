/*
 * Picks a set of sky and water colours and writes it into two materials by property name. Start
 * chooses a random place in the list and applies it through ChangeTheme, which also steps the
 * index, so each later call moves on to the next set and wraps at the end. The single-colour
 * setters overwrite the same materials without changing the list, so the next ChangeTheme replaces
 * their edits. UpdateColors goes the other way, reading a set out of two test materials and
 * appending it.
 */
#include "game/store/Themes.h"

#include "engine/render/Material.h"
#include "game/progression/TLX_FirebaseController.h"

namespace {
const bool kReset = engine::StaticResets::Register([] { qo_theam_m::Instance.reset(); });

engine::Color Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }
}  // namespace

std::vector<qo_theam> qo_theam_m::DefaultThemes() {
    // Values are positional and follow qo_t_color: sky top, middle, bottom, cloud top, far water,
    // main water. Reordering that struct's members would silently swap colours. The first row is
    // the set used whenever DynamicThemeOn is off.
    return {
        {{Rgb(92, 163, 245), Rgb(214, 237, 255), Rgb(158, 199, 230), Rgb(255, 255, 255), Rgb(148, 235, 250), Rgb(61, 163, 230)}},
        {{Rgb(120, 110, 205), Rgb(255, 190, 150), Rgb(255, 160, 120), Rgb(255, 230, 210), Rgb(255, 196, 170), Rgb(90, 110, 200)}},
        {{Rgb(110, 200, 225), Rgb(225, 255, 240), Rgb(180, 235, 215), Rgb(255, 255, 250), Rgb(160, 250, 220), Rgb(30, 170, 170)}},
        {{Rgb(60, 100, 150), Rgb(170, 200, 215), Rgb(120, 150, 170), Rgb(225, 230, 240), Rgb(110, 190, 200), Rgb(20, 95, 130)}},
        {{Rgb(80, 60, 150), Rgb(240, 170, 220), Rgb(190, 130, 200), Rgb(255, 220, 245), Rgb(200, 170, 250), Rgb(90, 60, 170)}},
    };
}

void qo_theam_m::Awake() {
    if (Instance && Instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    Instance = engine::Ref<qo_theam_m>(this);
}

void qo_theam_m::OnDestroy() {
    // A duplicate rejected in Awake is destroyed too; without this check it would clear the
    // surviving manager's Instance.
    if (Instance.get() == this) Instance.reset();
}

void qo_theam_m::Start() {
    if (!themes.empty()) themeIndex = engine::Random::Range(0, static_cast<int>(themes.size()));
    ChangeTheme();
}

void qo_theam_m::ChangeTheme() {
    if (themes.empty()) {
        if (!warnedEmpty_) engine::Log::Warning("qo_theam_m: the theme list is empty; the sky and water keep their colours");
        warnedEmpty_ = true;
        return;
    }
    const int count = static_cast<int>(themes.size());
    // The double remainder keeps even a negative index in range: with 5 sets, -1 % 5 is -1, and
    // adding 5 gives 4, while 7 gives 2.
    const int set = TLX_FirebaseController::DynamicThemeOn ? ((themeIndex % count) + count) % count : 0;
    const qo_t_color& c = themes[static_cast<std::size_t>(set)].themeColorSet;
    if (skyBoxMaterial) {
        skyBoxMaterial->SetColor("_SkyColor", c.skyBoxTop);
        skyBoxMaterial->SetColor("_EquatorColor", c.skyBoxMid);
        skyBoxMaterial->SetColor("_GroundColor", c.skyBoxBottom);
        skyBoxMaterial->SetColor("_CloudsLightColor", c.CloudTop);
        skyBoxMaterial->SetColor("_CloudsShadowColor", c.skyBoxTop);
    }
    if (waterMaterial) {
        waterMaterial->SetColor("_Color", c.waterFar);
        waterMaterial->SetColor("_DeepColor", c.waterMain);
    }
    applied_ = set;
    themeIndex += 1;
}

void qo_theam_m::UpdateSkyBoxTopColor(const engine::Color& color) {
    if (!skyBoxMaterial) return;
    skyBoxMaterial->SetColor("_SkyColor", color);
    // Cloud shadows follow the sky's top colour, as in ChangeTheme, so both are written together.
    skyBoxMaterial->SetColor("_CloudsShadowColor", color);
}
void qo_theam_m::UpdateSkyBoxMidColor(const engine::Color& color) {
    if (skyBoxMaterial) skyBoxMaterial->SetColor("_EquatorColor", color);
}
void qo_theam_m::UpdateSkyBoxBottompColor(const engine::Color& color) {
    if (skyBoxMaterial) skyBoxMaterial->SetColor("_GroundColor", color);
}
void qo_theam_m::UpdateCloudTopColor(const engine::Color& color) {
    if (skyBoxMaterial) skyBoxMaterial->SetColor("_CloudsLightColor", color);
}
void qo_theam_m::UpdateWaterFarColor(const engine::Color& color) {
    if (waterMaterial) waterMaterial->SetColor("_Color", color);
}
void qo_theam_m::UpdateWaterMainColor(const engine::Color& color) {
    if (waterMaterial) waterMaterial->SetColor("_DeepColor", color);
}

void qo_theam_m::UpdateColors() {
    // Both are required so that a set is never stored half filled. The new entry joins the
    // rotation: after the five defaults it becomes index 5.
    if (!testSkyMaterial || !testWaterMaterial) {
        engine::Log::Warning("qo_theam_m: UpdateColors needs both test materials; no set captured");
        return;
    }
    qo_theam t;
    t.themeColorSet.skyBoxTop = testSkyMaterial->GetColor("_SkyColor");
    t.themeColorSet.skyBoxMid = testSkyMaterial->GetColor("_EquatorColor");
    t.themeColorSet.skyBoxBottom = testSkyMaterial->GetColor("_GroundColor");
    t.themeColorSet.CloudTop = testSkyMaterial->GetColor("_CloudsLightColor");
    t.themeColorSet.waterFar = testWaterMaterial->GetColor("_Color");
    t.themeColorSet.waterMain = testWaterMaterial->GetColor("_DeepColor");
    themes.push_back(t);
}

namespace GameUI {
qo_theam_m* AddThemes(engine::Scene& scene, std::shared_ptr<engine::Material> sky, std::shared_ptr<engine::Material> water) {
    auto* themes = scene.CreateGameObject("Themes")->AddComponent<qo_theam_m>();
    // Start reads the list and writes the materials, so these fields must be filled before it
    // runs.
    themes->skyBoxMaterial = std::move(sky);
    themes->waterMaterial = std::move(water);
    themes->themes = qo_theam_m::DefaultThemes();
    return themes;
}
}  // namespace GameUI
