#pragma once
// Routes the pointer to the UI. Each frame it lays the canvases out, hits the pointer against
// raycast targets from the top (later siblings and higher canvases first) and sends the events
// to the first handler at or above the hit object. A press captures the pointer: up, click and
// drags go to what was pressed; a click needs the release over it.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Vector.h"
#include "engine/render/Overlay.h"

namespace engine {

class GameObject;
class Graphic;
class Canvas;

struct PointerEventData {
    Vector2 position;       // pixels, origin bottom left
    Vector2 delta;          // since the last frame
    Vector2 pressPosition;
    GameObject* hovered = nullptr;  // the hit object now
};

// Mixed into components that take the pointer.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerEnter(const PointerEventData&) {}
    virtual void OnPointerExit(const PointerEventData&) {}
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    // Pressing a selectable handler selects it; pressing anything else clears the selection.
    virtual bool selectable() const { return false; }
    virtual void OnSelect() {}
    virtual void OnDeselect() {}
};

// Pointer down / up on its object, for game code that wants the raw press (hold buttons).
class EventTrigger : public Component, public PointerHandler {
public:
    Event<> pointerDown;
    Event<> pointerUp;
    Event<> pointerClick;
    void OnPointerDown(const PointerEventData&) override { pointerDown.Raise(); }
    void OnPointerUp(const PointerEventData&) override { pointerUp.Raise(); }
    void OnPointerClick(const PointerEventData&) override { pointerClick.Raise(); }
};

class EventSystem : public Component {
public:
    // The scene's event system, made on demand (canvases ask for it when they wake).
    static EventSystem* For(Scene& scene);
    static EventSystem* current();

    // The topmost raycast target under a screen point (laid out for the last screen size).
    Graphic* Raycast(Vector2 screenPoint);
    // The handler that gets the pointer for a hit object.
    static PointerHandler* HandlerFor(GameObject* hit);

    GameObject* pressed() const;
    GameObject* hovered() const;
    GameObject* selected() const;
    void SetSelected(GameObject* object);
    bool pointerOver(const GameObject* object) const;

    // Lays out every canvas of the scene for the screen, then routes this frame's pointer.
    // With the pointer idle and over nothing it does neither (drawing lays out on its own).
    void Process(int screenWidth, int screenHeight);
    // The scene's UI as overlay batches for a screen of that size (lays out again first).
    const std::vector<OverlayBatch>& BuildDrawList(int screenWidth, int screenHeight);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void LayoutAll(int w, int h);
    Graphic* RaycastLaidOut(Vector2 p) const;
    void SetHovered(Component* handler, const PointerEventData& data);

    std::vector<Canvas*> canvases_;
    std::vector<OverlayBatch> batches_;
    Ref<Component> pressed_, hovered_, selected_;
    int lastW_ = 540, lastH_ = 960;
    std::uint64_t listedVersion_ = 0;  // the LayoutVersion canvases_ was listed at
    // A still, lifted pointer re-checks what it hovers a few times a second, not every frame
    // (a screen may slide in under it); a check lays out only canvases that changed.
    static constexpr double kHoverRecheckSeconds = 0.1;
    double nextHoverCheck_ = 0;
    Vector2 lastPointer_, pressPosition_;
    bool pointerDown_ = false;
    int overlayToken_ = 0;
};

}  // namespace engine
