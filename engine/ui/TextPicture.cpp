/*
 * Turns a line of text into a texture with a vertical gradient, an optional outline and an
 * optional shadow. RasteriseText produces a CoverageMask from the bold font, or from built-in
 * block letters when there is no font; PaintMask then pads that mask and returns a texture whose
 * pixels a callback fills in later. The callback grows the ink by a distance transform to get the
 * outline, then stacks shadow, outline and fill for each pixel. Sizes out of range and masks that
 * cannot be painted are logged and replaced by a default, so callers need no error path.
 */
#include "engine/ui/TextPicture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/math/Mathf.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"

namespace engine {

// Outside the mask counts as no ink. Only the coordinates are checked, so alpha must hold width *
// height values, stored row by row.
float CoverageMask::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0f;
    return alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
}

namespace {

// The font file's bytes by path: the UI's own font, read once.
// 5 x 7 block letters for when no font file exists, row by row from the top.
const char* BlockGlyph(char32_t c) {
    // Each string is read as row * 5 + column. A null result tells BlockLetters that the character
    // has no shape here.
    switch (c) {
        case '0': return " ### #   ##  ### # ###  ##   # ### ";
        case '1': return "  #   ##    #    #    #    #   ### ";
        case '2': return " ### #   #    #   #   #   #   #####";
        case '3': return "#####   #   #     #     ##   # ### ";
        case '4': return "   #   ##  # # #  # #####   #    # ";
        case '5': return "######    ####     #    ##   # ### ";
        case '6': return "  ##  #   #    #### #   ##   # ### ";
        case '7': return "#####    #   #   #   #    #    #   ";
        case '8': return " ### #   ##   # ### #   ##   # ### ";
        case '9': return " ### #   ##   # ####    #   #  ##  ";
        case 'A': return " ### #   ##   #######   ##   ##   #";
        case 'B': return "#### #   ##   ##### #   ##   ##### ";
        case 'C': return " ### #   ##    #    #    #   # ### ";
        case 'D': return "#### #   ##   ##   ##   ##   ##### ";
        case 'E': return "######    #    #### #    #    #####";
        case 'F': return "######    #    #### #    #    #    ";
        case 'G': return " ### #   ##    # ####   ##   # ####";
        case 'H': return "#   ##   ##   #######   ##   ##   #";
        case 'I': return " ###   #    #    #    #    #   ### ";
        case 'J': return "  ###   #    #    #    # #  #  ##  ";
        case 'K': return "#   ##  # # #  ##   # #  #  # #   #";
        case 'L': return "#    #    #    #    #    #    #####";
        case 'M': return "#   ### ### # ##   ##   ##   ##   #";
        case 'N': return "#   ###  ## # ##  ###   ##   ##   #";
        case 'O': return " ### #   ##   ##   ##   ##   # ### ";
        case 'P': return "#### #   ##   ##### #    #    #    ";
        case 'Q': return " ### #   ##   ##   ## # ##  #  ## #";
        case 'R': return "#### #   ##   ##### # #  #  # #   #";
        case 'S': return " #####    #     ###     #    ##### ";
        case 'T': return "#####  #    #    #    #    #    #  ";
        case 'U': return "#   ##   ##   ##   ##   ##   # ### ";
        case 'V': return "#   ##   ##   ##   ##   # # #   #  ";
        case 'W': return "#   ##   ##   ## # ## # ## # # # # ";
        case 'X': return "#   ##   # # #   #   # # #   ##   #";
        case 'Y': return "#   ##   # # #   #    #    #    #  ";
        case 'Z': return "#####    #   #   #   #   #    #####";
        case '!': return "  #    #    #    #    #         #  ";
        case '?': return " ### #   #    #   #   #         #  ";
        case '.': return "                          ##   ##  ";
        case '-': return "                ###                ";
        case ' ': return "                                   ";
        default: return nullptr;
    }
}

CoverageMask BlockLetters(const std::string& text, float pixelSize) {
    std::vector<char32_t> cps;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = NextCodepoint(text, i);
        // Only capitals are drawn, so ASCII small letters are folded onto them; other code points
        // pass unchanged.
        if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
        cps.push_back(c);
    }
    // Side of one block in pixels, at least 1 so tiny sizes still leave ink. For pixelSize 128,
    // 92.16 / 7 rounds to 13, making letters 91 pixels high.
    const int dot = std::max(1, static_cast<int>(std::lround(pixelSize * 0.72f / 7.0f)));
    CoverageMask m;
    if (cps.empty()) return m;
    // Each letter takes five blocks and a one-block gap, and the last gap is dropped: two letters
    // at dot 13 are 2 * 78 - 13 = 143 wide. Without the return above, empty text would give a
    // negative width.
    m.width = static_cast<int>(cps.size()) * 6 * dot - dot;
    m.height = 7 * dot;
    m.alpha.assign(static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height), 0.0f);
    for (std::size_t k = 0; k < cps.size(); ++k) {
        const char* rows = BlockGlyph(cps[k]);
        const std::size_t len = rows ? std::char_traits<char>::length(rows) : 0;
        for (int gy = 0; gy < 7; ++gy)
            for (int gx = 0; gx < 5; ++gx) {
                const std::size_t at = static_cast<std::size_t>(gy * 5 + gx);
                // Unknown characters are a solid box so a missing letter is plain to see.
                const bool ink = rows ? (at < len && rows[at] == '#') : true;
                if (!ink) continue;
                for (int y = 0; y < dot; ++y)
                    for (int x = 0; x < dot; ++x) {
                        const int px = static_cast<int>(k) * 6 * dot + gx * dot + x, py = gy * dot + y;
                        m.alpha[static_cast<std::size_t>(py) * static_cast<std::size_t>(m.width) + static_cast<std::size_t>(px)] = 1.0f;
                    }
            }
    }
    return m;
}

