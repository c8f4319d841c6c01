/*
 * Gives colour values in two forms, with arithmetic and blending that work channel by channel.
 * Color does its arithmetic in floats and does not clamp the results, so sums may pass 1 and
 * differences may go below 0. Color32 holds bytes, and clamping and rounding happen when a value
 * enters it. The two convert into each other implicitly, so a Color can be passed where a Color32
 * is wanted, at the cost of precision and anything outside 0..1.
 */
#pragma once
// Float RGBA colours (usually 0..1, may exceed 1 for HDR) and 8-bit Color32 for vertex/texture
// data.
#include <cassert>
#include <cstdint>

#include "engine/math/Mathf.h"

namespace engine {

struct Color {
    // Opaque black by default: a forgotten alpha should not make things vanish.
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    // Indices 0 to 3 are r, g, b and a. The reference allows writing a channel through its index.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 4);
        return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a));
    }
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 4);
        return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a));
    }

    static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color yellow() { return {1.0f, 1.0f, 0.0f, 1.0f}; }
    static constexpr Color cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
    static constexpr Color grey() { return gray(); }
    // Black with zero alpha, unlike a default Color, which is opaque.
    static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }

    // t outside 0..1 extrapolates: from 0.2 to 0.6, t = 2 gives 1.0. Alpha is blended like the
    // other channels.
    static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }
    static constexpr Color Lerp(const Color& x, const Color& y, float t) {
        return LerpUnclamped(x, y, Mathf::Clamp01(t));
    }

    // h, s, v in 0..1 (h wraps); alpha is 1.
    static Color HSVToRGB(float h, float s, float v);
    // Alpha is not reported, so a round trip through HSVToRGB comes back opaque.
    static void RGBToHSV(const Color& rgb, float& h, float& s, float& v);

    // Perceived brightness (Rec. 601 weights).
    constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    // Alpha is left out, so an opaque dark colour still reports a small value.
    constexpr float maxColorComponent() const { return Mathf::Max(Mathf::Max(r, g), b); }
    // sRGB transfer curve on r, g, b; alpha stays linear. gamma(): linear -> sRGB.
    Color gamma() const;
    // The inverse of gamma(): sRGB to linear, so 0.5 becomes about 0.214.
    Color linear() const;

    constexpr Color& operator+=(const Color& o) {
        r += o.r;
        g += o.g;
        b += o.b;
        a += o.a;
        return *this;
    }
    constexpr Color& operator-=(const Color& o) {
        r -= o.r;
        g -= o.g;
        b -= o.b;
        a -= o.a;
        return *this;
    }
    constexpr Color& operator*=(const Color& o) {
        r *= o.r;
        g *= o.g;
        b *= o.b;
        a *= o.a;
        return *this;
    }
    // Alpha is scaled too: halving an opaque colour leaves alpha at 0.5. To dim only the colour,
    // set alpha again afterwards.
    constexpr Color& operator*=(float s) {
        r *= s;
        g *= s;
        b *= s;
        a *= s;
        return *this;
    }
};

constexpr Color operator+(const Color& x, const Color& y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
constexpr Color operator-(const Color& x, const Color& y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
// Channel by channel, as for a tint: white leaves the other colour as it is, and a zero channel
// removes that channel.
constexpr Color operator*(const Color& x, const Color& y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
constexpr Color operator*(const Color& c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
constexpr Color operator*(float s, const Color& c) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
constexpr Color operator/(const Color& c, float s) { return {c.r / s, c.g / s, c.b / s, c.a / s}; }
// Approximate, like the vectors: squared RGBA distance below 1e-10.
constexpr bool operator==(const Color& x, const Color& y) {
    // Alpha counts as much as colour here. A gap of 0.000005 in one channel gives 2.5e-11 and
    // compares equal, while 0.00002 gives 4e-10 and does not. NaN in any channel makes the result
    // false.
    const Color d = x - y;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}

struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    constexpr Color32() = default;
    constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_ = 255)
        : r(r_), g(g_), b(b_), a(a_) {}
    // Clamped to 0..1 and rounded to the nearest step.
    constexpr Color32(const Color& c)  // NOLINT(google-explicit-constructor)
        : r(toByte(c.r)), g(toByte(c.g)), b(toByte(c.b)), a(toByte(c.a)) {}
    // Byte 255 maps to exactly 1 and byte 128 to about 0.502. Going back through toByte restores
    // the same byte.
    constexpr operator Color() const {  // NOLINT(google-explicit-constructor)
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }

    // t may lie outside 0..1; lerpByte then stops each channel at 0 or 255, so it cannot wrap.
    static constexpr Color32 LerpUnclamped(const Color32& x, const Color32& y, float t) {
        return {lerpByte(x.r, y.r, t), lerpByte(x.g, y.g, t), lerpByte(x.b, y.b, t),
                lerpByte(x.a, y.a, t)};
    }
    static constexpr Color32 Lerp(const Color32& x, const Color32& y, float t) {
        return LerpUnclamped(x, y, Mathf::Clamp01(t));
    }

  private:
    static constexpr std::uint8_t toByte(float f) {
        // NaN fails both comparisons in Clamp; treat it as 0 rather than casting garbage.
        if (!(f == f)) return 0;
        // Adding 0.5 before the cast, which drops the fraction, rounds to nearest: 0.5 gives
        // 127.5, then 128. The clamp keeps the sum at 255.5 or less, so it fits a byte.
        return static_cast<std::uint8_t>(Mathf::Clamp01(f) * 255.0f + 0.5f);
    }
    static constexpr std::uint8_t lerpByte(std::uint8_t x, std::uint8_t y, float t) {
        // y - x is computed as int, so it can be negative: from 200 to 100 at t = 0.25 gives 175.
        const float v = Mathf::Clamp(x + (y - x) * t, 0.0f, 255.0f);
        return static_cast<std::uint8_t>(v + 0.5f);
    }
};

// Exact, unlike the comparison for Color, since bytes carry no rounding noise.
constexpr bool operator==(const Color32& x, const Color32& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

}  // namespace engine
