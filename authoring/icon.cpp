// dd_icon: draws the game's icon (a rounded sky-blue tile, a green track with a finish line and
// the bold "DD" mark) and writes it as a PNG. Run at build time; nothing is committed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/math/Color.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/TextPicture.h"

namespace {

using engine::Color;
using engine::Color32;

Color32 To32(Color c) {
    auto b = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Source over destination, both straight alpha.
void Blend(Color32& dst, Color src) {
    const float a = src.a, da = dst.a / 255.0f;
    const float out = a + da * (1 - a);
    if (out <= 0) return;
    auto mix = [&](float s, std::uint8_t d) { return (s * a + d / 255.0f * da * (1 - a)) / out; };
    dst = To32({mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), out});
}

// Coverage of a rounded square of half size `half` and corner radius `r` at pixel centre p.
float RoundedBox(float x, float y, float half, float r) {
    const float qx = std::fabs(x) - (half - r), qy = std::fabs(y) - (half - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dd_icon OUT.png\n");
        return 2;
    }
    engine::Log::SetStderr(true);
    constexpr int kSize = 256;
    std::vector<Color32> px(kSize * kSize, Color32{0, 0, 0, 0});
    const Color skyTop{0.45f, 0.75f, 1.0f, 1}, skyBottom{0.22f, 0.52f, 0.95f, 1};
    const Color road{1.0f, 0.86f, 0.55f, 1}, edge{0.91f, 0.58f, 0.37f, 1};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const float cx = static_cast<float>(x) + 0.5f - kSize / 2.0f, cy = static_cast<float>(y) + 0.5f - kSize / 2.0f;
            const float cover = RoundedBox(cx, cy, kSize / 2.0f - 4, 52);
            if (cover <= 0) continue;
            const float t = static_cast<float>(y) / kSize;
            Color c = Color::Lerp(skyTop, skyBottom, t);
            // A road running into the distance: narrow at the horizon, wide at the bottom.
            const float horizon = 0.42f;
            if (t > horizon) {
                const float half = 18 + (t - horizon) / (1 - horizon) * 92;
                const float d = std::fabs(cx);
                if (d < half) c = road;
                else if (d < half + 8) c = edge;
                // The finish line's checks across the road.
                if (d < half && t > 0.58f && t < 0.64f) {
                    const int cell = static_cast<int>((cx + 200) / 12) + static_cast<int>(t * 160);
                    c = cell % 2 ? Color{0.12f, 0.13f, 0.2f, 1} : Color::white();
                }
            }
            c.a = cover;
            Blend(px[static_cast<std::size_t>(y * kSize + x)], c);
        }
    engine::PictureStyle style;
    style.fillTop = {1.0f, 0.88f, 0.3f, 1};
    style.fillBottom = {1.0f, 0.66f, 0.12f, 1};
    style.outline = 7;
    style.shadowOffset = {0, -5};
    const auto mark = engine::PaintText("DD", 120, style);
    if (mark) {
        const int ox = (kSize - mark->width()) / 2, oy = 34;
        for (int y = 0; y < mark->height(); ++y)
            for (int x = 0; x < mark->width(); ++x) {
                const int tx = ox + x, ty = oy + y;
                if (tx < 0 || ty < 0 || tx >= kSize || ty >= kSize) continue;
                const Color32 m = mark->GetPixel(x, y);
                Blend(px[static_cast<std::size_t>(ty * kSize + tx)], {m.r / 255.0f, m.g / 255.0f, m.b / 255.0f, m.a / 255.0f});
            }
    }
    return engine::WritePng(argv[1], kSize, kSize, px) ? 0 : 1;
}
