#pragma once
// Pictures painted in code: a coverage mask (text in the UI's bold face, or any shape) turned
// into a texture with a vertical colour gradient, a round outline and a drop shadow. Big type
// such as countdown numbers is painted at its own size instead of scaling atlas glyphs.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine {

class Texture;

// Coverage 0..1 per pixel, rows from the top.
struct CoverageMask {
    int width = 0, height = 0;
    std::vector<float> alpha;
    float At(int x, int y) const;
};

struct PictureStyle {
    Color fillTop = Color::white();
    Color fillBottom = Color::white();
    Color outlineColor{0.08f, 0.09f, 0.22f, 1.0f};
    float outline = 0;  // pixels around the ink
    Color shadowColor{0.0f, 0.0f, 0.1f, 0.45f};
    Vector2 shadowOffset{0, 0};  // pixels, y up; zero: no shadow
};

// `text` in the UI's bold face at `pixelSize` pixels per em, cut to its ink. Without a font
// file it is set in built-in block letters (digits, A to Z and a little punctuation; any
// other character shows as a box) and a warning names the text.
CoverageMask RasteriseText(const std::string& text, float pixelSize);

// The mask padded by its outline and shadow, painted from back to front.
std::shared_ptr<Texture> PaintMask(const CoverageMask& mask, const PictureStyle& style);

inline std::shared_ptr<Texture> PaintText(const std::string& text, float pixelSize, const PictureStyle& style) {
    return PaintMask(RasteriseText(text, pixelSize), style);
}

}  // namespace engine
