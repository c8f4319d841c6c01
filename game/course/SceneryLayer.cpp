#include "game/course/SceneryLayer.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "game/traversal/AnimationScript.h"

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

namespace {

void MoveTree(engine::GameObject& go, const std::vector<const engine::GameObject*>& bodiesLater) {
    if (std::find(bodiesLater.begin(), bodiesLater.end(), &go) == bodiesLater.end()) MoveToSceneryLayer(go);
    for (engine::Transform* child : go.transform().children()) MoveTree(*child->gameObject(), bodiesLater);
}

}  // namespace

void MoveTreeToSceneryLayer(engine::GameObject& root) {
    // Parts a physics animation moves get a body when it starts, and that body collides on
    // their layer with every collider under them, obstacles included: they keep theirs.
    std::vector<const engine::GameObject*> bodiesLater;
    for (const ToolScripts::AnimationScript* script : root.GetComponentsInChildren<ToolScripts::AnimationScript>(true))
        if (script->animatePhysics)
            for (const ToolScripts::AnimationData& a : script->animations)
                if (const engine::GameObject* target = a.transform.get()) bodiesLater.push_back(target);
    MoveTree(root, bodiesLater);
}

}  // namespace Course
