/*
 * Builds the UI widgets as small trees of scene objects, and plays a scale pop on objects that
 * appear. The factories stack Object, AddImage and Label, and the interactive ones add their
 * component to the root last, once the parts it points to exist. Decorative images stop being
 * raycast targets, so the root's own image takes the pointer for them. The animation is separate:
 * OnEnable restarts its clock, Update advances it, and both get the scale from ScaleAt.
 */
#include "engine/ui/UiTheme.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

namespace UiFactory {
namespace {

Image* AddImage(RectTransform* rt, Color color, float radius = 0) {
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->color = color;
    img->cornerRadius = radius;
    return img;
}

// Transparent, but catches the pointer over the whole widget.
void AddHitArea(RectTransform* rt) { AddImage(rt, Color::clear()); }

// Outline and shadow grow with the type within limits. Size 56 gets a 4.2 outline and a shadow
// 4.48 down; size 28 would get 2.1 and 2.24, so the floors of 2.5 and 3 apply. The outline stops
// growing at 8, from about size 107.
void StyleLabel(Text* t, float fontSize) {
    t->fontSize = fontSize;
    t->bold = true;
    t->outline = true;
    t->outlineColor = UiTheme::outline;
    t->outlineThickness = std::clamp(fontSize * 0.075f, 2.5f, 8.0f);
    t->shadow = true;
    t->shadowOffset = {0, -std::max(3.0f, fontSize * 0.08f)};
}

}  // namespace

Canvas* CreateCanvas(Scene& scene, const std::string& name, int sortingOrder) {
    GameObject* go = scene.CreateGameObject(name);
    go->AddComponent<RectTransform>();
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    return c;
}

// The new object joins the parent's scene. `size` is the real size only while the anchors
// coincide; callers that stretch the rect afterwards replace it.
RectTransform* Object(const std::string& name, Transform& parent, Vector2 size) {
    GameObject* go = parent.gameObject()->scene().CreateGameObject(name, &parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    return rt;
}

Image* Panel(Transform& parent, Vector2 size, Color color, float radius, bool shadow) {
    Image* img = AddImage(Object("Panel", parent, size), color, radius);
    img->shadow = shadow;
    return img;
}

// The text fills its parent. Callers that need margins call Stretch again on the returned text's
// rect.
Text* Label(Transform& parent, const std::string& text, float fontSize, Color color, TextAnchor alignment) {
    RectTransform* rt = Object("Label", parent);
    rt->Stretch();
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->text = text;
    t->color = color;
    t->alignment = alignment;
    StyleLabel(t, fontSize);
    return t;
}

Button* ColoredButton(Transform& parent, const std::string& label, Vector2 size, Color face, Color lip) {
    // A requested height of 90 becomes 120, and the font size below is worked out from the raised
    // value.
    size.y = std::max(size.y, UiTheme::minTouchHeight);
    constexpr float kLip = 14.0f;
    RectTransform* root = Object("Button", parent, size);
    Image* lipImage = AddImage(root, lip, UiTheme::buttonRadius);
    lipImage->shadow = true;
    lipImage->shadowOffset = {0, -10};
    lipImage->shadowSoftness = 22;

    // The face is inset by kLip on one side, so a 14-unit strip of the root's lip-coloured image
    // stays visible.
    RectTransform* faceRt = Object("Face", root->transform());
    faceRt->Stretch(0, 0, kLip, 0);
    Image* faceImage = AddImage(faceRt, face, UiTheme::buttonRadius);
    faceImage->raycastTarget = false;

    // The gloss covers the upper 48% of the face, trimmed by its negative sizeDelta. On a 520x150
    // button the face is 136 high, so the gloss comes out 496 wide and about 53 high.
    RectTransform* gloss = Object("Gloss", faceRt->transform());
    gloss->anchorMin = {0, 0.52f};
    gloss->anchorMax = {1, 1};
    gloss->anchoredPosition = {0, -6};
    gloss->sizeDelta = {-24, -12};
    Image* glossImage = AddImage(gloss, {1, 1, 1, 0.18f}, UiTheme::buttonRadius - 10);
    glossImage->raycastTarget = false;

    // 38% of the height: 57 for a 150-high button, capped at 64 from a height of about 169.
    Text* text = Label(faceRt->transform(), label, std::min(size.y * 0.38f, 64.0f));
    text->rectTransform()->Stretch(24, 24, 0, 0);
    text->bestFit = true;
    text->minFontSize = 28;

    auto* b = root->gameObject()->AddComponent<Button>();
    b->targetGraphic = faceImage;
    return b;
}

Button* PrimaryButton(Transform& parent, const std::string& label, Vector2 size) {
    return ColoredButton(parent, label, size, UiTheme::primary, UiTheme::primaryLip);
}

Button* SecondaryButton(Transform& parent, const std::string& label, Vector2 size) {
    return ColoredButton(parent, label, size, UiTheme::secondary, UiTheme::secondaryLip);
}

Toggle* ToggleSwitch(Transform& parent, const std::string& label, bool on, float width) {
    RectTransform* root = Object("Toggle", parent, {width, UiTheme::minTouchHeight});
    // The hit area spans the whole width, so a press on the label counts as well as one on the
    // box.
    AddHitArea(root);
    RectTransform* box = Object("Box", root->transform(), {100, 100});
    box->SetPoint({0, 0.5f}, {8, 0}, {100, 100});
    Image* boxImage = AddImage(box, UiTheme::primary, 28);
    boxImage->shadow = true;
    boxImage->shadowOffset = {0, -6};
    boxImage->shadowSoftness = 14;
    boxImage->raycastTarget = false;
    Text* check = Label(box->transform(), "\xE2\x9C\x93", 78);  // U+2713 check mark
    // Label names its object "Label"; renaming this one tells it apart from the caption created
    // next.
    check->gameObject()->name = "Check";
    Text* text = Label(root->transform(), label, 54, UiTheme::text, TextAnchor::MiddleLeft);
    // The 140 inset keeps the caption clear of the 100-wide box at the left end.
    text->rectTransform()->Stretch(140, 0, 0, 0);

    auto* t = root->gameObject()->AddComponent<Toggle>();
    // The parts are connected before SetIsOn, so the toggle already has them when its state is
    // set.
    t->targetGraphic = boxImage;
    t->graphic = check;
    t->pressedScale = 0.96f;
    t->SetIsOn(on, false);
    // SetIsOn skips work when the value is unchanged; the looks must match "off" too.
    check->gameObject()->SetActive(on);
    boxImage->color = on ? t->onColor : t->offColor;
    return t;
}

Slider* SliderBar(Transform& parent, float width, float min, float max, float value) {
    RectTransform* root = Object("Slider", parent, {width, UiTheme::minTouchHeight});
    // The visible track is only 36 high; this transparent image makes the full 120 height respond
    // to the pointer.
    AddHitArea(root);
    RectTransform* track = Object("Track", root->transform());
    // The anchors span the parent's width at mid-height, so the sizeDelta adds nothing to the
    // width and gives the height outright. The radius of 18 is half of 36, which makes the ends
    // round.
    track->anchorMin = {0, 0.5f};
    track->anchorMax = {1, 0.5f};
    track->sizeDelta = {0, 36};
    AddImage(track, UiTheme::track, 18)->raycastTarget = false;
    RectTransform* fill = Object("Fill", track->transform());
    // With a zero sizeDelta the anchors alone decide the size: here the left half of the track,
    // 300 units of a 600-wide slider.
    fill->anchorMin = {0, 0};
    fill->anchorMax = {0.5f, 1};
    fill->sizeDelta = {0, 0};
    fill->pivot = {0, 0.5f};
    AddImage(fill, UiTheme::primary, 18)->raycastTarget = false;
    RectTransform* handle = Object("Handle", track->transform(), {88, 88});
    Image* knob = AddImage(handle, Color::white());
    knob->shape = ImageShape::Circle;
    knob->shadow = true;
    knob->cornerRadius = 0;
    knob->shadowOffset = {0, -6};
    knob->shadowSoftness = 12;
    knob->raycastTarget = false;
    RectTransform* dot = Object("Dot", handle->transform(), {36, 36});
    Image* dotImage = AddImage(dot, UiTheme::primaryLip);
    dotImage->shape = ImageShape::Circle;
    dotImage->raycastTarget = false;

    auto* s = root->gameObject()->AddComponent<Slider>();
    s->fillRect = fill;
    s->handleRect = handle;
    s->targetGraphic = knob;
    s->pressedScale = 1.0f;
    // The range goes first so that the value is set with the caller's limits already in place.
    s->SetRange(min, max);
    s->SetValue(value, false);
    return s;
}

InputField* TextField(Transform& parent, const std::string& placeholder, Vector2 size) {
    size.y = std::max(size.y, UiTheme::minTouchHeight);
    RectTransform* root = Object("InputField", parent, size);
    Image* bg = AddImage(root, UiTheme::field, 30);
    bg->shadow = true;
    bg->shadowOffset = {0, -6};
    bg->shadowSoftness = 14;

    // Both texts share the same insets and font size, so typed text starts where the placeholder
    // did. The font is 40% of the raised height, 52 for a height of 130, and capped at 56 from
    // 140. StyleLabel is not used, so dark type on the pale field gets no outline from here.
    auto makeText = [&](const char* name, Color color) {
        RectTransform* rt = Object(name, root->transform());
        rt->Stretch(36, 36, 0, 0);
        auto* t = rt->gameObject()->AddComponent<Text>();
        t->fontSize = std::min(size.y * 0.4f, 56.0f);
        t->color = color;
        t->alignment = TextAnchor::MiddleLeft;
        t->bold = true;
        return t;
    };
    Text* ph = makeText("Placeholder", UiTheme::placeholder);
    ph->text = placeholder;
    Text* text = makeText("Text", UiTheme::fieldText);
    // The caret is a child of the typed text and 1.15 times its font size: 59.8 high for size 52.
    RectTransform* caret = Object("Caret", text->transform(), {6, text->fontSize * 1.15f});
    caret->SetPoint({0, 0.5f}, {0, 0}, {6, text->fontSize * 1.15f});
    Image* caretImage = AddImage(caret, UiTheme::fieldText, 3);
    caretImage->raycastTarget = false;

    auto* f = root->gameObject()->AddComponent<InputField>();
    f->targetGraphic = bg;
    f->textComponent = text;
    f->placeholder = ph;
    f->caret = caretImage;
    f->pressedScale = 0.98f;
    // Zero alpha keeps the caret invisible until something raises it; its object stays active.
    caretImage->color.a = 0;
    return f;
}

ColorPicker* Picker(Transform& parent, Vector2 size) {
    RectTransform* root = Object("ColorPicker", parent, size);
    AddImage(root, UiTheme::panelInner, 32);
    // Leaves 24 above and below. At the default 560x440 the square and strip are 392 high, and 24
    // + 392 + 84 + 24 takes 524 of the width, leaving 36 between them. A width under the height
    // plus 84 would make them overlap.
    const float inner = size.y - 48;
    RectTransform* square = Object("Square", root->transform());
    square->SetPoint({0, 0.5f}, {24, 0}, {inner, inner});
    Image* sq = AddImage(square, Color::white(), 0);
    // The square and the strip both pass the pointer on to the root's image, so the one picker
    // there serves both areas.
    sq->raycastTarget = false;
    RectTransform* sqHandle = Object("SquareHandle", square->transform(), {56, 56});
    Image* ring = AddImage(sqHandle, Color::white());
    ring->shape = ImageShape::Ring;
    ring->shadow = true;
    ring->shadowSoftness = 8;
    ring->shadowOffset = {0, -3};
    ring->raycastTarget = false;

    RectTransform* hue = Object("Hue", root->transform());
    hue->SetPoint({1, 0.5f}, {-24, 0}, {84, inner});
    Image* strip = AddImage(hue, Color::white(), 0);
    strip->raycastTarget = false;
    RectTransform* hueHandle = Object("HueHandle", hue->transform(), {108, 30});
    Image* bar = AddImage(hueHandle, Color::white(), 15);
    bar->shadow = true;
    bar->shadowSoftness = 8;
    bar->shadowOffset = {0, -3};
    bar->raycastTarget = false;

    auto* p = root->gameObject()->AddComponent<ColorPicker>();
    p->svArea = sq;
    p->hueStrip = strip;
    p->svHandle = sqHandle;
    p->hueHandle = hueHandle;
    // Set after the areas and handles are connected, so the picker has them when it takes its
    // starting green.
    p->SetHSV(0.33f, 0.75f, 0.85f, false);
    return p;
}

Text* CoinCounter(Transform& parent, int coins) {
    RectTransform* root = Object("Coins", parent, {320, 116});
    // The radius is half the height of 116, which gives the pill round ends.
    Image* pill = AddImage(root, {0.07f, 0.09f, 0.24f, 0.72f}, 58);
    pill->raycastTarget = false;
    RectTransform* coin = Object("Coin", root->transform());
    coin->SetPoint({0, 0.5f}, {6, 0}, {104, 104});
    Image* disc = AddImage(coin, UiTheme::coin);
    disc->shape = ImageShape::Circle;
    disc->shadow = true;
    disc->shadowSoftness = 10;
    disc->shadowOffset = {0, -5};
    disc->raycastTarget = false;
    RectTransform* rim = Object("Rim", coin->transform());
    rim->Stretch(14, 14, 14, 14);
    Image* ring = AddImage(rim, UiTheme::coinShade);
    ring->shape = ImageShape::Ring;
    ring->raycastTarget = false;
    Text* amount = Label(root->transform(), std::to_string(coins), 64, UiTheme::coin, TextAnchor::MiddleLeft);
    // The coin ends at 110, so the amount starts 16 units after it. A long number can shrink to
    // size 30 to stay inside.
    amount->rectTransform()->Stretch(126, 20, 0, 0);
    amount->bestFit = true;
    amount->minFontSize = 30;
    return amount;
}

}  // namespace UiFactory

// The first 60% eases out from 0.8 to 1.05, the rest settles to 1; both parts are level where they
// meet, so the peak has no jerk. For a duration of 0.25, time 0.075 gives 0.9875, 0.15 gives the
// peak and 0.2 gives 1.025. A zero or negative duration returns 1 before the division, and a
// negative time counts as 0.
float UiScaleInAnimation::ScaleAt(float t, float duration) {
    if (duration <= 0 || t >= duration) return 1.0f;
    const float u = std::max(0.0f, t / duration);
    if (u < 0.6f) {
        const float x = u / 0.6f;
        return Mathf::LerpUnclamped(0.8f, 1.05f, 1 - (1 - x) * (1 - x));
    }
    return Mathf::LerpUnclamped(1.05f, 1.0f, Mathf::SmoothStep(0, 1, (u - 0.6f) / 0.4f));
}

// Applies the starting scale at once, so the object does not show at its old size before the first
// Update. Each enabling replays the pop.
void UiScaleInAnimation::OnEnable() {
    elapsed_ = 0;
    const float s = ScaleAt(0, duration);
    transform().SetLocalScale({s, s, 1});
}

// The check comes before the clock moves, so the frame that passes the end still runs and sets the
// scale to exactly 1. Later frames leave the scale alone; until then any other scale on the object
// is overwritten.
void UiScaleInAnimation::Update() {
    if (!playing()) return;
    elapsed_ += Time::unscaledDeltaTime();
    const float s = ScaleAt(elapsed_, duration);
    transform().SetLocalScale({s, s, 1});
}

}  // namespace engine
