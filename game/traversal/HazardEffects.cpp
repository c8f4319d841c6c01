/*
 * Runs the fading impact marks and paints their pictures. StepCrack and StepWave pass the caller's
 * progress through Advance, then turn the result into the sprite's alpha and, for the wave, its
 * scale. The pictures are computed pixel by pixel on the CPU: the crack from a list of line
 * segments, the ring from each pixel's distance to the centre. Both go through Cached, which
 * reuses a picture for as long as something else holds it.
 */
#include "game/traversal/HazardEffects.h"

#include <cmath>
#include <vector>

#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace ToolScripts::HazardEffects {

using engine::Color;
using engine::Color32;

float Advance(float& progress, float rate, float deltaTime) {
    // The negated test also turns away NaN. The step that reaches 1 still returns 1, so the last
    // frame is drawn fully faded; the call after that returns kIdle.
    if (!(progress >= 0.0f && progress < 1.0f)) return kIdle;
    progress = engine::Mathf::Clamp01(progress + rate * deltaTime);
    return progress;
}

void StepCrack(float& progress, engine::SpriteRenderer* sprite, float deltaTime) {
    const float t = Advance(progress, kCrackRate, deltaTime);
    // Progress has already moved on, so an effect without a sprite still runs out.
    if (t < 0 || !sprite) return;
    sprite->color = Color(1, 1, 1, CrackAlpha(t));
}

void StepWave(float& progress, engine::SpriteRenderer* sprite, float defaultScale, float destScale, float deltaTime) {
    const float t = Advance(progress, kWaveRate, deltaTime);
    if (t < 0 || !sprite) return;
    // From scale 1 to 3, t = 0.5 gives scale 2 at half alpha.
    const float s = defaultScale + (destScale - defaultScale) * t;
    sprite->transform().SetLocalScale({s, s, s});
    sprite->color = Color(1, 1, 1, WaveAlpha(t));
}

namespace {

constexpr int kSize = 128;

// Distance from point p to the segment ab, in pixels.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // A segment of zero length counts as its start point, which avoids a division by zero.
    // Clamping t below keeps the nearest point between the two ends.
    float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const float ex = ax + t * dx - px, ey = ay + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

struct Segment {
    float ax, ay, bx, by, width;
};

// A star of jagged cracks with a few forks, dark on transparent; the sprite's colour tints it.
std::shared_ptr<engine::Texture> DrawCrack() {
    std::vector<Segment> segs;
    // A fixed little generator: the picture is the same on every run.
    std::uint32_t seed = 0x9e3779b9u;
    // An xorshift step; the seed must not be 0, or it would stay 0. The low 24 bits are scaled to
    // 0..1.
    auto rnd = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return static_cast<float>(seed & 0xffffff) / static_cast<float>(0xffffff);
    };
    const float c = kSize * 0.5f;
    constexpr int kArms = 7;
    for (int arm = 0; arm < kArms; ++arm) {
        // Arms sit about 0.9 rad apart, and the jitter is at most 0.3 of that gap, so their
        // starting directions keep their order.
        float angle = (static_cast<float>(arm) + 0.3f * rnd()) * 6.2831853f / kArms;
        float x = c, y = c, width = 7.0f;
        // About 43.5 to 59 pixels, which stays within the 64 from centre to edge.
        const float reach = kSize * (0.34f + 0.12f * rnd());
        const int steps = 5;
        for (int s = 0; s < steps; ++s) {
            angle += (rnd() - 0.5f) * 0.9f;
            const float len = reach / steps;
            const float nx = x + std::cos(angle) * len, ny = y + std::sin(angle) * len;
            segs.push_back({x, y, nx, ny, width});
            // Each arm forks once, at the end of its third step, where its width is 7 * 0.75 *
            // 0.75, about 3.9, and the fork's about 2.4.
            if (s == 2) {
                const float fork = angle + (rnd() < 0.5f ? -0.8f : 0.8f);
                segs.push_back({nx, ny, nx + std::cos(fork) * len * 1.3f, ny + std::sin(fork) * len * 1.3f, width * 0.6f});
            }
            x = nx;
            y = ny;
            width *= 0.75f;
        }
    }
    std::vector<Color32> pixels(static_cast<std::size_t>(kSize * kSize), Color32{0, 0, 0, 0});
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            float cover = 0;
            for (const Segment& s : segs) {
                const float d = SegmentDistance(px + 0.5f, py + 0.5f, s.ax, s.ay, s.bx, s.by);
                // Gives a soft edge one pixel wide: for width 7 the cover is full up to 3.2 pixels
                // from the line, half at 3.7 and gone at 4.2.
                const float a = engine::Mathf::Clamp01(s.width * 0.5f + 0.7f - d);
                cover = std::max(cover, a);
            }
            // A dark pit in the middle where the blow landed.
            const float r = std::hypot(px + 0.5f - c, py + 0.5f - c);
            // Full within 9 pixels of the centre, fading to nothing at 12.
            cover = std::max(cover, engine::Mathf::Clamp01((12.0f - r) / 3.0f));
            pixels[static_cast<std::size_t>(py * kSize + px)] = Color32{52, 38, 34, static_cast<std::uint8_t>(cover * 230.0f)};
        }
    return std::make_shared<engine::Texture>(kSize, kSize, std::move(pixels));
}

// A soft white ring with a faint dusty rim, so it reads on a light road too; its scale and alpha
// animate the shock wave.
std::shared_ptr<engine::Texture> DrawRing() {
    std::vector<Color32> pixels(static_cast<std::size_t>(kSize * kSize), Color32{255, 255, 255, 0});
    const float c = kSize * 0.5f, radius = kSize * 0.38f, half = kSize * 0.055f;
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            const float r = std::hypot(px + 0.5f - c, py + 0.5f - c);
            // Distance from the ring's centre line in half widths, about 7 pixels each: below 1 is
            // the white band, and from 1 to 1.8 the dusty rim on both sides of it.
            const float d = std::fabs(r - radius) / half;
            Color32& out = pixels[static_cast<std::size_t>(py * kSize + px)];
            if (d < 1) {
                out.a = static_cast<std::uint8_t>((1.0f - d * d) * 255.0f);
            } else if (d < 1.8f) {
                out = Color32{150, 110, 80, static_cast<std::uint8_t>(110.0f * (1.8f - d) / 0.8f)};
            } else if (r < radius) {
                // A faint fill inside: a pressure wave rather than a line.
                out.a = static_cast<std::uint8_t>(46.0f * (r / radius));
            }
        }
    return std::make_shared<engine::Texture>(kSize, kSize, std::move(pixels));
}

// The slot is weak and doesn't keep the picture alive: once the last holder lets go, the next call
// draws it again.
std::shared_ptr<engine::Texture> Cached(std::weak_ptr<engine::Texture>& slot, std::shared_ptr<engine::Texture> (*draw)()) {
    if (auto t = slot.lock()) return t;
    auto t = draw();
    t->SetWrapMode(engine::WrapMode::Clamp);
    slot = t;
    return t;
}

}  // namespace

std::shared_ptr<engine::Texture> CrackTexture() {
    static std::weak_ptr<engine::Texture> slot;
    return Cached(slot, DrawCrack);
}

std::shared_ptr<engine::Texture> RingTexture() {
    static std::weak_ptr<engine::Texture> slot;
    return Cached(slot, DrawRing);
}

}  // namespace ToolScripts::HazardEffects
