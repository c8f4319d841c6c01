// Loaders of the crumbling road, the random walls, the circular saw and the moving road pieces.
#include "game/course/StageComponents.h"
#include "game/course/TemplateLoader.h"
#include "game/course/qo_road.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/CircularSaw.h"
#include "game/traversal/TLX_FallingRoadScript.h"
#include "game/traversal/TLX_RandomWallScript.h"

namespace Course {
namespace {

using engine::GameObject;

// Only logs and leaves the context's error state alone, so a warned template can still load.
void Warn(ParseContext& ctx, const std::string& field, const std::string& reason) {
    engine::Log::Warning(ctx.file() + ": object '" + ctx.objectPath + "', " + ctx.componentType + "." + field + ": " + reason);
}

// Children from the fourth on are the parts; the first three carry the trigger and the frame.
Applier ParseFallingRoad(Fields&) {
    return [](GameObject& go, BuildContext&) { go.AddComponent<TLX_FallingRoadScript>(); };
}

// Walls are checked in two steps. While parsing, each path must name an object of the template, or
// it is an error. Once the object is built, each must also carry an AnimationScript, or it is left
// out with a warning.
Applier ParseRandomWalls(Fields& f) {
    std::vector<std::string> walls;
    if (const Json* list = f.Array("wallAnimationScripts")) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& p = (*list)[i];
            // The type test comes first because get<std::string> throws on a value that is not a
            // string.
            if (!p.is_string() || !f.ctx().PathExists(p.get<std::string>()))
                f.ctx().Error("wallAnimationScripts[" + std::to_string(i) + "]", "expected a path to an object of the template");
            else
                walls.push_back(p.get<std::string>());
        }
    }
    // Asked only while the context has no errors: if the list is empty because its entries were
    // refused, those errors already explain it.
    if (walls.empty() && f.ctx().ok()) Warn(f.ctx(), "wallAnimationScripts", "no walls listed; nothing rises");
    // Copied because the warning inside the callback is written after f is gone.
    const std::string file = f.ctx().file();
    return [walls, file](GameObject& go, BuildContext& ctx) {
        auto* s = go.AddComponent<TLX_RandomWallScript>();
        ctx.Later([s, &ctx, walls, file] {
            // Entries without a script are dropped, not kept as null: three walls with no script
            // on the second give two entries.
            for (const auto& path : walls) {
                GameObject* o = ctx.Resolve(path);
                auto* script = o ? o->GetComponent<ToolScripts::AnimationScript>() : nullptr;
                if (script)
                    s->wallAnimationScripts.emplace_back(script);
                else
                    engine::Log::Warning(file + ": TLX_RandomWallScript.wallAnimationScripts: '" + path +
                                         "' has no AnimationScript; left out");
            }
        });
    };
}

// A missing range, duration or blade only warns, and the saw is still added with whatever was
// read.
Applier ParseSaw(Fields& f) {
    const std::string blade = f.Path("renderer", false);
    const float speed = f.Float("rotationSpeed", 360.0f);
    if (!f.Has("minMaxX")) Warn(f.ctx(), "minMaxX", "missing; the saw stays where it is");
    const engine::Vector2 range = f.Vec2("minMaxX", {});
    const float duration = f.Float("patrolDuration", 1.0f);
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (!(duration > 0)) Warn(f.ctx(), "patrolDuration", "must be positive; the saw stays at minMaxX.x");
    if (blade.empty()) Warn(f.ctx(), "renderer", "missing; no blade turns");
    return [=](GameObject& go, BuildContext& ctx) {
        auto* saw = go.AddComponent<CircularSaw>();
        saw->rotationSpeed = speed;
        saw->minMaxX = range;
        saw->patrolDuration = duration;
        // Resolved at once, not through Later, so the blade must be resolvable when this applier
        // runs.
        if (!blade.empty()) saw->renderer = ctx.Resolve(blade);
    };
}

// A piece moved by the animation script above it; it finds its entry when it starts.
Applier ParseRoadPiece(Fields&) {
    return [](GameObject& go, BuildContext&) { go.AddComponent<qo_road>(); };
}

}  // namespace

// These names must equal the type strings written in the stage templates.
void RegisterHazardRoadComponents() {
    ComponentRegistry::Register("TLX_FallingRoadScript", ParseFallingRoad);
    ComponentRegistry::Register("TLX_RandomWallScript", ParseRandomWalls);
    ComponentRegistry::Register("CircularSaw", ParseSaw);
    ComponentRegistry::Register("qo_road", ParseRoadPiece);
}

}  // namespace Course
