#include "game/course/SceneryLayer.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

namespace Course {

bool IsScenery(const engine::GameObject& go) {
    if (go.layer() != 0 || go.tag == "Obstacle") return false;
    bool solid = false;
    for (const auto& c : go.components()) {
        if (const auto* collider = dynamic_cast<const engine::Collider*>(c.get())) {
            // A trigger shares its object's layer: racers must still enter it.
            if (collider->isTrigger()) return false;
            solid = true;
        } else if (dynamic_cast<const engine::Joint*>(c.get())) {
            return false;
        }
    }
    // A body decides its colliders' layer, and a moving one may push or be pushed.
    return solid && !go.GetComponentInParent<engine::Rigidbody>();
}

void MoveToSceneryLayer(engine::GameObject& go) {
    if (IsScenery(go)) go.SetLayer(kSceneryLayer);
}

void MoveTreeToSceneryLayer(engine::GameObject& root) {
    MoveToSceneryLayer(root);
    for (engine::Transform* child : root.transform().children()) MoveTreeToSceneryLayer(*child->gameObject());
}

}  // namespace Course
