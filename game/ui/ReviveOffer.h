#pragma once
// The revive offer the player's racer opens at its third fall: a countdown ring with a
// continue button (through a rewarded advertisement) and a close button. It lives inside the
// level-completed panel, which also holds the win and lose views the offer switches between.
namespace engine {
class GameObject;
class Image;
class Transform;
}  // namespace engine
class PlayerController;

namespace GameUI {

struct ReviveOfferObjects {
    engine::GameObject* panel = nullptr;  // hidden until the offer opens
    engine::Image* ring = nullptr;        // the countdown, a radial fill
};

// Builds the offer under `parent`, its buttons bound to `player` (none: they only log).
ReviveOfferObjects BuildReviveOffer(engine::Transform& parent, PlayerController* player);

}  // namespace GameUI
