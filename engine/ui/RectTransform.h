#pragma once
// The rectangle of a UI object, next to its Transform: anchors in the parent's rectangle, a
// pivot, a position relative to the anchors and a size beyond them. All in canvas reference
// units (1080 x 1920 portrait); the canvas turns them into pixels. The Transform's local scale
// scales the rectangle about its pivot; rotation is not used by the UI.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector.h"
#include "engine/ui/LayoutField.h"

namespace engine {

class Canvas;
class Graphic;

class RectTransform : public Component {
public:
    RectTransform() {
        moduleKind_ = kUiModuleKind;
        uiParts_ |= UiPartBit(UiPart::Rect);
    }

    LayoutField<Vector2> anchorMin{this, {0.5f, 0.5f}};
    LayoutField<Vector2> anchorMax{this, {0.5f, 0.5f}};
    LayoutField<Vector2> pivot{this, {0.5f, 0.5f}};
    LayoutField<Vector2> anchoredPosition{this, {}};
    LayoutField<Vector2> sizeDelta{this, {100.0f, 100.0f}};
    // A second scale over the Transform's, for transient looks (a pressed button).
    LayoutField<float> visualScale{this, 1.0f};

    // Anchors and pivot at one point of the parent, with a size.
    void SetPoint(Vector2 anchorAndPivot, Vector2 position, Vector2 size);
    // Fills the parent, inset by left, right, bottom, top.
    void Stretch(float left = 0, float right = 0, float bottom = 0, float top = 0);

    // As of the last layout: relative to the pivot, unscaled, reference units.
    Rect rect() const { return {-size_.x * pivot.x, -size_.y * pivot.y, size_.x, size_.y}; }
    // From the canvas's bottom left, scales applied, reference units.
    Rect canvasRect() const { return canvasRect_; }
    // Pixels, origin at the screen's bottom left.
    Rect screenRect() const;
    bool ContainsScreenPoint(Vector2 p) const { return screenRect().Contains(p); }
    // Reference units to pixels of this object (canvas scale times every Transform scale).
    float pixelScale() const { return pixelScale_; }
    Canvas* canvas() const { return canvas_; }
    // The object's Graphic, if any, as of the last layout.
    Graphic* graphic() const { return graphic_; }

    // What the canvas groups above say, as of the last layout.
    float groupAlpha() const { return groupAlpha_; }
    bool groupInteractable() const { return groupInteractable_; }
    bool groupBlocksRaycasts() const { return groupBlocks_; }

private:
    friend class Canvas;
    // What the parent handed down at the last layout, so this subtree can be laid out alone.
    struct ParentFrame {
        Vector2 origin;  // the parent's bottom left in canvas units
        Vector2 size;    // the parent's unscaled size
        Vector2 scale;   // the parent's scale to the canvas
        float alpha = 1;
        bool interactable = true;
        bool blocks = true;
    };
    ParentFrame parentFrame_;
    std::uint64_t walk_ = 0;  // the canvas walk that last listed it
    Vector2 size_{100.0f, 100.0f};
    Rect canvasRect_;
    float scale_ = 1;        // product of Transform scales to the canvas
    float pixelScale_ = 1;
    float screenFactor_ = 1;  // the canvas's scale factor
    Canvas* canvas_ = nullptr;
    Graphic* graphic_ = nullptr;
    float groupAlpha_ = 1;
    bool groupInteractable_ = true;
    bool groupBlocks_ = true;
};

}  // namespace engine
