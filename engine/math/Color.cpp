/*
 * Converts colours between RGB and HSV and between linear and sRGB values. The HSV pair splits the
 * hue circle into six sectors, and gamma() and linear() apply opposite curves to r, g and b.
 */
#include "engine/math/Color.h"

#include <cmath>

namespace engine {
namespace {

// The straight piece also takes negative input, keeping it away from pow. Linear 0.5 gives about
// 0.735.
float toSrgb(float c) {
    if (c <= 0.0031308f) return 12.92f * c;
    return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

float toLinear(float c) {
    if (c <= 0.04045f) return c / 12.92f;
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

Color Color::HSVToRGB(float h, float s, float v) {
    if (s <= 0.0f) return {v, v, v, 1.0f};
    const float sector = Mathf::Repeat(h, 1.0f) * 6.0f;  // 0..6, one unit per primary/secondary
    // Rounding in Repeat could bring sector up to 6, so the index is held at 5. For h = 0.5, i = 3
    // and f = 0, giving cyan at full s and v.
    const int i = Mathf::Clamp(Mathf::FloorToInt(sector), 0, 5);
    const float f = sector - static_cast<float>(i);
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
        case 0:
            return {v, t, p, 1.0f};
        case 1:
            return {q, v, p, 1.0f};
        case 2:
            return {p, v, t, 1.0f};
        case 3:
            return {p, q, v, 1.0f};
        case 4:
            return {t, p, v, 1.0f};
        default:
            return {v, p, q, 1.0f};
    }
}

void Color::RGBToHSV(const Color& rgb, float& h, float& s, float& v) {
    const float max = rgb.maxColorComponent();
    const float min = Mathf::Min(Mathf::Min(rgb.r, rgb.g), rgb.b);
    const float delta = max - min;
    v = max;
    s = max > 0.0f ? delta / max : 0.0f;
    if (delta <= 0.0f) {
        h = 0.0f;  // grey: hue is undefined, report red
        return;
    }
    float sector;
    if (max == rgb.r) {
        sector = (rgb.g - rgb.b) / delta;
        // Hues between magenta and red come out negative: (1, 0, 0.5) gives -0.5, then 5.5.
        if (sector < 0.0f) sector += 6.0f;
    } else if (max == rgb.g) {
        sector = 2.0f + (rgb.b - rgb.r) / delta;
    } else {
        sector = 4.0f + (rgb.r - rgb.g) / delta;
    }
    h = sector / 6.0f;
    // A tiny negative sector plus 6 can round to 6, so hue 1 is folded back to 0.
    if (h >= 1.0f) h -= 1.0f;
}

Color Color::gamma() const { return {toSrgb(r), toSrgb(g), toSrgb(b), a}; }

Color Color::linear() const { return {toLinear(r), toLinear(g), toLinear(b), a}; }

}  // namespace engine
