/*
 * Keeps textures as pixel arrays in main memory and turns unusable sizes or pixel counts into a
 * visible 1x1 magenta texture instead of failing. Pixels are either given at construction or left
 * to a painter, which EnsurePainted runs on first access, so the pixel methods call it before they
 * touch pixels_. Successful pixel writes and real changes of filter or wrap raise version_. A
 * render texture has a size but an empty pixels_, a state the pixel methods must cope with.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

bool SizeOk(int w, int h) {
    return w >= 1 && h >= 1 && w <= Texture::kMaxSize && h <= Texture::kMaxSize;
}
constexpr Color32 kMagenta{255, 0, 255, 255};
std::uint64_t gPaints = 0;

}  // namespace

Texture::Texture(int width, int height, std::vector<Color32> pixels) {
    // Returning early leaves width_ and height_ at their default of 1, which matches the single
    // magenta pixel.
    if (!SizeOk(width, height) ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        Log::Error("Texture: " + std::to_string(width) + "x" + std::to_string(height) + " with " +
                   std::to_string(pixels.size()) + " pixels does not fit; using 1x1 magenta");
        pixels_.assign(1, kMagenta);
        return;
    }
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
}

Texture::Texture(int width, int height, Color32 fill) {
    if (!SizeOk(width, height)) {
        Log::Error("Texture: size " + std::to_string(width) + "x" + std::to_string(height) +
                   " out of range; using 1x1 magenta");
        pixels_.assign(1, kMagenta);
        return;
    }
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
}

std::shared_ptr<Texture> Texture::FromRGBA(int width, int height, const std::uint8_t* rgba,
                                           std::size_t byteCount) {
    std::vector<Color32> px;
    // On a null pointer or wrong byte count px stays empty, and the constructor then logs and
    // falls back to magenta. A 2x2 image needs exactly 16 bytes.
    if (rgba && SizeOk(width, height) &&
        byteCount == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        px.resize(byteCount / 4);
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
    }
    return std::make_shared<Texture>(width, height, std::move(px));
}

std::shared_ptr<Texture> Texture::Painted(int width, int height, Painter paint) {
    // Built as a valid 1x1 texture so the constructor accepts it; the real size and painter are
    // put in once they pass the check.
    auto t = std::make_shared<Texture>(1, 1, Color32{0, 0, 0, 0});
    if (!SizeOk(width, height) || !paint) {
        Log::Error("Texture: a painted texture of " + std::to_string(width) + "x" + std::to_string(height) +
                   (paint ? "" : " without a painter") + " does not fit; using 1x1 magenta");
        t->pixels_.assign(1, kMagenta);
        return t;
    }
    t->width_ = width;
    t->height_ = height;
    t->pixels_.clear();
    t->paint_ = std::move(paint);
    return t;
}

std::uint64_t Texture::paintsSoFar() { return gPaints; }

void Texture::Paint() const {
    // The painter is taken out before it runs, so a painter that reads this same texture finds
    // paint_ empty and does not start Paint again.
    Painter paint = std::move(paint_);
    paint_ = nullptr;
    ++gPaints;
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color32{0, 0, 0, 0});
    paint(pixels_);
    // The painter gets the vector itself and may resize it; the index arithmetic elsewhere relies
    // on width times height entries.
    if (pixels_.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
        Log::Error("Texture: its painter left " + std::to_string(pixels_.size()) + " pixels for " + std::to_string(width_) +
                   "x" + std::to_string(height_) + "; it shows clear");
        pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color32{0, 0, 0, 0});
    }
}

void Texture::SetPixel(int x, int y, Color32 c) {
    // Painting must come first, since a later paint would overwrite this pixel. In a texture 4
    // wide, (1, 2) is index 2 * 4 + 1 = 9.
    EnsurePainted();
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)] = c;
    ++version_;
}

Color32 Texture::GetPixel(int x, int y) const {
    EnsurePainted();
    if (pixels_.empty()) return {};
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

void Texture::SetPixels(std::vector<Color32> pixels) {
    EnsurePainted();
    // An unpainted texture has no pixels to compare with, hence the paint above. A render texture
    // is refused by type, because an empty vector would match its empty pixels_.
    if (pixels.size() != pixels_.size() || isRenderTexture()) {
        Log::Error("Texture: SetPixels with " + std::to_string(pixels.size()) + " pixels for a " +
                   std::to_string(width_) + "x" + std::to_string(height_) + " texture; ignored");
        return;
    }
    pixels_ = std::move(pixels);
    ++version_;
}

void Texture::SetFilterMode(FilterMode f) {
    if (f != filter_) ++version_;
    filter_ = f;
}

void Texture::SetWrapMode(WrapMode w) {
    if (w != wrap_) ++version_;
    wrap_ = w;
}

RenderTexture::RenderTexture(int width, int height) {
    if (!SizeOk(width, height)) {
        Log::Error("RenderTexture: size " + std::to_string(width) + "x" + std::to_string(height) +
                   " out of range; using 1x1");
        width = height = 1;
    }
    width_ = width;
    height_ = height;
}

}  // namespace engine
