#pragma once
// Textures made at run time from RGBA pixels, and render targets a camera can draw into.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/GpuResource.h"

namespace engine {

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Repeat, Clamp };

class Texture {
  public:
    static constexpr int kMaxSize = 4096;

    // Pixels row by row from the bottom left, as texture coordinates run.
    // A size out of 1..kMaxSize, or a pixel count that does not match, logs an error and gives
    // a 1 x 1 magenta texture so the mistake shows on screen.
    Texture(int width, int height, std::vector<Color32> pixels);
    Texture(int width, int height, Color32 fill = {255, 255, 255, 255});
    virtual ~Texture() = default;
    Texture(const Texture&) = default;
    Texture& operator=(const Texture&) = default;

    static std::shared_ptr<Texture> FromRGBA(int width, int height, const std::uint8_t* rgba,
                                             std::size_t byteCount);
    // A texture whose pixels `paint` fills (width x height of them, bottom row first) the first
    // time anything reads or writes them: headless runs never draw, so they never paint.
    using Painter = std::function<void(std::vector<Color32>& pixels)>;
    static std::shared_ptr<Texture> Painted(int width, int height, Painter paint);
    // Whether the pixels exist yet (false for a painted texture nothing has read).
    bool painted() const { return !paint_; }
    // How many painted textures have painted their pixels since the process started (tests
    // count what a run paints by the difference).
    static std::uint64_t paintsSoFar();

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<Color32>& pixels() const {
        EnsurePainted();
        return pixels_;
    }
    // Out-of-range coordinates are ignored (Set) or clamped (Get).
    void SetPixel(int x, int y, Color32 c);
    Color32 GetPixel(int x, int y) const;
    void SetPixels(std::vector<Color32> pixels);

    FilterMode filterMode() const { return filter_; }
    void SetFilterMode(FilterMode f);
    WrapMode wrapMode() const { return wrap_; }
    void SetWrapMode(WrapMode w);

    virtual bool isRenderTexture() const { return false; }
    std::uint64_t version() const { return version_; }
    GpuSlot& gpu() const { return gpu_; }

  protected:
    Texture() = default;
    int width_ = 1;
    int height_ = 1;
    std::uint64_t version_ = 1;

  private:
    void EnsurePainted() const {
        if (paint_) Paint();
    }
    void Paint() const;
    mutable std::vector<Color32> pixels_;
    mutable Painter paint_;
    FilterMode filter_ = FilterMode::Bilinear;
    WrapMode wrap_ = WrapMode::Clamp;
    mutable GpuSlot gpu_;
};

// Colour plus depth; the GPU holds its pixels (read them back through the Renderer).
class RenderTexture : public Texture {
  public:
    RenderTexture(int width, int height);
    bool isRenderTexture() const override { return true; }
};

}  // namespace engine
