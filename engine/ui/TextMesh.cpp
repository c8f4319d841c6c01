/*
 * Builds a single line of text as world-space quads and keeps it current. LateUpdate compares the
 * public fields and the atlas generation with the copies saved by the last build and calls Rebuild
 * on a difference. Rebuild measures the line, groups its quads by atlas page, since each page is a
 * separate texture, and hands every group to a child renderer held in pages_.
 */
#include "engine/ui/TextMesh.h"

#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiAtlas.h"

namespace engine {

namespace {
// Glyphs bake at this many pixels per em, whatever the world size: crisp at phone distances.
constexpr float kBakeSize = 64.0f;
}  // namespace

void TextMesh::LateUpdate() {
    if (text != builtText_ || characterSize != builtSize_ || !(color == builtColor_) || anchor != builtAnchor_ ||
        bold != builtBold_ || UiAtlas::generation() != builtGeneration_)
        Rebuild();
}

void TextMesh::Rebuild() {
    builtText_ = text;
    builtSize_ = characterSize;
    builtColor_ = color;
    builtAnchor_ = anchor;
    builtBold_ = bold;
    // Saved before any glyph is requested, so if the generation moves during this build, the next
    // LateUpdate builds again.
    builtGeneration_ = UiAtlas::generation();
    glyphs_ = 0;
    width_ = 0;

    std::map<int, std::pair<std::vector<Vertex>, std::vector<std::uint32_t>>> byPage;
    Font* font = Font::Get(bold ? FontStyle::Bold : FontStyle::Regular);
    if (font && !text.empty() && characterSize > 0) {
        const int bucket = Font::BucketFor(kBakeSize);
        // Font metrics here are in bucket pixels; a bucket of 64 and characterSize 0.5 give
        // 0.0078125 world units per pixel.
        const float toWorld = characterSize / static_cast<float>(bucket);
        float pen = 0;
        // The full width is needed before the first quad, because centred and right-anchored text
        // start at a negative offset from it.
        for (std::size_t i = 0; i < text.size();) pen += font->Advance(NextCodepoint(text, i), static_cast<float>(bucket));
        width_ = pen * toWorld;
        const float start = anchor == TextMeshAnchor::Left ? 0.0f : (anchor == TextMeshAnchor::Center ? -width_ * 0.5f : -width_);
        // Centre the line's ascent and descent on the object.
        const float yMid = (font->Ascent(static_cast<float>(bucket)) + font->Descent(static_cast<float>(bucket))) * 0.5f * toWorld;
        const Color32 c = color;
        pen = 0;
        for (std::size_t i = 0; i < text.size();) {
            const char32_t cp = NextCodepoint(text, i);
            const GlyphQuad g = font->Glyph(cp, bucket);
            if (g.visible && g.page >= 0) {
                auto& [verts, idx] = byPage[g.page];
                // Indices count within this page's own vertices, so base is read before the four
                // pushes: a page's second glyph starts at 4 and uses 4, 5, 6, 4, 6, 7.
                const auto base = static_cast<std::uint32_t>(verts.size());
                const float x0 = start + (pen + g.x0) * toWorld, x1 = start + (pen + g.x1) * toWorld;
                const float y0 = g.y0 * toWorld - yMid, y1 = g.y1 * toWorld - yMid;
                const Vector3 n{0, 0, -1};
                verts.push_back({{x0, y0, 0}, n, {g.u0, g.v0}, c});
                verts.push_back({{x0, y1, 0}, n, {g.u0, g.v1}, c});
                verts.push_back({{x1, y1, 0}, n, {g.u1, g.v1}, c});
                verts.push_back({{x1, y0, 0}, n, {g.u1, g.v0}, c});
                // Clockwise seen from -Z, the side that faces a camera looking down +Z.
                idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
                ++glyphs_;
            }
            pen += font->Advance(cp, static_cast<float>(bucket));
        }
        UiAtlas::Flush();
    }

    // Reuse or make one child renderer per page; hide the ones left over.
    std::size_t used = 0;
    for (auto& [page, data] : byPage) {
        // A slot whose renderer is gone yields null and is refilled in place, so pages_ does not
        // grow for it.
        MeshRenderer* r = used < pages_.size() ? pages_[used].get() : nullptr;
        if (!r) {
            GameObject* child = scene().CreateGameObject("Glyphs", &transform());
            r = child->AddComponent<MeshRenderer>();
            r->castShadows = false;
            r->receiveShadows = false;
            if (used < pages_.size())
                pages_[used] = r;
            else
                pages_.emplace_back(r);
        }
        auto material = Material::Create("Unlit");
        material->SetTransparent(true);
        material->doubleSided = true;
        material->SetMainTexture(UiAtlas::PageTexture(page));
        r->SetSharedMaterial(material);
        r->mesh = Mesh::Create(std::move(data.first), std::move(data.second), "Text");
        r->gameObject()->SetActive(true);
        ++used;
    }
    // Empty text leaves byPage empty, so this hides every child; a later build switches them on
    // again as it reuses them.
    for (std::size_t i = used; i < pages_.size(); ++i)
        if (MeshRenderer* r = pages_[i].get()) r->gameObject()->SetActive(false);
}

}  // namespace engine
