#pragma once
// What the UI draws: a Graphic turns its rectangle into textured, coloured triangles in
// screen pixels. The draw list batches consecutive triangles that share a texture.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/render/Overlay.h"

namespace engine {

class RectTransform;
class Texture;

class UiMesh {
public:
    explicit UiMesh(std::vector<OverlayBatch>& batches) : batches_(batches) {}
    // Starts a batch when the texture changes.
    void Triangle(const std::shared_ptr<Texture>& texture, const OverlayVertex& a,
                  const OverlayVertex& b, const OverlayVertex& c);
    void Quad(const std::shared_ptr<Texture>& texture, const Rect& pixels, const Rect& uv, Color32 color);
    std::size_t batchCount() const { return used_; }
    // Drops unused batches; the draw list keeps their storage otherwise.
    void Finish();

private:
    std::vector<OverlayBatch>& batches_;
    std::size_t used_ = 0;
};

class Graphic : public Component {
public:
    Graphic();

    Color color = Color::white();
    // Whether the pointer can hit it.
    bool raycastTarget = true;

    // Set by a Selectable for its looks: multiplies the colour; desaturates towards grey.
    Color tint = Color::white();
    float desaturate = 0.0f;

    RectTransform* rectTransform() const;
    // The colour to draw with: colour, tint, desaturation and the groups' alpha.
    Color FinalColor() const;
    virtual void Populate(UiMesh& mesh) = 0;
};

}  // namespace engine
