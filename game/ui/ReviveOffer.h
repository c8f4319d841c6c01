#pragma once
// The finish screen's root with the revive offer (countdown ring, continue and close buttons)
// and the win and lose panels the offer switches between. The finish screen fills them later.
namespace engine {
class Scene;
}
class PlayerController;

namespace GameUI {
// Builds the objects on their own canvas, hidden, and hands them to the player's racer.
void BuildReviveOffer(engine::Scene& scene, PlayerController& player);
}  // namespace GameUI
