// Loaders of the hazard components: cannons and their balls, the hammers' impact effects, the
// sprites those effects draw, and the ground probe. Lists of objects are paths checked at load;
// a hazard missing what its scene sets loads with a warning and does nothing where data lacks.
#include "game/course/HazardComponents.h"

#include "engine/physics/Rigidbody.h"
#include "engine/render/SpriteRenderer.h"
#include "game/course/TemplateLoader.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/HazardEffects.h"
#include "game/traversal/TLX_CannonScript.h"
#include "game/traversal/TLX_HammerEffectScript.h"
#include "game/traversal/qo_test_jump.h"

namespace Course {
namespace {

using engine::GameObject;

// Missing scene data is not fatal for a hazard: the stage loads and the hazard skips it.
void Warn(Fields& f, const std::string& field, const std::string& reason) {
    // The template's root has an empty objectPath, so it is printed as <root>. This only logs:
    // unlike ctx().Error in PathList, it records nothing against the template.
    const ParseContext& c = f.ctx();
    engine::Log::Warning("Stage template " + c.file() + ": " + (c.objectPath.empty() ? std::string("<root>") : c.objectPath) +
                         " " + c.componentType + "." + field + ": " + reason);
}

// A list of paths to objects of the template; each must exist.
std::vector<std::string> PathList(Fields& f, const char* name) {
    // When Array yields nothing the result is simply empty, so callers ask Has as well to tell an
    // absent list from an empty one.
    std::vector<std::string> out;
    const Json* list = f.Array(name);
    if (!list) return out;
    // A bad entry is reported and skipped without stopping the loop, so one load names all the bad
    // entries of the list.
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& p = (*list)[i];
        // The index goes into the field name, so a bad third ball is reported as balls[2].
        const std::string field = std::string(name) + "[" + std::to_string(i) + "]";
        if (!p.is_string())
            f.ctx().Error(field, "expected a path to an object of the template");
        else if (!f.ctx().PathExists(p.get<std::string>()))
            f.ctx().Error(field, "no object at path \"" + p.get<std::string>() + "\"");
        else
            out.push_back(p.get<std::string>());
    }
    // Holds the good entries only, so after an error the positions may no longer match those in
    // the JSON.
    return out;
}

// Keeps one slot per path, null when the object or its T is absent, because callers pair lists by
// index. Paths A, B, C with no T on B give A, null, C; dropping the null would move C's partner.
template <class T>
std::vector<engine::Ref<T>> ResolveAll(BuildContext& ctx, const std::vector<std::string>& paths) {
    std::vector<engine::Ref<T>> out;
    for (const auto& p : paths) {
        GameObject* go = ctx.Resolve(p);
        out.emplace_back(go ? go->GetComponent<T>() : nullptr);
    }
    return out;
}

// One slot per path here too, so balls[i] stays in step with crackSprites[i].
std::vector<engine::Ref<GameObject>> ResolveObjects(BuildContext& ctx, const std::vector<std::string>& paths) {
    std::vector<engine::Ref<GameObject>> out;
    for (const auto& p : paths) out.emplace_back(ctx.Resolve(p));
    return out;
}

// Reading and checking happen once, while the template is parsed; the returned applier then does
// the work on each object it is given. Gaps in the data give warnings, while a bad path inside a
// list is an error from PathList.
Applier ParseCannon(Fields& f) {
    const std::string animation = f.Path("cannonAnimation", false);
    if (!f.Has("cannonAnimation")) Warn(f, "cannonAnimation", "missing; the cannon never fires");
    const std::vector<std::string> balls = PathList(f, "balls");
    const std::vector<std::string> cracks = PathList(f, "crackSprites");
    // An empty result also covers a list whose entries were all refused by PathList.
    if (!f.Has("balls") || balls.empty()) Warn(f, "balls", "no balls; the cannon fires nothing");
    // Cracks belong to balls by position, so the counts are compared: 2 cracks for 3 balls warns,
    // and the third ball has none.
    if (!f.Has("crackSprites")) Warn(f, "crackSprites", "missing; landings leave no crack");
    else if (cracks.size() != balls.size())
        Warn(f, "crackSprites",
             std::to_string(cracks.size()) + " cracks for " + std::to_string(balls.size()) + " balls; balls without one leave none");
    // Captured by value because the locals end with this call while the applier lives on.
    return [=](GameObject& go, BuildContext& ctx) {
        auto* c = go.AddComponent<ToolScripts::TLX_CannonScript>();
        // The lookups are put off with Later instead of running while the component is being
        // added. ctx is held by reference, so it must still exist when the callback runs.
        ctx.Later([c, &ctx, animation, balls, cracks] {
            if (!animation.empty())
                if (GameObject* a = ctx.Resolve(animation)) c->cannonAnimation = a->GetComponent<ToolScripts::AnimationScript>();
            c->balls = ResolveObjects(ctx, balls);
            c->crackSprites = ResolveAll<engine::SpriteRenderer>(ctx, cracks);
        });
    };
}

// Reads no fields. The Rigidbody is looked up on the same object as soon as the component is
// added, so it has to be there before this applier runs.
Applier ParseCannonReflect(Fields&) {
    return [](GameObject& go, BuildContext&) {
        auto* r = go.AddComponent<ToolScripts::TLX_CannonReflect>();
        r->rigid = go.GetComponent<engine::Rigidbody>();
    };
}

// Works like ParseCannon, with waves in place of balls: wave i goes with crack i, and unequal
// counts only warn.
Applier ParseHammerEffect(Fields& f) {
    const std::vector<std::string> waves = PathList(f, "waveSprites");
    const std::vector<std::string> cracks = PathList(f, "crackSprites");
    if (!f.Has("waveSprites") || waves.empty()) Warn(f, "waveSprites", "no wave sprites; the hammers show no effects");
    if (!f.Has("crackSprites")) Warn(f, "crackSprites", "missing; the hammers leave no cracks");
    else if (cracks.size() != waves.size())
        Warn(f, "crackSprites",
             std::to_string(cracks.size()) + " cracks for " + std::to_string(waves.size()) + " waves; only matching pairs are used");
    return [=](GameObject& go, BuildContext& ctx) {
        auto* h = go.AddComponent<ToolScripts::TLX_HammerEffectScript>();
        // Both lists go through ResolveAll, which keeps null slots, so a wave without a
        // SpriteRenderer does not shift the pairs after it.
        ctx.Later([h, &ctx, waves, cracks] {
            h->waveSprites = ResolveAll<engine::SpriteRenderer>(ctx, waves);
            h->crackSprites = ResolveAll<engine::SpriteRenderer>(ctx, cracks);
        });
    };
}

// A flat picture in the object's XY plane: the game's own "crack" or "ring", or a plain quad.
Applier ParseSprite(Fields& f) {
    const std::string picture = f.String("picture", "none");
    // An unknown name is an error, not a silent fall back to the plain quad, so a misspelling such
    // as "Crack" is noticed.
    if (picture != "crack" && picture != "ring" && picture != "none") f.ctx().Error("picture", "crack, ring or none");
    const engine::Color color = f.ColorField("color", engine::Color::white());
    const engine::Vector2 size = f.Vec2("size", {1, 1});
    const int order = f.Int("sortingOrder", 0);
    return [=](GameObject& go, BuildContext&) {
        auto* s = go.AddComponent<engine::SpriteRenderer>();
        // The textures are fetched when an object is built, not while parsing. For "none" neither
        // line applies and sprite stays unset.
        if (picture == "crack") s->sprite = ToolScripts::HazardEffects::CrackTexture();
        if (picture == "ring") s->sprite = ToolScripts::HazardEffects::RingTexture();
        s->color = color;
        s->size = size;
        s->sortingOrder = order;
    };
}

// Absent numbers take the defaults given here, and an absent body is accepted without a warning.
Applier ParseTestJump(Fields& f) {
    const std::string body = f.Path("rigid", false);
    const float power = f.Float("power", 1);
    const int layers = f.Int("sliderRoadLayer", engine::Physics::DefaultRaycastLayers);
    // Half extents of the probe box.
    const engine::Vector3 half(f.Float("x", 0.5f), f.Float("y", 0.5f), f.Float("z", 0.5f));
    return [=](GameObject& go, BuildContext& ctx) {
        auto* p = go.AddComponent<ToolScripts::qo_test_jump>();
        p->power = power;
        p->sliderRoadLayer = layers;
        // These are half extents, so the defaults of 0.5 describe a box 1 unit long on each side.
        p->x = half.x;
        p->y = half.y;
        p->z = half.z;
        // Without a path no callback is queued and rigid is left as the component made it.
        if (!body.empty())
            ctx.Later([p, &ctx, body] {
                if (GameObject* b = ctx.Resolve(body)) p->rigid = b->GetComponent<engine::Rigidbody>();
            });
    };
}

}  // namespace

// The strings are the type names that templates use to ask for a component, so changing one cuts
// off the templates that carry it.
void RegisterHazardComponents() {
    ComponentRegistry::Register("TLX_CannonScript", ParseCannon);
    ComponentRegistry::Register("TLX_CannonReflect", ParseCannonReflect);
    ComponentRegistry::Register("TLX_HammerEffectScript", ParseHammerEffect);
    ComponentRegistry::Register("SpriteRenderer", ParseSprite);
    ComponentRegistry::Register("qo_test_jump", ParseTestJump);
}

}  // namespace Course
