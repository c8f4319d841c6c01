#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/LayoutVersion.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiParts.h"

namespace engine {

void UiMesh::Triangle(const std::shared_ptr<Texture>& texture, const OverlayVertex& a,
                      const OverlayVertex& b, const OverlayVertex& c) {
    if (used_ == 0 || batches_[used_ - 1].texture != texture) {
        if (used_ == batches_.size()) batches_.emplace_back();
        OverlayBatch& fresh = batches_[used_++];
        fresh.texture = texture;
        fresh.vertices.clear();
    }
    auto& v = batches_[used_ - 1].vertices;
    v.push_back(a);
    v.push_back(b);
    v.push_back(c);
}

void UiMesh::Quad(const std::shared_ptr<Texture>& texture, const Rect& p, const Rect& uv, Color32 color) {
    if (p.width <= 0 || p.height <= 0) return;
    const OverlayVertex bl{{p.xMin(), p.yMin()}, {uv.xMin(), uv.yMin()}, color};
    const OverlayVertex br{{p.xMax(), p.yMin()}, {uv.xMax(), uv.yMin()}, color};
    const OverlayVertex tr{{p.xMax(), p.yMax()}, {uv.xMax(), uv.yMax()}, color};
    const OverlayVertex tl{{p.xMin(), p.yMax()}, {uv.xMin(), uv.yMax()}, color};
    Triangle(texture, bl, tl, tr);
    Triangle(texture, bl, tr, br);
}

void UiMesh::Finish() {
    for (std::size_t i = used_; i < batches_.size(); ++i) batches_[i].texture.reset();
    batches_.resize(used_);
}

Graphic::Graphic() {
    moduleKind_ = kUiModuleKind;
    uiParts_ |= UiPartBit(UiPart::Graphic);
}

RectTransform* Graphic::rectTransform() const { return ui_parts::Rect(*gameObject()); }

Color Graphic::FinalColor() const {
    Color c = color * tint;
    if (desaturate > 0) {
        const float g = c.grayscale();
        const float d = Mathf::Clamp01(desaturate);
        c.r = Mathf::LerpUnclamped(c.r, g, d);
        c.g = Mathf::LerpUnclamped(c.g, g, d);
        c.b = Mathf::LerpUnclamped(c.b, g, d);
    }
    if (const RectTransform* rt = rectTransform()) c.a *= rt->groupAlpha();
    return c;
}

}  // namespace engine
