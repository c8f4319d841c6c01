#pragma once
// Reads the first finger once per frame and reports its start, movement and end with screen
// and world positions.
#include "engine/core/Engine.h"

namespace engine {
class Camera;
}

enum class TouchPhase : int { Started = 0, Moved = 1, Ended = 2, NotActive = 3 };

struct TouchInput {
    engine::Vector2 FirstWorldPosition{};
    engine::Vector2 WorldPosition{};
    engine::Vector2 FirstScreenPosition{};
    engine::Vector2 ScreenPosition{};
    engine::Vector2 DeltaScreenPosition{};
    engine::Vector2 DeltaWorldPosition{};
    TouchPhase Phase = TouchPhase::NotActive;
};

class TouchManager : public engine::Component {
public:
    TouchInput _touch;
    engine::Event<TouchInput> onTouchBegan;
    engine::Event<TouchInput> onTouchMoved;
    engine::Event<TouchInput> onTouchEnded;
    engine::Ref<engine::Camera> touchEventCamera;

    static inline engine::Ref<TouchManager> Instance;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    // A perspective camera's screen point at depth 0 is its own position.
    engine::Vector2 ToWorld(engine::Vector2 screen) const;
};
