#include "engine/ui/EventSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/LayoutVersion.h"
#include "engine/core/Reset.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiParts.h"

namespace engine {
namespace {

Ref<EventSystem>& Current() {
    static Ref<EventSystem> es;
    return es;
}

const bool kReset = StaticResets::Register([] { Current().reset(); });

// Handlers that went inactive since they took the pointer hear nothing more.
PointerHandler* AsHandler(Component* c) {
    return c && c->isActiveAndEnabled() ? dynamic_cast<PointerHandler*>(c) : nullptr;
}

}  // namespace

EventSystem* EventSystem::For(Scene& scene) {
    Ref<EventSystem>& cur = Current();
    if (cur && &cur->scene() == &scene) return cur.get();
    if (EventSystem* found = scene.FindObjectOfType<EventSystem>(true)) {
        cur = found;
        return found;
    }
    GameObject* go = scene.CreateGameObject("[EventSystem]");
    EventSystem* es = go->AddComponent<EventSystem>();
    cur = es;
    return es;
}

EventSystem* EventSystem::current() { return Current().get(); }

void EventSystem::Awake() {
    Current() = this;
    Input::Attach(scene());
}

void EventSystem::OnEnable() {
    Ref<EventSystem> self(this);
    overlayToken_ = Overlay::AddSource([self](int w, int h) -> const std::vector<OverlayBatch>& {
        static const std::vector<OverlayBatch> none;
        return self ? self->BuildDrawList(w, h) : none;
    });
}

void EventSystem::OnDisable() {
    Overlay::RemoveSource(overlayToken_);
    overlayToken_ = 0;
}

void EventSystem::Update() { Process(Screen::width(), Screen::height()); }

void EventSystem::LayoutAll(int w, int h) {
    // The list of canvases changes only with the version (a canvas added, destroyed, switched
    // or re-sorted); each canvas skips its own layout while it is clean.
    if (w != lastW_ || h != lastH_ || listedVersion_ != LayoutVersion::value()) {
        lastW_ = w;
        lastH_ = h;
        listedVersion_ = LayoutVersion::value();
        Canvas::CanvasesOf(scene(), canvases_);
    }
    for (Canvas* c : canvases_) c->Layout(w, h);
}

Graphic* EventSystem::Raycast(Vector2 p) {
    LayoutAll(lastW_, lastH_);
    return RaycastLaidOut(p);
}

Graphic* EventSystem::RaycastLaidOut(Vector2 p) const {
    // Top first: the last canvas, the last node (children after parents, later siblings after).
    for (auto c = canvases_.rbegin(); c != canvases_.rend(); ++c) {
        const auto& nodes = (*c)->drawOrder();
        for (auto n = nodes.rbegin(); n != nodes.rend(); ++n) {
            const RectTransform* rt = *n;
            Graphic* g = rt->graphic();
            if (!g || !g->enabled() || !g->raycastTarget || !rt->groupBlocksRaycasts()) continue;
            if (rt->screenRect().Contains(p)) return g;
        }
    }
    return nullptr;
}

PointerHandler* EventSystem::HandlerFor(GameObject* hit) {
    for (GameObject* go = hit; go;) {
        for (const auto& c : go->components())
            if (c->enabled() && !go->destroyQueued())
                if (auto* h = dynamic_cast<PointerHandler*>(c.get())) return h;
        // The canvas ends the search: nothing above it belongs to this UI.
        if (ui_parts::CanvasOf(*go)) break;
        Transform* parent = go->transform().parent();
        go = parent ? parent->gameObject() : nullptr;
    }
    return nullptr;
}

GameObject* EventSystem::pressed() const { return pressed_ ? pressed_->gameObject() : nullptr; }
GameObject* EventSystem::hovered() const { return hovered_ ? hovered_->gameObject() : nullptr; }
GameObject* EventSystem::selected() const { return selected_ ? selected_->gameObject() : nullptr; }

bool EventSystem::pointerOver(const GameObject* object) const {
    return object && hovered_ && hovered_->gameObject() == object;
}

void EventSystem::SetSelected(GameObject* object) {
    Component* next = nullptr;
    if (object)
        if (PointerHandler* h = HandlerFor(object); h && h->selectable()) next = dynamic_cast<Component*>(h);
    if (next == selected_.get()) return;
    Ref<Component> old = selected_;
    selected_ = next;
    if (PointerHandler* h = AsHandler(old.get())) h->OnDeselect();
    if (PointerHandler* h = AsHandler(selected_.get())) h->OnSelect();
}

void EventSystem::SetHovered(Component* handler, const PointerEventData& data) {
    if (handler == hovered_.get()) return;
    if (PointerHandler* h = AsHandler(hovered_.get())) h->OnPointerExit(data);
    hovered_ = handler;
    if (PointerHandler* h = AsHandler(handler)) h->OnPointerEnter(data);
}

void EventSystem::Process(int screenWidth, int screenHeight) {
    // The pointer is the first touch (the left button, or the space bar at the screen's centre,
    // as a finger); without one, the mouse hovers.
    PointerEventData d;
    bool down = false, up = false;
    if (Input::touchCount() > 0) {
        const Touch t = Input::GetTouch(0);
        d.position = t.position;
        down = t.phase == TouchPhase::Began;
        up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    } else {
        const Vector3 m = Input::mousePosition();
        d.position = {m.x, m.y};
    }
    d.delta = d.position - lastPointer_;
    // A pointer that neither moved nor changed has nothing to route (a drag needs movement):
    // headless races, and a finger held still to run, skip the layout.
    const bool moved = d.delta.x != 0 || d.delta.y != 0;
    const bool resized = screenWidth != lastW_ || screenHeight != lastH_;
    if (!down && !up && !moved && !resized) {
        if (pointerDown_ || !hovered_) return;
        const double now = Time::unscaledTime();
        if (now < nextHoverCheck_) return;
        nextHoverCheck_ = now + kHoverRecheckSeconds;
    }
    LayoutAll(screenWidth, screenHeight);
    lastPointer_ = d.position;
    d.pressPosition = pressPosition_;

    Graphic* hit = RaycastLaidOut(d.position);
    d.hovered = hit ? hit->gameObject() : nullptr;
    PointerHandler* under = HandlerFor(d.hovered);
    Component* underComponent = under ? dynamic_cast<Component*>(under) : nullptr;
    SetHovered(underComponent, d);

    if (down) {
        pointerDown_ = true;
        pressPosition_ = d.pressPosition = d.position;
        pressed_ = underComponent;
        SetSelected(under && under->selectable() ? underComponent->gameObject() : nullptr);
        if (PointerHandler* h = AsHandler(pressed_.get())) h->OnPointerDown(d);
    } else if (pointerDown_ && (d.delta.x != 0 || d.delta.y != 0)) {
        if (PointerHandler* h = AsHandler(pressed_.get())) h->OnDrag(d);
    }
    if (up && pointerDown_) {
        pointerDown_ = false;
        // Captured: the press hears the release wherever it happens, the click only over it.
        Ref<Component> was = pressed_;
        pressed_.reset();
        if (PointerHandler* h = AsHandler(was.get())) {
            h->OnPointerUp(d);
            if (was.get() == underComponent) h->OnPointerClick(d);
        }
    }
}

const std::vector<OverlayBatch>& EventSystem::BuildDrawList(int screenWidth, int screenHeight) {
    LayoutAll(screenWidth, screenHeight);
    UiMesh mesh(batches_);
    for (Canvas* c : canvases_)
        for (RectTransform* rt : c->drawOrder())
            // Hidden screens (a panel's group at alpha 0) cost nothing to draw.
            if (Graphic* g = rt->graphic(); g && g->enabled() && rt->groupAlpha() > 0) g->Populate(mesh);
    mesh.Finish();
    // Glyphs and shapes baked while building reach their texture once, before anything draws.
    UiAtlas::Flush();
    return batches_;
}

}  // namespace engine
