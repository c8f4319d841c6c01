#include "engine/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wtype-limits"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/core/TextFile.h"
#include "engine/math/Mathf.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiAtlas.h"

namespace engine {
namespace {

constexpr int kBuckets[] = {12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128};

std::vector<std::string> DefaultPaths(FontStyle style) {
    const char* file = style == FontStyle::Bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    std::vector<std::string> out;
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                            "/usr/share/fonts/TTF/", "/usr/local/share/fonts/", "/usr/share/fonts/truetype/"})
        out.push_back(std::string(dir) + file);
    return out;
}

struct Slot {
    std::string override;
    std::vector<std::string> system;
    bool systemSet = false;
    std::unique_ptr<Font> font;
    bool tried = false;
};

struct Fonts {
    Slot slots[2];
    bool warned = false;
};

Fonts& F() {
    static Fonts f;
    return f;
}

const bool kReset = StaticResets::Register([] { Font::Reset(); });

bool ReadFile(const std::string& path, std::vector<unsigned char>& out) {
    // A font file is a few MB; a directory or device in its place is no font (and a stream
    // over a directory throws).
    constexpr std::size_t kMaxFontBytes = 64u << 20;
    auto bytes = TextFile::Read(path, kMaxFontBytes, nullptr);
    if (!bytes) return false;
    out.assign(bytes->begin(), bytes->end());
    return !out.empty();
}

}  // namespace

struct Font::Impl {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    float ascent = 0, descent = 0, lineGap = 0, unitsPerEm = 1;
    std::unordered_map<char32_t, float> advances;  // font units
    float asciiAdvance[128] = {};

    // Baked glyphs by bucket, outline and code point; they live in the UI atlas.
    std::unordered_map<std::uint64_t, GlyphQuad> glyphs;
    std::uint64_t atlasGeneration = 0;
    std::vector<unsigned char> scratch;

    float Scale(float size) const { return size / unitsPerEm; }
};

Font::Font(std::unique_ptr<Impl> impl, std::string path) : impl_(std::move(impl)), path_(std::move(path)) {}
Font::~Font() = default;

Font* Font::Get(FontStyle style) {
    Fonts& fonts = F();
    Slot& slot = fonts.slots[style == FontStyle::Bold ? 1 : 0];
    if (slot.font || slot.tried) return slot.font.get();
    slot.tried = true;
    std::vector<std::string> candidates;
    const char* env = std::getenv(style == FontStyle::Bold ? "DASHDERBY_FONT_BOLD" : "DASHDERBY_FONT");
    if (!slot.override.empty()) candidates.push_back(slot.override);
    if (env && *env) candidates.emplace_back(env);
    const std::vector<std::string> system = slot.systemSet ? slot.system : DefaultPaths(style);
    candidates.insert(candidates.end(), system.begin(), system.end());

    for (const std::string& path : candidates) {
        auto impl = std::make_unique<Impl>();
        if (!ReadFile(path, impl->bytes)) continue;
        const int offset = stbtt_GetFontOffsetForIndex(impl->bytes.data(), 0);
        if (offset < 0 || !stbtt_InitFont(&impl->info, impl->bytes.data(), offset)) {
            Log::Error("UI: " + path + " is not a TrueType font; trying the next one");
            continue;
        }
        int a = 0, d = 0, g = 0;
        stbtt_GetFontVMetrics(&impl->info, &a, &d, &g);
        impl->ascent = static_cast<float>(a);
        impl->descent = static_cast<float>(d);
        impl->lineGap = static_cast<float>(g);
        impl->unitsPerEm = 1.0f / stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0f);
        for (char32_t c = 0; c < 128; ++c) {
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&impl->info, static_cast<int>(c), &adv, &lsb);
            impl->asciiAdvance[c] = static_cast<float>(adv);
        }
        slot.font.reset(new Font(std::move(impl), path));
        return slot.font.get();
    }
    if (style == FontStyle::Bold) {
        // A missing bold face is no reason to show no text at all.
        if (Font* regular = Get(FontStyle::Regular)) return regular;
    }
    if (!fonts.warned) {
        fonts.warned = true;
        Log::Error("UI: no TrueType font found (install fonts-dejavu-core, or set DASHDERBY_FONT); "
                   "text is not drawn");
    }
    return nullptr;
}

