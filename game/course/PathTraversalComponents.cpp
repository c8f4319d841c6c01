// The stage format's pieces for the path traversals: the jointed rope, and one check per
// template that the ramp, zipline and rope stretches have the data their scripts read.
#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/course/StageComponents.h"
#include "game/course/TemplateLoader.h"
#include "game/traversal/MoveType.h"
#include "game/traversal/RopeSpawn.h"

namespace Course {
namespace {

using engine::GameObject;
using engine::Vector3;

// Starting values for a segment; ParseRopeSpawn replaces only the fields a template gives. With
// the 2-unit cylinder of radius 0.5, the default scale makes a segment 0.3 tall and 0.05 in
// radius.
struct SegmentLook {
    Vector3 scale{0.1f, 0.15f, 0.1f};
    float mass = 1.0f;
    float drag = 0.6f;
    float angularDrag = 0.5f;
    engine::Vector2 twist{-10, 10};
    engine::Vector2 swing{35, 35};
    engine::Color color{0.96f, 0.82f, 0.55f, 1};
};

// One rope segment: a cylinder 2 units tall at scale 1 with its joint at the top end.
engine::PrefabRef SegmentPrefab(const SegmentLook& look) {
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = "RopeSegment";
    // A pointer to a pointer, so that all copies of the build function share one slot. The first
    // segment built fills it and the later ones reuse the same mesh and material.
    auto mesh = std::make_shared<std::shared_ptr<engine::Mesh>>();
    auto material = std::make_shared<std::shared_ptr<engine::Material>>();
    prefab->build = [look, mesh, material](GameObject& go) {
        // Made on the first build, not while parsing, so loading a template creates no mesh or
        // material here.
        if (!*mesh) *mesh = engine::Mesh::Cylinder(0.5f, 2.0f, 10);
        if (!*material) {
            *material = engine::Material::Create("Lit");
            (*material)->SetColor(look.color);
        }
        go.transform().SetLocalScale(look.scale);
        auto* r = go.AddComponent<engine::MeshRenderer>();
        r->mesh = *mesh;
        r->SetSharedMaterial(*material);
        auto* c = go.AddComponent<engine::CapsuleCollider>();
        // Radius and height repeat the numbers given to Mesh::Cylinder; change them together or
        // the collider no longer fits the picture.
        c->SetRadius(0.5f);
        c->SetHeight(2.0f);
        auto* b = go.AddComponent<engine::Rigidbody>();
        b->SetMass(look.mass);
        b->SetDrag(look.drag);
        b->SetAngularDrag(look.angularDrag);
        b->SetUseGravity(false);
        auto* j = go.AddComponent<engine::CharacterJoint>();
        // The cylinder reaches from -1 to 1 in local y, so y = 1 is its top end. The twist axis
        // runs along the segment and the swing axis across it.
        j->SetAnchor({0, 1, 0});
        j->SetAxis({0, 1, 0});
        j->SetSwingAxis({1, 0, 0});
        j->SetTwistLimits(look.twist.x, look.twist.y);
        j->SetSwingLimits(look.swing.x, look.swing.y);
    };
    return prefab;
}

// Missing anchors are not reported here; CheckTraversalData looks for them once for the whole
// template.
Applier ParseRopeSpawn(Fields& f) {
    const std::string start = f.Path("startPosition", false);
    const std::string finish = f.Path("ropeFinishPosition", false);
    SegmentLook look;
    if (const Json* seg = f.Object("segment")) {
        // The nested reader shares the outer context, so its errors count against the same
        // template.
        Fields s(*seg, f.ctx());
        look.scale = s.Vec3("scale", look.scale);
        look.mass = s.Float("mass", look.mass);
        look.drag = s.Float("drag", look.drag);
        look.angularDrag = s.Float("angularDrag", look.angularDrag);
        look.twist = s.Vec2("twistLimits", look.twist);
        look.swing = s.Vec2("swingLimits", look.swing);
        look.color = s.ColorField("color", look.color);
        // The negated comparisons also refuse NaN. Scale and mass must be above zero, while drag
        // and swing limits below may be zero.
        if (!(look.scale.x > 0 && look.scale.y > 0 && look.scale.z > 0)) s.ctx().Error("scale", "must be positive");
        if (!(look.mass > 0)) s.ctx().Error("mass", "must be positive");
        if (look.drag < 0 || look.angularDrag < 0) s.ctx().Error("drag", "drags must not be negative");
        // Equal limits are accepted; [10, -10] is refused.
        if (look.twist.x > look.twist.y) s.ctx().Error("twistLimits", "[low, high] with low <= high");
        if (look.swing.x < 0 || look.swing.y < 0) s.ctx().Error("swingLimits", "must not be negative");
    }
    // Made once per parsed component, so all ropes built from it share one prefab and with it the
    // cached mesh and material.
    const engine::PrefabRef segment = SegmentPrefab(look);
    return [=](GameObject& go, BuildContext& ctx) {
        auto* rope = go.AddComponent<RopeSpawn>();
        rope->ropePrefab = segment;
        // The anchors are looked up in a deferred callback, and one whose path is empty is left
        // unset. ctx is held by reference and must outlive the callback.
        ctx.Later([rope, &ctx, start, finish] {
            if (!start.empty()) rope->startPosition = ctx.Resolve(start);
            if (!finish.empty()) rope->ropeFinishPosition = ctx.Resolve(finish);
        });
    };
}

// ---- whole-template checks ---------------------------------------------------------------------

const Json* FindComponent(const Json& node, const std::string& type, std::string* at = nullptr,
                          const std::string& path = "") {
    // Searches depth first: a node's own components before its children, children in order,
    // stopping at the first match. The result points into the JSON and lasts only as long as that
    // document. at is written only on a match, with the path below the starting node: "Road/Ramp"
    // for a grandchild, empty for the start itself.
    if (!node.is_object()) return nullptr;
    if (auto it = node.find("components"); it != node.end() && it->is_array())
        for (const auto& c : *it)
            if (c.is_object() && c.value("type", "") == type) {
                if (at) *at = path;
                return &c;
            }
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (const auto& child : *it) {
            const std::string name = child.is_object() ? child.value("name", "") : "";
            if (const Json* c = FindComponent(child, type, at, path.empty() ? name : path + "/" + name)) return c;
        }
    return nullptr;
}

// Follows child names from the root: "A/B" first takes "A", then moves from past the slash and
// takes "B". An empty path gives the root, and a slash at the end changes nothing. Null means some
// name on the way was not found.
const Json* NodeAt(const Json& root, const std::string& path) {
    const Json* node = &root;
    std::size_t from = 0;
    while (from < path.size()) {
        const std::size_t slash = path.find('/', from);
        const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        const Json* next = nullptr;
        if (auto it = node->find("children"); it != node->end() && it->is_array())
            for (const auto& child : *it)
                if (child.is_object() && child.value("name", "") == name) next = &child;
        if (!next) return nullptr;
        node = next;
        if (slash == std::string::npos) break;
        from = slash + 1;
    }
    return node;
}

// Every component of the type in the tree, with the path of the object carrying it.
void FindAll(const Json& node, const std::string& type, const std::string& path,
             std::vector<std::pair<std::string, const Json*>>& out) {
    // Goes on into the children after a match, where FindComponent would stop. The pointers
    // gathered belong to the JSON, which must outlive out.
    if (!node.is_object()) return;
    if (auto it = node.find("components"); it != node.end() && it->is_array())
        for (const auto& c : *it)
            if (c.is_object() && c.value("type", "") == type) out.emplace_back(path, &c);
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (const auto& child : *it) {
            const std::string name = child.is_object() ? child.value("name", "") : "";
            FindAll(child, type, path.empty() ? name : path + "/" + name, out);
        }
}

// Looks at this node alone, not its children, which is how the checks below demand a component on
// the very object named.
bool HasComponent(const Json& node, const std::string& type) {
    if (auto it = node.find("components"); it != node.end() && it->is_array())
        for (const auto& c : *it)
            if (c.is_object() && c.value("type", "") == type) return true;
    return false;
}

// Reports stretches whose data is incomplete. The gaps are gathered first and logged as one error,
// and the template itself is not changed.
void CheckTraversalData(const Json& root, const std::string& name) {
    // The stage component must sit on the root. FindComponent looks at the root's own components
    // first, so it returns that one and not one deeper down. Other templates are not checked.
    const Json* stage = root.is_object() && HasComponent(root, "qo_stage") ? FindComponent(root, "qo_stage") : nullptr;
    if (!stage) return;
    bool ramp = false, zipline = false, rope = false;
    if (auto it = stage->find("animationTypeData"); it != stage->end() && it->is_array())
        for (const auto& e : *it) {
            const int type = e.is_object() ? e.value("moveType", 0) : 0;
            // The flags add up over the entries, so each tells whether at least one stretch is of
            // that kind.
            ramp |= type == static_cast<int>(MoveType::ramp);
            zipline |= type == static_cast<int>(MoveType::zipline);
            rope |= type == static_cast<int>(MoveType::rope);
        }
    std::vector<std::string> missing;
    if (ramp) {
        const std::string path = stage->value("simulationData", "");
        const Json* node = path.empty() ? nullptr : NodeAt(root, path);
        const Json* sim = node ? FindComponent(*node, "PhysicsSimulation") : nullptr;
        // FindComponent may have found the simulation below the named node, so HasComponent
        // insists on the node itself. A null sim ends the test before node is dereferenced, which
        // matters because node may be null then.
        if (!sim || !HasComponent(*node, "PhysicsSimulation"))
            missing.push_back("a ramp stretch without its recorded flight (simulationData naming a PhysicsSimulation): racers reaching it fall");
        else if (!sim->contains("movePoints") || !(*sim)["movePoints"].is_array() || (*sim)["movePoints"].empty())
            missing.push_back("a ramp whose PhysicsSimulation has no recorded movePoints (run dd_ramp_recorder): racers are put past it");
    }
    if (zipline) {
        const std::string path = stage->value("ziplineData", "");
        const Json* node = path.empty() ? nullptr : NodeAt(root, path);
        // An empty path and a path leading nowhere both leave node null and give the same message.
        if (!node || !HasComponent(*node, "qo_data"))
            missing.push_back("a zipline stretch without its anchor record (ziplineData naming a qo_data): racers reaching it fall");
    }
    // All RopeSpawns are gathered even when no rope stretch is listed, so one with a missing
    // anchor is still reported.
    std::vector<std::pair<std::string, const Json*>> ropes;
    FindAll(root, "RopeSpawn", "", ropes);
    if (rope && ropes.empty()) missing.push_back("a rope stretch without a RopeSpawn: racers reaching it fall");
    for (const auto& [at, c] : ropes) {
        // Only the presence of the keys is tested here, not what they name.
        const bool start = c->contains("startPosition"), finish = c->contains("ropeFinishPosition");
        // Each incomplete rope gets its own entry, worded for the one anchor it lacks or for both.
        if (!start || !finish)
            missing.push_back("the rope at '" + at + "' without its " +
                              (!start && !finish ? "anchors (startPosition, ropeFinishPosition)"
                                                 : !start ? "startPosition anchor" : "ropeFinishPosition anchor") +
                              ": it is not built and racers reaching it fall");
    }
    if (missing.empty()) return;
    std::string text = "Stage template " + name + " (stage " + std::to_string(stage->value("stageId", 0)) + "): ";
    // The separator goes before each entry but the first, so a single gap reads as a plain
    // sentence.
    for (std::size_t i = 0; i < missing.size(); ++i) text += (i ? "; " : "") + missing[i];
    engine::Log::Error(text);
}

}  // namespace

// Besides the loader, this registers a check that is given the template's root, because the
// stage's data and the objects it names lie in different parts of the tree.
void RegisterPathTraversalComponents() {
    ComponentRegistry::Register("RopeSpawn", ParseRopeSpawn);
    ComponentRegistry::RegisterCheck(CheckTraversalData);
}

}  // namespace Course
