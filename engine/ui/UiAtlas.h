#pragma once
// One texture for the whole UI: the built-in shapes and every baked glyph share its pages, so a
// screen draws in a batch or two. A page that fills opens the next.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

class Texture;

class UiAtlas {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kMaxPages = 8;

    struct Slot {
        int page = -1;  // -1: no room (logged once)
        int x = 0, y = 0;
    };
    // Room for a block of texels; rows count from the bottom like texture coordinates.
    static Slot Allocate(int width, int height);
    // The page's texels to write into (then MarkDirty).
    static std::vector<Color32>& Pixels(int page);
    static void MarkDirty(int page);
    static const std::shared_ptr<Texture>& PageTexture(int page);
    // Pushes changed pages into their textures; the UI calls it once per draw list.
    static void Flush();
    static int pageCount();
    // Rises at every Reset, so holders of slots know to allocate again.
    static std::uint64_t generation();
    static void Reset();
};

}  // namespace engine