void Font::SetOverride(FontStyle style, const std::string& path) {
    Slot& slot = F().slots[style == FontStyle::Bold ? 1 : 0];
    slot.override = path;
    slot.font.reset();
    slot.tried = false;
}

void Font::SetSystemPaths(FontStyle style, std::vector<std::string> paths) {
    Slot& slot = F().slots[style == FontStyle::Bold ? 1 : 0];
    slot.system = std::move(paths);
    slot.systemSet = true;
    slot.font.reset();
    slot.tried = false;
}

void Font::Reset() { F() = Fonts{}; }

float Font::Ascent(float size) const { return impl_->ascent * impl_->Scale(size); }
float Font::Descent(float size) const { return impl_->descent * impl_->Scale(size); }
float Font::LineHeight(float size) const {
    return (impl_->ascent - impl_->descent + impl_->lineGap) * impl_->Scale(size);
}

float Font::Advance(char32_t cp, float size) const {
    if (cp < 128) return impl_->asciiAdvance[cp] * impl_->Scale(size);
    auto it = impl_->advances.find(cp);
    if (it == impl_->advances.end()) {
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&impl_->info, static_cast<int>(cp), &adv, &lsb);
        it = impl_->advances.emplace(cp, static_cast<float>(adv)).first;
    }
    return it->second * impl_->Scale(size);
}

void Font::RasteriseLine(std::string_view text, float pixelSize, int& width, int& height, std::vector<float>& alpha) const {
    const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, pixelSize);
    struct Placed {
        int glyph;
        float x;
        int x0, y0, x1, y1;
    };
    std::vector<Placed> placed;
    float pen = 0;
    int prev = 0;
    int left = std::numeric_limits<int>::max(), right = std::numeric_limits<int>::min();
    int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    for (std::size_t i = 0; i < text.size();) {
        const int glyph = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(NextCodepoint(text, i)));
        if (prev) pen += scale * static_cast<float>(stbtt_GetGlyphKernAdvance(&impl_->info, prev, glyph));
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&impl_->info, glyph, &advance, &bearing);
        Placed p{glyph, pen, 0, 0, 0, 0};
        const float frac = pen - std::floor(pen);
        stbtt_GetGlyphBitmapBoxSubpixel(&impl_->info, glyph, scale, scale, frac, 0, &p.x0, &p.y0, &p.x1, &p.y1);
        if (p.x1 > p.x0 && p.y1 > p.y0) {
            const int base = static_cast<int>(std::floor(pen));
            left = std::min(left, base + p.x0);
            right = std::max(right, base + p.x1);
            top = std::min(top, p.y0);
            bottom = std::max(bottom, p.y1);
            placed.push_back(p);
        }
        pen += scale * static_cast<float>(advance);
        prev = glyph;
    }
    width = height = 0;
    alpha.clear();
    if (placed.empty()) return;
    width = right - left;
    height = bottom - top;
    alpha.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f);
    std::vector<unsigned char> bitmap;
    for (const Placed& p : placed) {
        const int gw = p.x1 - p.x0, gh = p.y1 - p.y0;
        bitmap.assign(static_cast<std::size_t>(gw * gh), 0);
        const float frac = p.x - std::floor(p.x);
        stbtt_MakeGlyphBitmapSubpixel(&impl_->info, bitmap.data(), gw, gh, gw, scale, scale, frac, 0, p.glyph);
        const int ox = static_cast<int>(std::floor(p.x)) + p.x0 - left, oy = p.y0 - top;
        for (int y = 0; y < gh; ++y)
            for (int x = 0; x < gw; ++x) {
                float& dst = alpha[static_cast<std::size_t>(oy + y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(ox + x)];
                dst = std::max(dst, bitmap[static_cast<std::size_t>(y * gw + x)] / 255.0f);
            }
    }
}

