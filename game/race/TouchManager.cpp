/*
 * Turns the engine's first touch into a stored TouchInput and raises at most one began, moved or
 * ended event from it per frame. Update works out phase, positions and deltas first, then hands
 * listeners a copy. Instance refers to the manager that woke first, and is cleared when that one
 * is destroyed or the statics are reset.
 */
#include "game/race/TouchManager.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace {
const bool kReset = engine::StaticResets::Register([] { TouchManager::Instance.reset(); });
}

void TouchManager::Awake() {
    if (Instance && Instance.get() != this) {
        engine::Destroy(gameObject());
        return;
    }
    Instance = this;
}

void TouchManager::OnDestroy() {
    // A duplicate destroyed by Awake also comes through here; the test keeps it from clearing the
    // Instance still in use.
    if (Instance.get() == this) Instance.reset();
}

engine::Vector2 TouchManager::ToWorld(engine::Vector2) const {
    const engine::Camera* camera = touchEventCamera.get();
    if (!camera) return {};
    const engine::Vector3 p = camera->transform().position();
    return {p.x, p.y};
}

void TouchManager::Update() {
    if (engine::Input::touchCount() == 0) {
        _touch.Phase = TouchPhase::NotActive;
        return;
    }
    const engine::Touch t = engine::Input::GetTouch(0);
    const engine::Vector2 p = t.position;
    const engine::Vector2 w = ToWorld(p);
    switch (t.phase) {
        case engine::TouchPhase::Began:
            _touch.Phase = TouchPhase::Started;
            _touch.FirstScreenPosition = _touch.ScreenPosition = p;
            _touch.FirstWorldPosition = _touch.WorldPosition = w;
            _touch.DeltaScreenPosition = _touch.DeltaWorldPosition = {};
            break;
        case engine::TouchPhase::Moved:
        case engine::TouchPhase::Stationary:
            // Deltas are taken before the stored positions are overwritten: going from (100, 50)
            // to (104, 50) gives (4, 0).
            _touch.DeltaScreenPosition = p - _touch.ScreenPosition;
            _touch.DeltaWorldPosition = w - _touch.WorldPosition;
            _touch.ScreenPosition = p;
            _touch.WorldPosition = w;
            _touch.Phase = TouchPhase::Moved;
            break;
        case engine::TouchPhase::Ended:
        case engine::TouchPhase::Canceled:
            // Positions and deltas stay as the last started or moved frame left them.
            _touch.Phase = TouchPhase::Ended;
            break;
    }
    const TouchInput copy = _touch;
    switch (copy.Phase) {
        case TouchPhase::Started: onTouchBegan.Raise(copy); break;
        case TouchPhase::Moved: onTouchMoved.Raise(copy); break;
        case TouchPhase::Ended: onTouchEnded.Raise(copy); break;
        case TouchPhase::NotActive: break;
    }
}
