#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/LayoutVersion.h"
#include "engine/core/Reset.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiParts.h"

namespace engine {
namespace {

std::vector<Ref<Canvas>>& Registry() {
    static std::vector<Ref<Canvas>> list;
    return list;
}

const bool kReset = StaticResets::Register([] { Registry().clear(); });

struct Frame {
    Vector2 origin;  // the parent's bottom left in canvas units
    Vector2 size;    // the parent's unscaled size
    Vector2 scale;   // the parent's scale to the canvas
    float alpha;
    bool interactable;
    bool blocks;
};

void ApplyGroup(const GameObject& go, Frame& f) {
    if (const auto* g = ui_parts::Group(go); g && g->enabled()) {
        f.alpha *= std::clamp(g->alpha.get(), 0.0f, 1.0f);
        f.interactable = f.interactable && g->interactable;
        f.blocks = f.blocks && g->blocksRaycasts;
    }
}

}  // namespace

float Canvas::ScaleFor(Vector2 reference, float match, int width, int height) {
    if (width <= 0 || height <= 0 || reference.x <= 0 || reference.y <= 0) return 1.0f;
    // Blending the two ratios on a log scale keeps 2x wide and 2x tall symmetric.
    const float lw = std::log2(static_cast<float>(width) / reference.x);
    const float lh = std::log2(static_cast<float>(height) / reference.y);
    return std::exp2(Mathf::LerpUnclamped(lw, lh, Mathf::Clamp01(match)));
}

RectTransform* Canvas::rectTransform() const { return ui_parts::Rect(*gameObject()); }

void Canvas::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
    Registry().push_back(this);
    transform().MarkUiNode();
    transform().MarkCanvasRoot();
    LayoutVersion::Bump();
}

void Canvas::OnEnable() { EventSystem::For(scene()); }

void Canvas::OnDestroy() {
    LayoutVersion::Bump();
    std::erase_if(Registry(), [this](const Ref<Canvas>& c) { return !c || c.get() == this; });
}

void Canvas::CanvasesOf(const Scene& scene, std::vector<Canvas*>& out) {
    out.clear();
    for (const Ref<Canvas>& ref : Registry()) {
        Canvas* c = ref.get();
        if (!c || &c->scene() != &scene || !c->isActiveAndEnabled()) continue;
        // An inner canvas is laid out and drawn with the outer one.
        bool nested = false;
        for (Transform* p = c->transform().parent(); p && !nested; p = p->parent())
            nested = ui_parts::CanvasOf(*p->gameObject()) != nullptr;
        if (!nested) out.push_back(c);
    }
    // Insertion sort: stable, and unlike std::stable_sort it takes no buffer from the heap on
    // this every-frame path; there are only ever a few canvases.
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && out[j]->sortingOrder < out[j - 1]->sortingOrder; --j) std::swap(out[j], out[j - 1]);
}

void Canvas::LayoutNow(const Component& object) {
    Canvas* outer = nullptr;
    for (Transform* t = &object.transform(); t; t = t->parent())
        if (auto* c = ui_parts::CanvasOf(*t->gameObject())) outer = c;
    if (outer) outer->Layout(Screen::width(), Screen::height());
}

// Depth first, so parents come before children and later siblings after earlier ones. A walk
// that lists rebuilds the node list; one that does not redoes a subtree already on it.
struct Canvas::Walk {
    Canvas& canvas;
    bool list;
    void Children(Transform& t, const Frame& f) {
        if (auto* group = ui_parts::Layout(*t.gameObject()); group && group->enabled()) group->Arrange(f.size);
        for (Transform* child : t.children()) {
            GameObject* go = child->gameObject();
            if (!go->activeSelf()) continue;
            RectTransform* rt = ui_parts::Rect(*go);
            if (!rt) {
                Frame pass = f;
                ApplyGroup(*go, pass);
                Children(*child, pass);
                continue;
            }
            Children(*child, Place(*child, *rt, f));
        }
    }
    Frame Place(Transform& t, RectTransform& rt, const Frame& f) {
        GameObject* go = t.gameObject();
        const Vector2 amin = rt.anchorMin, amax = rt.anchorMax;
        Vector2 size{f.size.x * (amax.x - amin.x) + rt.sizeDelta.x, f.size.y * (amax.y - amin.y) + rt.sizeDelta.y};
        size = Vector2::Max(size, Vector2::zero());
        const Vector2 anchorRef{Mathf::LerpUnclamped(amin.x, amax.x, rt.pivot.x),
                                Mathf::LerpUnclamped(amin.y, amax.y, rt.pivot.y)};
        const Vector2 pivotLocal = Vector2::Scale(f.size, anchorRef) + rt.anchoredPosition;
        const Vector3 ls = t.localScale();
        const Vector2 scale{f.scale.x * ls.x * rt.visualScale, f.scale.y * ls.y * rt.visualScale};
        const Vector2 pivotCanvas = f.origin + Vector2::Scale(pivotLocal, f.scale);
        const Vector2 scaledSize = Vector2::Scale(size, scale);
        const Vector2 bottomLeft = pivotCanvas - Vector2::Scale(scaledSize, rt.pivot);
        Frame next{bottomLeft, size, scale, f.alpha, f.interactable, f.blocks};
        ApplyGroup(*go, next);
        rt.parentFrame_ = {f.origin, f.size, f.scale, f.alpha, f.interactable, f.blocks};
        rt.size_ = size;
        rt.canvasRect_ = {bottomLeft.x, bottomLeft.y, scaledSize.x, scaledSize.y};
        rt.scale_ = scale.y;
        rt.screenFactor_ = canvas.scaleFactor_;
        rt.pixelScale_ = canvas.scaleFactor_ * std::fabs(scale.y);
        rt.canvas_ = &canvas;
        rt.graphic_ = ui_parts::Graphics(*go);
        rt.groupAlpha_ = next.alpha;
        rt.groupInteractable_ = next.interactable;
        rt.groupBlocks_ = next.blocks;
        ++canvas.nodesPlaced_;
        if (list) {
            rt.walk_ = canvas.walk_;
            canvas.nodes_.push_back(&rt);
        }
        return next;
    }
};

