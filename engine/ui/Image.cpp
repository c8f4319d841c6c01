#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiAtlas.h"

namespace engine {
namespace {

constexpr int kRoundRadius = 64;
constexpr int kRoundSize = kRoundRadius * 2 + 2;
constexpr int kShadowRadius = 32;
constexpr int kShadowBlur = 64;
constexpr int kShadowSize = (kShadowRadius + kShadowBlur) * 2 + 2;
constexpr int kDiscSize = 128;
constexpr float kPage = static_cast<float>(UiAtlas::kPageSize);

// Where each shape sits in the built-in block of the atlas (texels), with gaps between them.
struct Region {
    int x, y, size;
    Rect uv(const UiAtlas::Slot& at) const {
        return {static_cast<float>(at.x + x) / kPage, static_cast<float>(at.y + y) / kPage,
                static_cast<float>(size) / kPage, static_cast<float>(size) / kPage};
    }
};
constexpr Region kRounded{0, 0, kRoundSize};
constexpr Region kShadow{kRoundSize + 2, 0, kShadowSize};
constexpr Region kCircle{kRoundSize + kShadowSize + 4, 0, kDiscSize};
constexpr Region kRing{0, kShadowSize + 2, kDiscSize};
constexpr Region kWhite{kDiscSize + 2, kShadowSize + 2, 8};
constexpr int kBlockWidth = kCircle.x + kCircle.size;
constexpr int kBlockHeight = kRing.y + kRing.size;

float Smooth(float t) {
    t = Mathf::Clamp01(t);
    return t * t * (3 - 2 * t);
}

// White with alpha from a function of the texel centre (region coordinates).
template <class F>
void Bake(std::vector<Color32>& px, const UiAtlas::Slot& at, const Region& r, F alphaAt) {
    for (int y = 0; y < r.size; ++y)
        for (int x = 0; x < r.size; ++x) {
            const float a = Mathf::Clamp01(alphaAt(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
            px[static_cast<std::size_t>((at.y + r.y + y) * UiAtlas::kPageSize + at.x + r.x + x)] =
                Color32(255, 255, 255, static_cast<std::uint8_t>(a * 255.0f + 0.5f));
        }
}

// Distance from p to a rounded box [lo, hi]^2 with corner radius r (negative inside).
float RoundedBoxDistance(float x, float y, float lo, float hi, float r) {
    const float cx = std::clamp(x, lo + r, hi - r), cy = std::clamp(y, lo + r, hi - r);
    return std::hypot(x - cx, y - cy) - r;
}

void AddQuad(std::vector<UiTriangle>& out, float x0, float y0, float x1, float y1, float u0, float v0,
             float u1, float v1, Color32 c) {
    if (x1 - x0 <= 0 || y1 - y0 <= 0) return;
    const OverlayVertex bl{{x0, y0}, {u0, v0}, c}, br{{x1, y0}, {u1, v0}, c};
    const OverlayVertex tr{{x1, y1}, {u1, v1}, c}, tl{{x0, y1}, {u0, v1}, c};
    out.push_back({{bl, tl, tr}});
    out.push_back({{bl, tr, br}});
}

// Corners keep their pixel size; edges and middle stretch.
void NineSlice(std::vector<UiTriangle>& out, const Rect& r, float border, const Rect& uv, float uvBorder, Color32 c) {
    const float b = std::max(0.0f, std::min({border, r.width * 0.5f, r.height * 0.5f}));
    const float xs[4] = {r.xMin(), r.xMin() + b, r.xMax() - b, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b, r.yMax() - b, r.yMax()};
    const float t[4] = {0, uvBorder, 1 - uvBorder, 1};
    float us[4], vs[4];
    for (int i = 0; i < 4; ++i) {
        us[i] = uv.x + t[i] * uv.width;
        vs[i] = uv.y + t[i] * uv.height;
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) AddQuad(out, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], c);
}

OverlayVertex Mix(const OverlayVertex& a, const OverlayVertex& b, float t) {
    return {Vector2::LerpUnclamped(a.position, b.position, t), Vector2::LerpUnclamped(a.uv, b.uv, t), a.color};
}

// Keeps the part of each triangle where dot(p - origin, n) <= 0.
void ClipHalfPlane(std::vector<UiTriangle>& tris, Vector2 origin, Vector2 n) {
    static thread_local std::vector<UiTriangle> out;
    out.clear();
    for (const UiTriangle& t : tris) {
        OverlayVertex poly[4];
        int count = 0;
        for (int i = 0; i < 3; ++i) {
            const OverlayVertex& a = t.v[i];
            const OverlayVertex& b = t.v[(i + 1) % 3];
            const float da = Vector2::Dot(a.position - origin, n);
            const float db = Vector2::Dot(b.position - origin, n);
            if (da <= 0) poly[count++] = a;
            if ((da < 0 && db > 0) || (da > 0 && db < 0)) poly[count++] = Mix(a, b, da / (da - db));
        }
        for (int i = 1; i + 1 < count; ++i) out.push_back({{poly[0], poly[i], poly[i + 1]}});
    }
    tris.swap(out);
}

// Turns every vertex about a point by `degrees` counter-clockwise.
void Rotate(std::vector<UiTriangle>& tris, Vector2 about, float degrees) {
    const float rad = degrees * Mathf::Deg2Rad;
    const float c = std::cos(rad), s = std::sin(rad);
    for (UiTriangle& t : tris)
        for (OverlayVertex& v : t.v) {
            const Vector2 d = v.position - about;
            v.position = {about.x + d.x * c - d.y * s, about.y + d.x * s + d.y * c};
        }
}

void Translate(std::vector<UiTriangle>& tris, Vector2 by) {
    for (UiTriangle& t : tris)
        for (OverlayVertex& v : t.v) v.position = v.position + by;
}

}  // namespace

namespace {

// The built-in block, baked into the atlas on first use (and again after the atlas resets).
const UiAtlas::Slot& Builtins() {
    static UiAtlas::Slot slot;
    static std::uint64_t generation = 0;
    if (generation == UiAtlas::generation() && slot.page >= 0) return slot;
    generation = UiAtlas::generation();
    slot = UiAtlas::Allocate(kBlockWidth, kBlockHeight);
    if (slot.page < 0) return slot;
    std::vector<Color32>& px = UiAtlas::Pixels(slot.page);
    Bake(px, slot, kRounded, [](float x, float y) {
        return 0.5f - RoundedBoxDistance(x, y, 0, kRoundSize, kRoundRadius);
    });
    Bake(px, slot, kShadow, [](float x, float y) {
        const float d = RoundedBoxDistance(x, y, kShadowBlur, kShadowSize - kShadowBlur, kShadowRadius);
        // A soft ramp that starts a little inside the box, like a blurred copy of it.
        const float s = Smooth(1.0f - (d + kShadowBlur * 0.35f) / (kShadowBlur * 1.35f));
        return s * s;
    });
    const float half = kDiscSize * 0.5f;
    Bake(px, slot, kCircle, [half](float x, float y) { return half - std::hypot(x - half, y - half); });
    Bake(px, slot, kRing, [half](float x, float y) {
        const float d = std::hypot(x - half, y - half);
        return std::min(half - d, d - half * 0.74f);
    });
    Bake(px, slot, kWhite, [](float, float) { return 1.0f; });
    UiAtlas::MarkDirty(slot.page);
    return slot;
}

}  // namespace

const std::shared_ptr<Texture>& Image::BuiltinAtlas() { return UiAtlas::PageTexture(Builtins().page); }

void ClipHorizontalFill(std::vector<UiTriangle>& tris, const Rect& rect, float amount, bool fromLeft) {
    amount = Mathf::Clamp01(amount);
    if (amount >= 1) return;
    if (amount <= 0) {
        tris.clear();
        return;
    }
    if (fromLeft)
        ClipHalfPlane(tris, {rect.xMin() + rect.width * amount, 0}, {1, 0});
    else
        ClipHalfPlane(tris, {rect.xMax() - rect.width * amount, 0}, {-1, 0});
}

void ClipRadialFill(std::vector<UiTriangle>& tris, const Rect& rect, float amount, bool clockwise) {
    amount = Mathf::Clamp01(amount);
    if (amount >= 1) return;
    if (amount <= 0) {
        tris.clear();
        return;
    }
    // Quarter wedges from the top are convex, so two half-planes cut each one out.
    const Vector2 c = rect.center();
    const float s = clockwise ? 1.0f : -1.0f;
    const float end = amount * 360.0f;
    static thread_local std::vector<UiTriangle> result, part;
    result.clear();
    for (int q = 0; q < 4; ++q) {
        const float a0 = static_cast<float>(q) * 90.0f;
        const float a1 = std::min(a0 + 90.0f, end);
        if (a1 <= a0) break;
        part = tris;
        const float r0 = a0 * Mathf::Deg2Rad, r1 = a1 * Mathf::Deg2Rad;
        ClipHalfPlane(part, c, {-s * std::cos(r0), std::sin(r0)});
        ClipHalfPlane(part, c, {s * std::cos(r1), -std::sin(r1)});
        result.insert(result.end(), part.begin(), part.end());
    }
    tris.swap(result);
}

void Image::Populate(UiMesh& mesh) {
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->screenRect();
    if (r.width <= 0 || r.height <= 0) return;
    const float px = rt->pixelScale();
    const Color c = FinalColor();
    if (c.a <= 0) return;
    const bool round = !sprite && shape != ImageShape::Box;
    const bool turned = rotation != 0.0f;
    const Vector2 pivot{r.x + r.width * rt->pivot.x, r.y + r.height * rt->pivot.y};
    const float radius = std::min({round ? 1e9f : std::max(0.0f, cornerRadius) * px, r.width * 0.5f, r.height * 0.5f});

    if (shadow) {
        Color sc = shadowColor;
        sc.a *= c.a;
        const float soft = std::max(0.0f, shadowSoftness) * px;
        const Rect sr(r.x - soft, r.y - soft, r.width + 2 * soft, r.height + 2 * soft);
        static thread_local std::vector<UiTriangle> shadowTris;
        shadowTris.clear();
        NineSlice(shadowTris, sr, radius + soft, kShadow.uv(Builtins()),
                  static_cast<float>(kShadowRadius + kShadowBlur) / kShadowSize, sc);
        if (turned) Rotate(shadowTris, pivot, rotation);
        Translate(shadowTris, shadowOffset * px);
        for (const UiTriangle& t : shadowTris) mesh.Triangle(BuiltinAtlas(), t.v[0], t.v[1], t.v[2]);
    }

    static thread_local std::vector<UiTriangle> tris;
    tris.clear();
    const Color32 c32 = c;
    if (sprite) {
        AddQuad(tris, r.xMin(), r.yMin(), r.xMax(), r.yMax(), 0, 0, 1, 1, c32);
    } else if (round || radius <= 0) {
        // A plain box samples the atlas's solid corner; discs and rings stretch whole.
        const UiAtlas::Slot& at = Builtins();
        const Rect uv = shape == ImageShape::Circle ? kCircle.uv(at)
                        : shape == ImageShape::Ring ? kRing.uv(at)
                                                     : Rect(kWhite.uv(at).center(), Vector2::zero());
        AddQuad(tris, r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax(), c32);
    } else {
        NineSlice(tris, r, radius, kRounded.uv(Builtins()), static_cast<float>(kRoundRadius) / kRoundSize, c32);
    }
    if (type == ImageType::Filled) {
        if (fillMethod == FillMethod::Horizontal)
            ClipHorizontalFill(tris, r, fillAmount, fillOrigin != FillOrigin::Right);
        else
            ClipRadialFill(tris, r, fillAmount, fillClockwise);
    }
    if (turned) Rotate(tris, pivot, rotation);
    const std::shared_ptr<Texture>& tex = sprite ? sprite : BuiltinAtlas();
    for (const UiTriangle& t : tris) mesh.Triangle(tex, t.v[0], t.v[1], t.v[2]);
}

}  // namespace engine