// Squared distance transform of one line: the lower envelope of parabolas rooted at the
// samples (doubles, so "far" samples cannot swamp the small squares).
void Distance1d(const std::vector<double>& f, int n, std::vector<double>& d, std::vector<int>& v, std::vector<double>& z) {
    const double inf = std::numeric_limits<double>::infinity();
    // Where the parabolas rooted at q and p cross; to the right of that point q's is the lower
    // one. Needs q > p.
    auto meet = [&](int q, int p) {
        return ((f[static_cast<std::size_t>(q)] + static_cast<double>(q) * q) - (f[static_cast<std::size_t>(p)] + static_cast<double>(p) * p)) /
               (2.0 * (q - p));
    };
    std::size_t k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; ++q) {
        double s = meet(q, v[k]);
        // A crossing at or left of the top parabola's start means that parabola is nowhere lowest,
        // so it is dropped. z[0] is minus infinity, which stops the loop before k goes below 0 as
        // long as the samples are finite.
        while (s <= z[k]) {
            --k;
            s = meet(q, v[k]);
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = inf;
    }
    // Second sweep: q only grows, so k only moves forward and the whole pass stays linear. Samples
    // {0, far, far} come out as {0, 1, 4}.
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        const double gap = q - v[k];
        d[static_cast<std::size_t>(q)] = gap * gap + f[static_cast<std::size_t>(v[k])];
    }
}

// Distance in pixels from every pixel to the nearest ink pixel (coverage of at least a half).
std::vector<float> DistanceToInk(const std::vector<float>& cover, int w, int h) {
    // Large but finite: with real infinities, meet would subtract infinity from infinity and get
    // NaN.
    const double far = 1e20;
    std::vector<double> grid(cover.size());
    for (std::size_t i = 0; i < cover.size(); ++i) grid[i] = cover[i] >= 0.5f ? 0.0 : far;
    // The scratch buffers serve both columns and rows, so they take the longer side; z needs one
    // more entry for the closing infinity.
    const auto n = static_cast<std::size_t>(std::max(w, h));
    std::vector<double> f(n), d(n), z(n + 1);
    std::vector<int> v(n);
    // Columns first, then rows over the column results, with the root left to the end because
    // squared distances add. For ink at (0, 0), pixel (3, 4) sees 16 from the column pass, then 9
    // + 16 = 25, so 5.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[static_cast<std::size_t>(y)] = grid[static_cast<std::size_t>(y * w + x)];
        Distance1d(f, h, d, v, z);
        for (int y = 0; y < h; ++y) grid[static_cast<std::size_t>(y * w + x)] = d[static_cast<std::size_t>(y)];
    }
    std::vector<float> out(cover.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) f[static_cast<std::size_t>(x)] = grid[static_cast<std::size_t>(y * w + x)];
        Distance1d(f, w, d, v, z);
        for (int x = 0; x < w; ++x) out[static_cast<std::size_t>(y * w + x)] = static_cast<float>(std::sqrt(d[static_cast<std::size_t>(x)]));
    }
    return out;
}

// Straight-alpha "over".
Color Over(Color src, Color dst) {
    const float a = src.a + dst.a * (1 - src.a);
    // Two clear colours would otherwise divide by zero in mix.
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float s, float d) { return (s * src.a + d * dst.a * (1 - src.a)) / a; };
    return {mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), a};
}

}  // namespace

CoverageMask RasteriseText(const std::string& text, float pixelSize) {
    // Written as a negated >= so that NaN, which fails every comparison, also falls back to 128.
    if (!(pixelSize >= 4.0f) || pixelSize > 1024.0f) {
        Log::Warning("TextPicture: size " + std::to_string(pixelSize) + " for '" + text + "' is out of 4..1024; 128 is used");
        pixelSize = 128.0f;
    }
    const Font* font = Font::Get(FontStyle::Bold);
    if (!font) {
        Log::Warning("TextPicture: no font to paint '" + text + "'; block letters are used");
        return BlockLetters(text, pixelSize);
    }
    CoverageMask m;
    font->RasteriseLine(text, pixelSize, m.width, m.height, m.alpha);
    return m;
}

