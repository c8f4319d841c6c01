/*
 * Builds one screen that shows the interface widgets side by side in different states, drawn over
 * the course showcase. Texts, ranks, coins and fill amounts are fixed sample values. Small helpers
 * turn design coordinates, counted right and down from the parent's top left corner, into anchored
 * positions, and another assembles a leaderboard row. The build function calls them from top to
 * bottom inside one BeginBuild and EndBuild pair, hanging everything but the top bar under the
 * sheet's panel.
 */
#include "game/scene/UiSampleSheet.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "game/scene/Showcase.h"

namespace GameScene {
namespace {

using engine::Color;
using engine::RectTransform;
using engine::TextAnchor;
using engine::Transform;
using engine::UiTheme;
using engine::Vector2;
namespace UiFactory = engine::UiFactory;

// Places a widget by its top left corner, in units from the parent's top left.
template <class T>
T* At(T* widget, float x, float y) {
    // Anchor and pivot both sit at the top left, where y grows upwards, so y is negated: (40, 290)
    // puts the corner 40 to the right of and 290 below the parent's corner. The size stays as the
    // factory made it.
    auto* rt = widget->template GetComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {x, -y};
    return widget;
}

engine::Text* Caption(Transform& parent, const std::string& text, float x, float y, float width,
                      float size = 40, TextAnchor align = TextAnchor::MiddleLeft) {
    engine::Text* t = UiFactory::Label(parent, text, size, UiTheme::text, align);
    auto* rt = t->rectTransform();
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    rt->anchoredPosition = {x, -y};
    // The box is a little taller than the letters: size 40 gives a height of 52.
    rt->sizeDelta = {width, size * 1.3f};
    return t;
}

void LeaderboardRow(Transform& list, int rank, const std::string& name, int coins, Color accent) {
    engine::Image* row = UiFactory::Panel(list, {440, 92}, UiTheme::panelInner, 26, false);
    auto* le = row->gameObject()->AddComponent<engine::LayoutElement>();
    // The column that holds the rows controls its children's height, so the row states its height
    // here as well as in the panel's size.
    le->preferredHeight = 92;
    engine::Image* badge = UiFactory::Panel(row->transform(), {68, 68}, accent, 34, false);
    badge->GetComponent<RectTransform>()->SetPoint({0, 0.5f}, {14, 0}, {68, 68});
    UiFactory::Label(badge->transform(), std::to_string(rank), 40);
    engine::Text* who = UiFactory::Label(row->transform(), name, 38, UiTheme::text, TextAnchor::MiddleLeft);
    // The badge ends at 14 + 68 = 82, so the name starts at 100 to stay clear of it.
    who->rectTransform()->Stretch(100, 150, 0, 0);
    engine::Text* amount = UiFactory::Label(row->transform(), std::to_string(coins), 38, UiTheme::coin,
                                            TextAnchor::MiddleRight);
    amount->rectTransform()->Stretch(250, 24, 0, 0);
}

}  // namespace

void BuildUiSampleSheet(engine::Scene& scene) {
    // The course comes first and outside this function's own build, so the BeginBuild and EndBuild
    // pair below encloses the interface objects only.
    BuildCourseShowcase(scene);
    scene.BeginBuild();
    engine::Canvas* canvas = UiFactory::CreateCanvas(scene, "UI Sample Sheet");
    Transform& root = canvas->transform();

    // Top bar: level pill on the left, coins on the right.
    engine::Image* levelPill = UiFactory::Panel(root, {300, 116}, {0.07f, 0.09f, 0.24f, 0.72f}, 58, false);
    levelPill->GetComponent<RectTransform>()->SetPoint({0, 1}, {36, -40}, {300, 116});
    UiFactory::Label(levelPill->transform(), "LEVEL 12", 52);
    engine::Text* coins = UiFactory::CoinCounter(root, 1250);
    // CoinCounter hands back the text with the number, so the object to place is that text's
    // parent. The negative offsets count inwards from the top right corner.
    coins->transform().parent()->gameObject()->GetComponent<RectTransform>()->SetPoint({1, 1}, {-36, -40}, {330, 116});

    // The sheet itself: a rounded panel that pops in.
    engine::Image* panel = UiFactory::Panel(root, {1000, 1700});
    panel->GetComponent<RectTransform>()->SetPoint({0.5f, 0}, {0, 50}, {1000, 1700});
    panel->gameObject()->AddComponent<engine::UiScaleInAnimation>();
    Transform& p = panel->transform();

    Caption(p, "UI SAMPLE SHEET", 40, 34, 920, 84);
    Caption(p, "Heading at 56", 40, 148, 600, 56);
    engine::Text* body = Caption(p, "Body text at 36, regular weight, no outline", 40, 222, 920, 36);
    body->bold = false;
    body->outline = false;
    body->color = {0.86f, 0.9f, 1.0f, 1.0f};

    // The sheet has two columns: 40 + 440 ends at 480, the second runs from 520 to 960, which
    // leaves margins and a gap of 40 on the panel's 1000.
    At(UiFactory::PrimaryButton(p, "PLAY", {440, 150}), 40, 290);
    At(UiFactory::SecondaryButton(p, "SHOP", {440, 150}), 520, 290);
    engine::Button* pressed = At(UiFactory::PrimaryButton(p, "PRESSED", {440, 150}), 40, 470);
    pressed->PreviewState(engine::SelectionState::Pressed);
    engine::Button* locked = At(UiFactory::SecondaryButton(p, "LOCKED", {440, 150}), 520, 470);
    locked->interactable = false;

    At(UiFactory::ToggleSwitch(p, "Music", true, 440), 40, 650);
    At(UiFactory::ToggleSwitch(p, "Vibration", false, 440), 520, 650);

    Caption(p, "Volume", 40, 800, 300, 44);
    engine::Slider* volume = At(UiFactory::SliderBar(p, 620, 0, 100, 65), 320, 780);
    volume->SetWholeNumbers(true);

    // The same field twice: one holds text, the other stays empty to show its placeholder.
    At(UiFactory::TextField(p, "Your name", {440, 130}), 40, 930)->SetText("Speedy", false);
    At(UiFactory::TextField(p, "Your name", {440, 130}), 520, 930);

    // Fills at 0.65: a radial ring and a progress bar.
    RectTransform* ring = At(UiFactory::Object("Timer", p, {210, 210}), 40, 1100);
    engine::Image* track = ring->gameObject()->AddComponent<engine::Image>();
    track->shape = engine::ImageShape::Ring;
    track->color = UiTheme::track;
    RectTransform* ringFill = UiFactory::Object("Fill", ring->transform());
    ringFill->Stretch();
    engine::Image* arc = ringFill->gameObject()->AddComponent<engine::Image>();
    arc->shape = engine::ImageShape::Ring;
    arc->color = UiTheme::coin;
    arc->type = engine::ImageType::Filled;
    arc->fillMethod = engine::FillMethod::Radial360;
    arc->fillAmount = 0.65f;
    // This text is typed in, not computed, so it must change together with fillAmount. The bar
    // below has the same tie: 13 / 20 = 0.65.
    UiFactory::Label(ring->transform(), "65%", 50);

    Caption(p, "LEVEL PROGRESS", 290, 1110, 670, 44);
    engine::Image* bar = At(UiFactory::Panel(p, {670, 70}, UiTheme::track, 35, false), 290, 1180);
    engine::Image* barFill = UiFactory::Panel(bar->transform(), {670, 70}, UiTheme::primary, 35, false);
    barFill->GetComponent<RectTransform>()->Stretch();
    barFill->type = engine::ImageType::Filled;
    barFill->fillMethod = engine::FillMethod::Horizontal;
    barFill->fillAmount = 0.65f;
    UiFactory::Label(bar->transform(), "13 / 20", 40);

    // A column of rows laid out by a vertical group, and the colour picker beside it.
    RectTransform* list = At(UiFactory::Object("Leaderboard", p, {440, 300}), 40, 1350);
    // Three rows of 92 and two gaps of 12 come to exactly 300, the height of the list. A fourth
    // row or a wider gap needs a taller list.
    auto* column = list->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    column->spacing = 12;
    column->childControlWidth = true;
    column->childControlHeight = true;
    column->childForceExpandHeight = false;
    LeaderboardRow(list->transform(), 1, "Speedy", 980, UiTheme::coin);
    LeaderboardRow(list->transform(), 2, "Bolt", 720, {0.75f, 0.8f, 0.9f, 1.0f});
    LeaderboardRow(list->transform(), 3, "Zoom", 540, {0.85f, 0.55f, 0.3f, 1.0f});

    engine::ColorPicker* picker = At(UiFactory::Picker(p, {440, 300}), 520, 1350);
    engine::Image* swatch = UiFactory::Panel(picker->transform(), {70, 70}, Color::white(), 35, false);
    swatch->GetComponent<RectTransform>()->SetPoint({1, 1}, {-120, -16}, {70, 70});
    // The picker gets its swatch before SetColor, so it already knows the preview when the first
    // colour arrives.
    picker->preview = swatch;
    picker->SetColor({0.98f, 0.36f, 0.52f}, false);

    scene.EndBuild();
}

}  // namespace GameScene
