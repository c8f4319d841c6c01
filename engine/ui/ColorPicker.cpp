/*
 * Keeps a colour as hue, saturation and value and mirrors it in two generated textures, two
 * handles and a preview. Presses and drags go through Pick and, like SetColor, end in SetHSV,
 * which cleans the values, stores them and calls Refresh before raising onColorChanged. Refresh
 * creates the textures if needed and refills the square when the hue has moved.
 */
#include "engine/ui/ColorPicker.h"

#include <cmath>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void ColorPicker::Awake() { EnsureTextures(); }

void ColorPicker::EnsureTextures() {
    if (!strip_) {
        constexpr int kStrip = 128;
        std::vector<Color32> px(4 * kStrip);
        for (int y = 0; y < kStrip; ++y)
            for (int x = 0; x < 4; ++x)
                px[static_cast<std::size_t>(y * 4 + x)] = Color::HSVToRGB(static_cast<float>(y) / (kStrip - 1), 1, 1);
        strip_ = std::make_shared<Texture>(4, kStrip, std::move(px));
    }
    if (!square_) square_ = std::make_shared<Texture>(kSquareSize, kSquareSize);
}

void ColorPicker::BakeSquare() {
    EnsureTextures();
    std::vector<Color32> px(static_cast<std::size_t>(kSquareSize * kSquareSize));
    // Dividing by 63 rather than 64 lets the last column and row reach full saturation and value.
    const float step = 1.0f / (kSquareSize - 1);
    for (int y = 0; y < kSquareSize; ++y)
        for (int x = 0; x < kSquareSize; ++x)
            px[static_cast<std::size_t>(y * kSquareSize + x)] =
                Color::HSVToRGB(h_, static_cast<float>(x) * step, static_cast<float>(y) * step);
    square_->SetPixels(std::move(px));
    bakedHue_ = h_;
}

Color ColorPicker::color() const { return Color::HSVToRGB(h_, s_, v_); }

void ColorPicker::SetColor(const Color& c, bool notify) {
    float h = 0, s = 0, v = 0;
    Color::RGBToHSV(c, h, s, v);
    // Greys have no hue: keep the strip where it was.
    if (s <= 1e-4f || v <= 1e-4f) h = h_;
    SetHSV(h, s, v, notify);
}

void ColorPicker::SetHSV(float h, float s, float v, bool notify) {
    // NaN and infinities become 0, since a stored NaN would count as a change on every call and
    // never pass the rebake test in Refresh.
    auto clean = [](float x) { return std::isfinite(x) ? Mathf::Clamp01(x) : 0.0f; };
    h = clean(h);
    s = clean(s);
    v = clean(v);
    const bool changed = h != h_ || s != s_ || v != v_;
    h_ = h;
    s_ = s;
    v_ = v;
    Refresh();
    if (changed && notify) onColorChanged.Raise(color());
}

void ColorPicker::Refresh() {
    // Set up from code before it wakes (inside a scene build) works too.
    EnsureTextures();
    // bakedHue_ starts at -1, outside the hue range, so the first refresh fills the square; later
    // saturation or value changes reuse it.
    if (std::fabs(bakedHue_ - h_) > 1e-4f) BakeSquare();
    if (Image* sq = svArea.get()) {
        sq->sprite = square_;
        sq->color = Color::white();
    }
    if (Image* hs = hueStrip.get()) {
        hs->sprite = strip_;
        hs->color = Color::white();
    }
    if (RectTransform* hnd = svHandle.get()) hnd->anchorMin = hnd->anchorMax = {s_, v_};
    if (RectTransform* hnd = hueHandle.get()) hnd->anchorMin = hnd->anchorMax = {0.5f, h_};
    if (Image* p = preview.get()) p->color = color();
}

void ColorPicker::OnPointerDown(const PointerEventData& e) {
    // The area is fixed at the press, so a drag that leaves it keeps steering the same control.
    dragging_ = Area::None;
    if (!interactable) return;
    if (svArea && svArea->rectTransform() && svArea->rectTransform()->ContainsScreenPoint(e.position))
        dragging_ = Area::Square;
    else if (hueStrip && hueStrip->rectTransform() && hueStrip->rectTransform()->ContainsScreenPoint(e.position))
        dragging_ = Area::Hue;
    Pick(e.position);
}

void ColorPicker::OnDrag(const PointerEventData& e) { Pick(e.position); }

void ColorPicker::Pick(Vector2 p) {
    if (dragging_ == Area::Square && svArea && svArea->rectTransform()) {
        const Rect r = svArea->rectTransform()->screenRect();
        // With r.x 100 and width 200, a pointer at 150 gives saturation 0.25, and one at 340 gives
        // 1.2, which SetHSV clamps to 1. Passing h_ through keeps the hue even at black or grey.
        if (r.width > 0 && r.height > 0) SetHSV(h_, (p.x - r.x) / r.width, (p.y - r.y) / r.height);
    } else if (dragging_ == Area::Hue && hueStrip && hueStrip->rectTransform()) {
        const Rect r = hueStrip->rectTransform()->screenRect();
        if (r.height > 0) SetHSV((p.y - r.y) / r.height, s_, v_);
    }
}

}  // namespace engine
