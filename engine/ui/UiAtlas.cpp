/*
 * Packs blocks of texels into pages kept in main memory, row by row from the bottom, and copies
 * changed pages into their textures. A caller takes a slot from Allocate, writes through Pixels,
 * calls MarkDirty, and the texels reach the texture at the next Flush. All calls share one state;
 * Reset empties it and raises the generation, which makes earlier slots stale.
 */
#include "engine/ui/UiAtlas.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Reset.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

constexpr int kPadding = 2;

struct Page {
    std::vector<Color32> pixels;
    std::shared_ptr<Texture> texture;
    int penX = kPadding, penY = kPadding, rowHeight = 0;
    bool dirty = false;
};

struct State {
    std::vector<Page> pages;
    std::uint64_t generation = 1;
    bool warnedFull = false;
};

State& S() {
    static State s;
    return s;
}

const bool kReset = StaticResets::Register([] { UiAtlas::Reset(); });

Page& NewPage() {
    Page p;
    // White at zero alpha rather than black, so filtering at a glyph's rim does not darken its
    // colour.
    p.pixels.assign(static_cast<std::size_t>(UiAtlas::kPageSize) * UiAtlas::kPageSize, Color32(255, 255, 255, 0));
    p.texture = std::make_shared<Texture>(UiAtlas::kPageSize, UiAtlas::kPageSize, p.pixels);
    S().pages.push_back(std::move(p));
    return S().pages.back();
}

// With 500-wide blocks the first lands at x 2 and the second at 504; the third would end past
// 1024, so it opens a new row above the tallest block so far. On failure `out` is left untouched.
bool Fit(Page& p, int w, int h, UiAtlas::Slot& out, int index) {
    const int size = UiAtlas::kPageSize;
    if (p.penX + w + kPadding > size) {
        p.penX = kPadding;
        p.penY += p.rowHeight + kPadding;
        p.rowHeight = 0;
    }
    if (p.penY + h + kPadding > size) return false;
    out = {index, p.penX, p.penY};
    p.penX += w + kPadding;
    p.rowHeight = std::max(p.rowHeight, h);
    return true;
}

}  // namespace

UiAtlas::Slot UiAtlas::Allocate(int width, int height) {
    State& s = S();
    Slot slot;
    // The largest side that passes is 1020, which exactly fits an empty page with its padding.
    if (width <= 0 || height <= 0 || width + 2 * kPadding > kPageSize || height + 2 * kPadding > kPageSize) {
        Log::Warning("UI atlas: a " + std::to_string(width) + "x" + std::to_string(height) +
                     " block can never fit; not drawn");
        return slot;
    }
    if (s.pages.empty()) NewPage();
    const int last = static_cast<int>(s.pages.size()) - 1;
    if (Fit(s.pages[static_cast<std::size_t>(last)], width, height, slot, last)) return slot;
    if (static_cast<int>(s.pages.size()) < kMaxPages) {
        NewPage();
        if (Fit(s.pages.back(), width, height, slot, last + 1)) return slot;
    }
    if (!s.warnedFull) {
        s.warnedFull = true;
        Log::Warning("UI atlas: all " + std::to_string(kMaxPages) + " pages are full; further glyphs are not drawn");
    }
    return {};
}

// Fetch this after Allocate: a new page can move the vector's elements and leave older references
// dangling. A page of -1 throws.
std::vector<Color32>& UiAtlas::Pixels(int page) { return S().pages.at(static_cast<std::size_t>(page)).pixels; }

void UiAtlas::MarkDirty(int page) { S().pages.at(static_cast<std::size_t>(page)).dirty = true; }

const std::shared_ptr<Texture>& UiAtlas::PageTexture(int page) {
    static const std::shared_ptr<Texture> none;
    if (page < 0 || page >= pageCount()) return none;
    return S().pages[static_cast<std::size_t>(page)].texture;
}

void UiAtlas::Flush() {
    for (Page& p : S().pages) {
        if (!p.dirty) continue;
        p.texture->SetPixels(p.pixels);
        p.dirty = false;
    }
}

int UiAtlas::pageCount() { return static_cast<int>(S().pages.size()); }

std::uint64_t UiAtlas::generation() { return S().generation; }

void UiAtlas::Reset() {
    State& s = S();
    s.pages.clear();
    s.warnedFull = false;
    ++s.generation;
}

}  // namespace engine
