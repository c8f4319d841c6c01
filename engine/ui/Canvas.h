#pragma once
// The root of a UI tree: scales the 1080 x 1920 portrait reference to the screen, lays its
// tree out each frame and lists it in draw order. Canvases draw by sorting order (higher on
// top); a Canvas below another Canvas is laid out as part of the outer one.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector.h"
#include "engine/ui/LayoutField.h"

namespace engine {

class RectTransform;

// Alpha, interactable and raycast blocking for an object and everything below it. Nested
// groups multiply alpha and AND the switches.
class CanvasGroup : public Component {
public:
    CanvasGroup() {
        moduleKind_ = kUiModuleKind;
        uiParts_ |= UiPartBit(UiPart::Group);
    }

    LayoutField<float> alpha{this, 1.0f};
    LayoutField<bool> interactable{this, true};
    LayoutField<bool> blocksRaycasts{this, true};
};

class Canvas : public Component {
public:
    static constexpr Vector2 kReferenceResolution{1080.0f, 1920.0f};

    Canvas() {
        moduleKind_ = kUiModuleKind;
        uiParts_ |= UiPartBit(UiPart::Canvas);
    }

    // Ownerless: they change the list of canvases too, so every canvas hears of them.
    LayoutField<int> sortingOrder = 0;
    LayoutField<Vector2> referenceResolution = kReferenceResolution;
    // 0 matches the width, 1 the height, in between blends them on a log scale.
    LayoutField<float> matchWidthOrHeight = 0.5f;

    // Pixels per reference unit for a screen size.
    static float ScaleFor(Vector2 reference, float match, int width, int height);

    // Lays the tree out for a screen of this many pixels; nothing to do when neither the
    // screen nor anything the layout reads changed since the last time (the LayoutVersion and
    // the stamp of changes below this canvas, Transform::layoutStamp).
    void Layout(int width, int height);
    // The next Layout runs whatever the version says.
    void SetLayoutDirty() { laidOutVersion_ = 0; }
    // How many times the tree was walked (the layouts that were not skipped), and how many of
    // those redid only the subtrees that changed.
    std::uint64_t layoutCount() const { return layoutCount_; }
    std::uint64_t partialLayoutCount() const { return partialCount_; }
    // Nodes placed by all layouts so far (a full walk places every listed node).
    std::uint64_t nodesPlaced() const { return nodesPlaced_; }
    // Lays out, at the current screen size, the outermost canvas above `object` (headless
    // frames skip the layout while the pointer is idle, so rects can be stale).
    static void LayoutNow(const Component& object);
    float scaleFactor() const { return scaleFactor_; }
    // The canvas's size in reference units (the screen divided by the scale factor).
    Vector2 size() const { return size_; }
    RectTransform* rectTransform() const;
    // Active objects with a RectTransform, parents before children, later siblings later.
    const std::vector<RectTransform*>& drawOrder() const { return nodes_; }
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }

    // Canvases of a scene in draw order.
    static void CanvasesOf(const Scene& scene, std::vector<Canvas*>& out);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    struct Walk;
    void LayoutAll();
    // Redoes the noted subtrees; false when one of them needs the full walk.
    bool LayoutNoted(const Transform::LayoutNoteList& notes, std::size_t count);
    std::vector<RectTransform*> nodes_;
    std::uint64_t laidOutStructure_ = ~std::uint64_t{0};
    std::uint64_t walk_ = 0;
    std::uint64_t partialCount_ = 0;
    std::uint64_t nodesPlaced_ = 0;
    Transform::LayoutNoteList notes_{};
    float scaleFactor_ = 1;
    Vector2 size_ = kReferenceResolution;
    int screenW_ = 0, screenH_ = 0;
    std::uint64_t laidOutVersion_ = 0;
    std::uint64_t laidOutStamp_ = ~std::uint64_t{0};
    std::uint64_t layoutCount_ = 0;
};

}  // namespace engine