std::shared_ptr<Texture> PaintMask(const CoverageMask& mask, const PictureStyle& style) {
    if (mask.width <= 0 || mask.height <= 0 ||
        mask.alpha.size() != static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height)) {
        Log::Warning("TextPicture: nothing to paint; a clear 1 x 1 picture is used");
        return std::make_shared<Texture>(1, 1, Color32{0, 0, 0, 0});
    }
    const float outline = std::max(0.0f, style.outline);
    const bool shadow = style.shadowOffset.x != 0 || style.shadowOffset.y != 0;
    // Room on every side for the outline, its soft rim and the shadow in whichever direction it
    // falls. Outline 3 with shadow (0, -5) gives 3 + 2 + 5 = 10, so a 100 x 40 mask becomes 120 x
    // 60.
    const int pad = static_cast<int>(std::ceil(outline)) + 2 +
                    (shadow ? static_cast<int>(std::ceil(std::max(std::fabs(style.shadowOffset.x), std::fabs(style.shadowOffset.y)))) : 0);
    const int w = mask.width + 2 * pad, h = mask.height + 2 * pad;
    if (w > Texture::kMaxSize || h > Texture::kMaxSize) {
        Log::Warning("TextPicture: a picture of " + std::to_string(w) + " x " + std::to_string(h) + " is too big; a clear 1 x 1 one is used");
        return std::make_shared<Texture>(1, 1, Color32{0, 0, 0, 0});
    }
    // Painted when first drawn: the countdown's numbers and the hearts are made at start-up,
    // and a headless run never draws them.
    return Texture::Painted(w, h, [mask, style, outline, shadow, pad, w, h](std::vector<Color32>& pixels) {
        // The mask and style are captured by value, since this can run after PaintMask has
        // returned and the caller's objects are gone. pixels is indexed, not grown, so it must
        // arrive with w * h entries.
        std::vector<float> cover(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x)
                cover[static_cast<std::size_t>((y + pad) * w + x + pad)] = Mathf::Clamp01(mask.At(x, y));
        // The outline's reach: a round grow of the ink with a one-pixel soft rim.
        std::vector<float> rim(cover);
        if (outline > 0) {
            const std::vector<float> dist = DistanceToInk(cover, w, h);
            // With outline 3 the rim is full up to distance 2.5, half at 3 and gone at 3.5. The
            // max keeps the letters' faint edge pixels, whose coverage is under a half and so does
            // not count as ink.
            for (std::size_t i = 0; i < rim.size(); ++i) rim[i] = std::max(cover[i], Mathf::Clamp01(outline + 0.5f - dist[i]));
        }
        auto rimAt = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
            return rim[static_cast<std::size_t>(y * w + x)];
        };
        // The style's y points up while these rows run down, hence the minus: an offset of -5
        // gives sy = 5, and the shadow lands five rows lower. Offsets round to whole pixels.
        const int sx = static_cast<int>(std::lround(style.shadowOffset.x)), sy = static_cast<int>(std::lround(-style.shadowOffset.y));
        for (int y = 0; y < h; ++y) {
            // The gradient spans the letters, not the padding: t is 0 on the mask's first row and
            // 1 on its last, and clamped beyond. The max avoids dividing by zero for a mask one
            // row high.
            const float t = Mathf::Clamp01(static_cast<float>(y - pad) / static_cast<float>(std::max(1, mask.height - 1)));
            const Color fill = Color::Lerp(style.fillTop, style.fillBottom, t);
            for (int x = 0; x < w; ++x) {
                Color c{0, 0, 0, 0};
                // Layers go on from the back. rimAt equals plain coverage when there is no
                // outline, so the shadow then takes the shape of the bare letters.
                if (shadow) {
                    Color s = style.shadowColor;
                    s.a *= rimAt(x - sx, y - sy);
                    c = Over(s, c);
                }
                // The outline is laid under the letters too, not just around them, so the fill's
                // soft edges blend into the outline colour instead of letting the shadow or
                // background through.
                if (outline > 0) {
                    Color o = style.outlineColor;
                    o.a *= rimAt(x, y);
                    c = Over(o, c);
                }
                Color f = fill;
                f.a *= cover[static_cast<std::size_t>(y * w + x)];
                c = Over(f, c);
                // Textures run from the bottom row up.
                pixels[static_cast<std::size_t>((h - 1 - y) * w + x)] = Color32(c);
            }
        }
    });
}

}  // namespace engine
