/*
 * Checks a stage template's JSON tree for the pieces its swing and trampoline stretches need. The
 * root's qo_stage components say which of these moves the stage uses; only then does Walk search
 * the whole tree and note in a Found what it meets. Each needed piece that was not found goes into
 * one error line, and the caller gets false.
 */
#include "game/course/TraversalComponents.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Log.h"
#include "game/tools/DataFile.h"
#include "game/traversal/MoveType.h"

namespace Course {
namespace {

using Json = nlohmann::json;

// The array test comes first because the tree may come from a caller that has not checked its
// shape; entries that are not objects are passed over.
bool HasComponent(const Json& object, const char* type) {
    if (!object.contains("components") || !object["components"].is_array()) return false;
    for (const auto& c : object["components"])
        if (c.is_object() && c.value("type", "") == type) return true;
    return false;
}

bool HasCollider(const Json& object) {
    return HasComponent(object, "BoxCollider") || HasComponent(object, "CapsuleCollider") ||
           HasComponent(object, "SphereCollider") || HasComponent(object, "RoadMesh");
}

const Json* Children(const Json& object) {
    return object.contains("children") && object["children"].is_array() ? &object["children"] : nullptr;
}

// Looks at the object itself, then depth first through its children, and stops at the first
// capsule.
bool CapsuleAtOrBelow(const Json& object) {
    if (HasComponent(object, "CapsuleCollider")) return true;
    if (const Json* kids = Children(object))
        for (const auto& k : *kids)
            if (k.is_object() && CapsuleAtOrBelow(k)) return true;
    return false;
}

struct Found {
    bool swing = false;  // a usable bar
    bool ground = false;
    bool trampoline = false;
};

// `animated` is passed by value, so a script counts for its own object and all below it, but not
// for siblings. A "Swing" object under root/Obstacle counts if the script sits on Obstacle, on the
// root or on itself. Flags in `found` are only ever set, so one usable piece anywhere is enough.
void Walk(const Json& object, bool animated, Found& found) {
    if (!object.is_object()) return;
    animated = animated || HasComponent(object, "AnimationScript");
    const std::string tag = object.value("tag", "");
    if (tag == "Swing" && animated && CapsuleAtOrBelow(object)) found.swing = true;
    if (tag == "Ground" && HasCollider(object)) found.ground = true;
    if (tag == "Trampoline" && HasCollider(object)) found.trampoline = true;
    if (const Json* kids = Children(object))
        for (const auto& k : *kids) Walk(k, animated, found);
}

}  // namespace

bool CheckTraversalPieces(const std::string& file) {
    const auto read = ToolScripts::ReadJsonFile(file, nullptr);
    if (!read) return true;  // the loader has reported the file
    return CheckTraversalPieces(*read, file);
}

// A tree without a components array has no stage data to ask for pieces, so it passes. With
// several qo_stage entries their moves add up, and the error line names the last one's id.
bool CheckTraversalPieces(const nlohmann::json& root, const std::string& file) {
    if (!root.is_object() || !root.contains("components") || !root["components"].is_array()) return true;
    bool swing = false, trampoline = false;
    int stageId = 0;
    for (const auto& c : root["components"]) {
        if (!c.is_object() || c.value("type", "") != "qo_stage") continue;
        stageId = c.value("stageId", 0);
        if (!c.contains("animationTypeData") || !c["animationTypeData"].is_array()) continue;
        for (const auto& e : c["animationTypeData"]) {
            if (!e.is_object()) continue;
            const int m = e.value("moveType", 0);
            swing = swing || m == static_cast<int>(MoveType::swing);
            trampoline = trampoline || m == static_cast<int>(MoveType::trampoline);
        }
    }
    // Most of the cost is the walk, so a stage with neither move skips it.
    if (!swing && !trampoline) return true;
    Found found;
    Walk(root, false, found);
    std::vector<std::string> missing;
    if (swing && !found.swing)
        missing.push_back("no object tagged \"Swing\" with a capsule collider on it or below it and an AnimationScript above");
    if (swing && !found.ground) missing.push_back("no landing tagged \"Ground\" with a collider");
    if (trampoline && !found.trampoline) missing.push_back("no object tagged \"Trampoline\" with a collider");
    if (missing.empty()) return true;
    std::string text;
    for (const auto& m : missing) text += (text.empty() ? "" : "; ") + m;
    engine::Log::Error("Stage template " + file + " (stage " + std::to_string(stageId) + " \"" +
                       root.value("name", std::string("Stage")) + "\"): " + text +
                       "; racers reaching it will fall and respawn");
    return false;
}

}  // namespace Course