int Font::BucketFor(float pixelSize) {
    for (int b : kBuckets)
        if (pixelSize <= static_cast<float>(b) * 1.05f) return b;
    return kBuckets[std::size(kBuckets) - 1];
}

GlyphQuad Font::Glyph(char32_t cp, int bucket, int outline) {
    outline = std::clamp(outline, 0, kMaxOutline);
    if (impl_->atlasGeneration != UiAtlas::generation()) {
        impl_->glyphs.clear();
        impl_->atlasGeneration = UiAtlas::generation();
    }
    const std::uint64_t key = (static_cast<std::uint64_t>(bucket) << 32) |
                              (static_cast<std::uint64_t>(outline) << 21) | static_cast<std::uint64_t>(cp & 0x1FFFFF);
    if (auto it = impl_->glyphs.find(key); it != impl_->glyphs.end()) return it->second;
    GlyphQuad q;
    const float scale = stbtt_ScaleForMappingEmToPixels(&impl_->info, static_cast<float>(bucket));
    const int index = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&impl_->info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int gw = x1 - x0, gh = y1 - y0;
    const int w = gw + 2 * outline, h = gh + 2 * outline;
    const UiAtlas::Slot slot = gw > 0 && gh > 0 ? UiAtlas::Allocate(w, h) : UiAtlas::Slot{};
    if (slot.page < 0) {
        impl_->glyphs.emplace(key, q);
        return q;
    }
    auto& glyph = impl_->scratch;
    glyph.assign(static_cast<std::size_t>(gw * gh), 0);
    stbtt_MakeGlyphBitmap(&impl_->info, glyph.data(), gw, gh, gw, scale, scale, index);
    auto coverage = [&](int x, int y) -> float {  // in the grown box
        x -= outline;
        y -= outline;
        if (x < 0 || y < 0 || x >= gw || y >= gh) return 0.0f;
        return glyph[static_cast<std::size_t>(y * gw + x)] / 255.0f;
    };
    std::vector<Color32>& pixels = UiAtlas::Pixels(slot.page);
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            float c = 0;
            if (outline == 0) {
                c = coverage(col, row);
            } else {
                // Round dilation with a soft rim: the outline keeps the glyph's curves.
                for (int dy = -outline; dy <= outline; ++dy)
                    for (int dx = -outline; dx <= outline; ++dx) {
                        const float edge = Mathf::Clamp01(static_cast<float>(outline) + 0.5f -
                                                          std::sqrt(static_cast<float>(dx * dx + dy * dy)));
                        if (edge > 0) c = std::max(c, coverage(col + dx, row + dy) * edge);
                    }
            }
            // Bitmaps run from the top; the atlas, like every texture here, from the bottom.
            const auto dst = static_cast<std::size_t>((slot.y + h - 1 - row) * UiAtlas::kPageSize + slot.x + col);
            pixels[dst].a = static_cast<std::uint8_t>(c * 255.0f + 0.5f);
        }
    UiAtlas::MarkDirty(slot.page);
    const float s = static_cast<float>(UiAtlas::kPageSize);
    const float o = static_cast<float>(outline);
    q = {static_cast<float>(x0) - o, static_cast<float>(-y1) - o, static_cast<float>(x1) + o,
         static_cast<float>(-y0) + o, static_cast<float>(slot.x) / s, static_cast<float>(slot.y) / s,
         static_cast<float>(slot.x + w) / s, static_cast<float>(slot.y + h) / s, true, slot.page};
    impl_->glyphs.emplace(key, q);
    return q;
}

char32_t NextCodepoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

std::size_t Utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        NextCodepoint(s, i);
        ++n;
    }
    return n;
}

bool Utf8PopBack(std::string& s) {
    if (s.empty()) return false;
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    s.erase(i);
    return true;
}

}  // namespace engine
