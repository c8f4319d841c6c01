#pragma once
// Screen-space triangles drawn over the finished 3D frame (the UI kit draws through this).
// Positions are pixels with the origin at the bottom left; blended by alpha; no depth.
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector.h"

namespace engine {

class Texture;

struct OverlayVertex {
    Vector2 position;  // pixels, origin bottom left
    Vector2 uv;        // texture coordinates, (0, 0) at the texture's bottom left
    Color32 color;
};

// A triangle list with one texture; a null texture samples plain white.
struct OverlayBatch {
    std::shared_ptr<Texture> texture;
    std::vector<OverlayVertex> vertices;
};

struct OverlayStats {
    int batches = 0;
    int vertices = 0;
};

class Overlay {
public:
    // Batches for the coming frame, drawn after the sources' ones; cleared once drawn.
    static void Submit(std::vector<OverlayBatch> batches);
    // Asked for its batches at draw time with the frame's size; the list stays the source's
    // and must live until the next call.
    using Source = std::function<const std::vector<OverlayBatch>&(int width, int height)>;
    static int AddSource(Source source);
    static void RemoveSource(int token);

    // The renderer's call after the 3D passes, with the screen's frame buffer bound.
    static void Draw(int width, int height);
    // Lets go of the GPU objects; the renderer calls it while its context is still current.
    static void ReleaseGpu();
    static const OverlayStats& lastFrame();
    static void Reset();
};

}  // namespace engine
