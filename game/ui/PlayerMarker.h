#pragma once
// A small arrow over the player's runner while the race screen shows, so the player's runner
// is found at a glance among the bots.
#include "engine/core/Engine.h"

namespace engine {
class RectTransform;
}

class PlayerController;

class PlayerMarker : public engine::Component {
public:
    // Above the runner's root: just over a standing runner's head.
    static constexpr float kHeight = 1.2f;

    engine::Ref<engine::GameObject> arrow;

    // The point the arrow stands on: over the shown model's head.
    static engine::Vector3 HeadOf(const PlayerController& player);

    // Where the arrow stands now, 0..1 from the bottom left of the screen; hidden: false.
    bool visible() const;
    engine::Vector2 viewportPosition() const { return viewport_; }

    void LateUpdate() override;

private:
    engine::Vector2 viewport_;
};

namespace GameUI {
// Under the race screen's root, so it shows and hides with it.
PlayerMarker* BuildPlayerMarker(engine::Transform& hudRoot);
}
