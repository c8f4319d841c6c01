#pragma once
// TrueType fonts found on the system at run time; glyphs bake per size bucket into the UI atlas.
// Without a font file the UI logs one error and draws no text (sizes measure as zero).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Texture;

enum class FontStyle { Regular, Bold };

struct GlyphQuad {
    // In pixels of the bucket size, relative to the pen on the baseline, y up.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool visible = false;
    int page = -1;  // of the UI atlas
};

class Font {
public:
    // The font of a style, or null when none can be found (logged once).
    static Font* Get(FontStyle style);
    // A path to use before the system's; also read from DASHDERBY_FONT / DASHDERBY_FONT_BOLD.
    static void SetOverride(FontStyle style, const std::string& path);
    // The system places searched after the override (DejaVu from fonts-dejavu-core by default).
    static void SetSystemPaths(FontStyle style, std::vector<std::string> paths);
    // Forgets loaded fonts, atlases and overrides.
    static void Reset();

    // Metrics at a size (pixels per em).
    float Ascent(float size) const;
    float Descent(float size) const;  // negative
    float LineHeight(float size) const;
    float Advance(char32_t codepoint, float size) const;

    // The bucket a drawn size bakes at, and a glyph of it, baked into the UI atlas on first use.
    static int BucketFor(float pixelSize);
    // A line in this face at `pixelSize` pixels per em, cut to its ink, for pictures painted in
    // code: coverage 0..1 per pixel, rows from the top; 0 x 0 when nothing has ink.
    void RasteriseLine(std::string_view text, float pixelSize, int& width, int& height, std::vector<float>& alpha) const;
    // outline > 0: the glyph grown by that many bucket pixels (a round dilation), for outlines.
    static constexpr int kMaxOutline = 16;
    GlyphQuad Glyph(char32_t codepoint, int bucket, int outline = 0);

    ~Font();
    const std::string& path() const { return path_; }

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl, std::string path);
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

// Decodes one code point at i and moves i past it; bad bytes read as U+FFFD.
char32_t NextCodepoint(std::string_view text, std::size_t& i);
std::size_t Utf8Length(std::string_view text);
// Removes the last code point; false when empty.
bool Utf8PopBack(std::string& text);

}  // namespace engine
