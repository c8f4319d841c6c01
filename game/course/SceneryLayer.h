#pragma once
// Solid static scenery (road, rails, platforms) on a physics layer of its own. A racer's capsule
// is frozen and only its touches of obstacles, triggers and moving props mean anything, so the
// racer layers ignore this one; queries, ragdolls, launch bodies, hands and props still meet it.
namespace engine {
class GameObject;
}

namespace Course {

inline constexpr int kSceneryLayer = 17;

// An object on the default layer whose colliders are all solid, with no body or joint of its
// own and no body above it, and not tagged "Obstacle" (hits on those fail a racer).
bool IsScenery(const engine::GameObject& go);
// Moves such an object to the scenery layer; anything else keeps the layer it has.
void MoveToSceneryLayer(engine::GameObject& go);
// The same over an object and everything under it, except parts a physics animation will move.
void MoveTreeToSceneryLayer(engine::GameObject& root);

}  // namespace Course