void Canvas::Layout(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    const bool sameBase = laidOutVersion_ == LayoutVersion::value() && width == screenW_ && height == screenH_;
    if (sameBase && laidOutStamp_ == transform().layoutStamp()) return;
    ++layoutCount_;
    // Taken before the walk: what the layout groups change in it counts, so the next layout
    // runs once more (a group reads its children's last sizes) and, changing nothing, settles.
    laidOutVersion_ = LayoutVersion::value();
    laidOutStamp_ = transform().layoutStamp();
    std::size_t noted = 0;
    const bool allNoted = transform().TakeLayoutNotes(notes_, noted);
    // Only subtree changes since the last walk: redo those subtrees, the node list stays.
    const bool partial = sameBase && allNoted && laidOutStructure_ == transform().structureStamp();
    laidOutStructure_ = transform().structureStamp();
    if (partial && LayoutNoted(notes_, noted)) {
        ++partialCount_;
        return;
    }
    screenW_ = width;
    screenH_ = height;
    LayoutAll();
}

bool Canvas::LayoutNoted(const Transform::LayoutNoteList& notes, std::size_t count) {
    Transform& top = transform();
    // Where each change starts to matter: a node with a rect whose parent arranges no children
    // (a layout group reads its children's sizes, so a change below one redoes the group).
    for (std::size_t i = 0; i < count; ++i) {
        Transform* t = notes[i];
        for (;;) {
            if (t == &top) return false;
            Transform* parent = t->parent();
            if (!parent) return false;
            const LayoutGroup* group = ui_parts::Layout(*parent->gameObject());
            if (ui_parts::Rect(*t->gameObject()) && !(group && group->enabled())) break;
            t = parent;
        }
        notes_[i] = t;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Transform& t = *notes_[i];
        RectTransform* rt = ui_parts::Rect(*t.gameObject());
        // Not on the last full walk's list: under an inactive object, nothing to place.
        if (rt->walk_ != walk_ || rt->canvas_ != this) continue;
        const RectTransform::ParentFrame& p = rt->parentFrame_;
        Walk walk{*this, false};
        walk.Children(t, walk.Place(t, *rt, Frame{p.origin, p.size, p.scale, p.alpha, p.interactable, p.blocks}));
    }
    return true;
}

void Canvas::LayoutAll() {
    ++walk_;
    nodes_.clear();
    scaleFactor_ = ScaleFor(referenceResolution, matchWidthOrHeight, screenW_, screenH_);
    size_ = {static_cast<float>(screenW_) / scaleFactor_, static_cast<float>(screenH_) / scaleFactor_};
    RectTransform* root = rectTransform();
    if (!root) return;

    Frame f{{0, 0}, size_, {1, 1}, 1.0f, true, true};
    ApplyGroup(*gameObject(), f);
    root->size_ = size_;
    root->canvasRect_ = {0, 0, size_.x, size_.y};
    root->scale_ = 1;
    root->pixelScale_ = root->screenFactor_ = scaleFactor_;
    root->canvas_ = this;
    root->graphic_ = ui_parts::Graphics(*gameObject());
    root->groupAlpha_ = f.alpha;
    root->groupInteractable_ = f.interactable;
    root->groupBlocks_ = f.blocks;
    root->walk_ = walk_;
    nodes_.push_back(root);
    ++nodesPlaced_;
    Walk{*this, true}.Children(transform(), f);
}

}  // namespace engine
