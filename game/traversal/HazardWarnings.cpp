/*
 * Logs a hazard's data problem with its stage, object path and field, and remembers what it has
 * reported. WarnHazardField builds the place from the nearest stage above the hazard, and a shared
 * set of keys drops repeats.
 */
#include "game/traversal/HazardWarnings.h"

#include <set>

#include "game/course/qo_stage.h"

namespace ToolScripts {

namespace {
std::set<std::string>& warned() {
    static std::set<std::string> s;
    return s;
}
// Emptying the set on a reset lets the same problems be reported again.
const bool kReset = engine::StaticResets::Register([] { warned().clear(); });

// The object's path from its stage's root ("" above any stage: the full path).
std::string PathBelow(const engine::GameObject& go, const engine::GameObject* root) {
    std::string path;
    // Walks up and prepends each name, stopping before the root; a hazard on the root itself gets
    // an empty path.
    for (const engine::Transform* t = &go.transform(); t && t->gameObject() != root; t = t->parent())
        path = path.empty() ? t->gameObject()->name : t->gameObject()->name + "/" + path;
    return path;
}
}  // namespace

void WarnHazardField(const engine::Component& hazard, const char* script, const std::string& field, const std::string& reason) {
    const qo_stage* stage = hazard.GetComponentInParent<qo_stage>();
    const engine::GameObject* root = stage ? stage->gameObject() : nullptr;
    const std::string object = PathBelow(*hazard.gameObject(), root);
    const std::string where = stage ? "stage '" + root->name + "' (id " + std::to_string(stage->stageId) + ")" : "no stage";
    // The reason is not in the key, so a second reason for the same field is not logged.
    if (!warned().insert(where + "|" + object + "|" + field).second) return;
    engine::Log::Warning(std::string(script) + " on " + where + ", object '" + object + "', field '" + field + "': " + reason);
}

}  // namespace ToolScripts
