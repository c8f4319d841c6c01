/*
 * Breaks a string into lines and emits it as textured glyph quads. Lines splits the text into byte
 * ranges with widths, and the fitting, preferred-size, caret and drawing methods all go through
 * it, so they agree on where a line breaks. Layout runs in reference units; Populate turns them
 * into screen pixels with the rectangle's pixelScale and scales glyphs baked at a bucket size to
 * match. Populate also records the size it used in shownSize_, which LastLineEnd reads under best
 * fit, so that answer follows the latest draw.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiAtlas.h"

namespace engine {
namespace {

Font* FontOf(bool bold) { return Font::Get(bold ? FontStyle::Bold : FontStyle::Regular); }

// Column and Row rely on the order of TextAnchor, three columns to a row: MiddleRight is 5, so 5 %
// 3 = 2 (right) and 5 / 3 = 1 (middle).
int Column(TextAnchor a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right
int Row(TextAnchor a) { return static_cast<int>(a) / 3; }     // 0 upper, 1 middle, 2 lower

struct Placed {
    Rect pixels;
    Rect uv;
    int page;
};

}  // namespace

float Text::MeasureWidth(const std::string& line, float size, bool bold) {
    Font* f = FontOf(bold);
    if (!f || size <= 0) return 0;
    float w = 0;
    for (std::size_t i = 0; i < line.size();) {
        const char32_t cp = NextCodepoint(line, i);
        if (cp != '\n') w += f->Advance(cp, size);
    }
    return w;
}

// Ranges are byte offsets into text, end exclusive. With a font there is at least one line, even
// for empty text, which lets callers use lines.size() - 1; without one the list is empty.
void Text::Lines(float size, float maxWidth, std::vector<Line>& out) const {
    out.clear();
    Font* f = FontOf(bold);
    if (!f) return;
    Line line;
    std::size_t lastSpace = std::string::npos;
    float widthAtSpace = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        const char32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            line.end = at;
            out.push_back(line);
            line = {i, i, 0};
            lastSpace = std::string::npos;
            continue;
        }
        const float adv = f->Advance(cp, size);
        // A line keeps at least one code point, so a maxWidth narrower than a glyph still moves
        // forward. A space does not start a new line; it may hang past the edge.
        if (maxWidth > 0 && line.width + adv > maxWidth && at > line.begin && cp != ' ') {
            if (lastSpace != std::string::npos) {
                // Break at the last space; the word that did not fit starts the next line.
                out.push_back({line.begin, lastSpace, widthAtSpace});
                // The new line already holds the glyphs after the space. With advances of 10 and
                // maxWidth 45, "ab cd" breaks at d: 40 - 20 - 10 leaves 10, the width of c.
                const float carried = line.width - widthAtSpace - f->Advance(' ', size);
                line = {lastSpace + 1, at, std::max(0.0f, carried)};
            } else {
                line.end = at;
                out.push_back(line);
                line = {at, at, 0};
            }
            lastSpace = std::string::npos;
        }
        if (cp == ' ') {
            lastSpace = at;
            // Taken before the space's own advance is added, so a line broken here does not count
            // it.
            widthAtSpace = line.width;
        }
        line.width += adv;
        line.end = i;
    }
    line.end = text.size();
    out.push_back(line);
}

float Text::FitSize(float width, float height) const {
    Font* f = FontOf(bold);
    if (!f) return fontSize;
    static thread_local std::vector<Line> lines;
    auto fits = [&](float size) {
        Lines(size, wrap ? width : 0, lines);
        float w = 0;
        for (const Line& l : lines) w = std::max(w, l.width);
        // The block is the gaps between baselines plus one line's ascent to descent; line spacing
        // does not affect a single line.
        const float h = static_cast<float>(lines.size() - 1) * f->LineHeight(size) * lineSpacing +
                        (f->Ascent(size) - f->Descent(size));
        return w <= width + 0.01f && h <= height + 0.01f;
    };
    if (fits(fontSize)) return fontSize;
    // Eight halvings narrow 16..48 to 32 / 256 = 0.125 before the floor. If no tried size fits, lo
    // stays at the minimum and the text may overflow.
    float lo = std::min(minFontSize, fontSize.get()), hi = fontSize;
    for (int k = 0; k < 8; ++k) {
        const float mid = (lo + hi) * 0.5f;
        (fits(mid) ? lo : hi) = mid;
    }
    return std::floor(lo);
}

float Text::preferredWidth() const {
    static thread_local std::vector<Line> lines;
    Lines(fontSize, 0, lines);
    float w = 0;
    for (const Line& l : lines) w = std::max(w, l.width);
    return w;
}

float Text::preferredHeight() const {
    Font* f = FontOf(bold);
    if (!f || text.empty()) return 0;
    static thread_local std::vector<Line> lines;
    const RectTransform* rt = rectTransform();
    Lines(fontSize, rt && wrap ? rt->rect().width : 0, lines);
    return static_cast<float>(lines.size() - 1) * f->LineHeight(fontSize) * lineSpacing +
           (f->Ascent(fontSize) - f->Descent(fontSize));
}

float Text::LastLineEnd() const {
    const RectTransform* rt = rectTransform();
    if (!rt) return 0;
    static thread_local std::vector<Line> lines;
    const float size = bestFit ? shownSize_ : fontSize.get();
    Lines(size, wrap ? rt->rect().width : 0, lines);
    const float w = lines.empty() ? 0 : lines.back().width;
    const float rw = rt->rect().width;
    switch (Column(alignment)) {
        // Half the slack plus the line: 200 wide with an 80 wide line gives 140.
        case 1: return (rw + w) * 0.5f;
        case 2: return rw;
        default: return w;
    }
}

void Text::Populate(UiMesh& mesh) {
    const RectTransform* rt = rectTransform();
    Font* f = FontOf(bold);
    if (!rt || !f || text.empty()) return;
    const Rect local = rt->rect();
    const Rect screen = rt->screenRect();
    const float k = rt->pixelScale();
    if (k <= 0) return;
    const float size = bestFit ? FitSize(local.width, local.height) : fontSize.get();
    shownSize_ = size;

    static thread_local std::vector<Line> lines;
    Lines(size, wrap ? local.width : 0, lines);
    const float lineH = f->LineHeight(size) * lineSpacing;
    const float ascent = f->Ascent(size);
    const float blockH = static_cast<float>(lines.size() - 1) * lineH + (ascent - f->Descent(size));
    float baseline = 0;  // reference units from the rect's bottom
    // First baseline; later lines step down from it. For height 100, ascent 40, descent -10 and
    // one line, blockH is 50 and the middle case gives 75 - 40 = 35, so the line spans 25 to 75.
    switch (Row(alignment)) {
        case 0: baseline = local.height - ascent; break;
        case 1: baseline = (local.height + blockH) * 0.5f - ascent; break;
        default: baseline = blockH - ascent; break;
    }

    const int bucket = Font::BucketFor(size * k);
    const float glyphScale = size * k / static_cast<float>(bucket);
    // The outline is baked into the atlas as a grown copy of each glyph, in bucket pixels.
    const int grow = outline && outlineThickness > 0
                         ? std::clamp(static_cast<int>(std::lround(outlineThickness * bucket / size)), 1, Font::kMaxOutline)
                         : 0;
    static thread_local std::vector<Placed> face, grown;
    face.clear();
    grown.clear();
    auto place = [&](std::vector<Placed>& out, const GlyphQuad& g, float penX, float penY) {
        if (g.visible)
            out.push_back({Rect::MinMaxRect(penX + g.x0 * glyphScale, penY + g.y0 * glyphScale,
                                            penX + g.x1 * glyphScale, penY + g.y1 * glyphScale),
                           Rect::MinMaxRect(g.u0, g.v0, g.u1, g.v1), g.page});
    };
    for (const Line& line : lines) {
        float x = 0;
        switch (Column(alignment)) {
            case 1: x = (local.width - line.width) * 0.5f; break;
            case 2: x = local.width - line.width; break;
            default: break;
        }
        // Whole pixels for the pen start and baseline keep small text crisp.
        float penX = std::round(screen.x + x * k);
        const float penY = std::round(screen.y + baseline * k);
        for (std::size_t i = line.begin; i < line.end;) {
            const char32_t cp = NextCodepoint(text, i);
            place(face, f->Glyph(cp, bucket), penX, penY);
            if (grow > 0) place(grown, f->Glyph(cp, bucket, grow), penX, penY);
            // The pen keeps its fraction between glyphs, so rounding does not pile up along the
            // line.
            penX += f->Advance(cp, size) * k;
        }
        baseline -= lineH;
    }

    const Color main = FinalColor();
    auto pass = [&](const std::vector<Placed>& glyphs, Color c, float dx, float dy) {
        c.a *= main.a;
        if (c.a <= 0) return;
        const Color32 c32 = c;
        for (const Placed& p : glyphs)
            mesh.Quad(UiAtlas::PageTexture(p.page), {p.pixels.x + dx, p.pixels.y + dy, p.pixels.width, p.pixels.height}, p.uv, c32);
    };
    // Back to front: shadow, outline, face. With an outline the shadow uses the grown glyphs, so
    // it matches the outlined shape.
    if (shadow) pass(grow > 0 ? grown : face, shadowColor, shadowOffset.x * k, shadowOffset.y * k);
    if (grow > 0) pass(grown, outlineColor, 0, 0);
    Color c = main;
    // pass multiplies by main.a itself; leaving the alpha in would apply it twice, 0.5 becoming
    // 0.25.
    c.a = 1;
    pass(face, c, 0, 0);
}

}  // namespace engine
