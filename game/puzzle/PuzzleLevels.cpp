/*
 * Turns JSON level descriptions into playable levels in two stages. While loading, each object's
 * kind picks a parser from the registry; the parser checks the fields through a FieldReader, fills
 * a ShapeInfo for the level-wide checks and returns a Builder. The builders are kept in the
 * level's prefab and run later, each time it is built, to create the actual objects under the
 * prefab's root. Errors from all the checks gather in one list, and a single entry is enough to
 * leave the level out.
 */
#include "game/puzzle/PuzzleLevels.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/puzzle/PuzzleActors.h"
#include "game/puzzle/PuzzleWorld.h"

namespace Puzzle {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

// ---- fields -----------------------------------------------------------------------------------

void FieldReader::Error(const std::string& field, const std::string& reason) {
    // An empty field name blames the object as a whole: a missing x gives "objects[2].x: missing",
    // while an entry that is no object gives "objects[2]: expected an object".
    errors_.push_back(path_ + (field.empty() ? "" : "." + field) + ": " + reason);
}

// Each failure is recorded and the fallback returned, so a parser can read on and one load reports
// all the bad fields of an object. A bad optional value is an error as well; the fallback replaces
// it silently only when the field is absent.
float FieldReader::Num(const char* name, float fallback, float min, float max, bool required) {
    const auto it = object_.find(name);
    if (it == object_.end()) {
        if (required) Error(name, "missing");
        return fallback;
    }
    if (!it->is_number()) {
        Error(name, "must be a number");
        return fallback;
    }
    const double v = it->get<double>();
    // Checked as a double, before narrowing to float. NaN needs its own test, because it compares
    // false with both limits and would pass them.
    if (!std::isfinite(v) || v < min || v > max) {
        Error(name, "must be between " + std::to_string(min) + " and " + std::to_string(max));
        return fallback;
    }
    return static_cast<float>(v);
}

// An empty allowed list accepts any text. A required field that is present but empty is recorded
// as an error and still returned, so a caller may have to test for an empty result itself, as the
// loader does with kind.
std::string FieldReader::Str(const char* name, const std::string& fallback, const std::vector<std::string>& allowed,
                             bool required) {
    const auto it = object_.find(name);
    if (it == object_.end()) {
        if (required) Error(name, "missing");
        return fallback;
    }
    if (!it->is_string()) {
        Error(name, "must be a string");
        return fallback;
    }
    const std::string v = it->get<std::string>();
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), v) == allowed.end()) {
        std::string list;
        for (const auto& a : allowed) list += (list.empty() ? "" : ", ") + a;
        Error(name, "'" + v + "' is not one of " + list);
        return fallback;
    }
    if (v.empty() && required) Error(name, "must not be empty");
    return v;
}

// Rejects misspelt fields, which would otherwise leave an optional value at its default unnoticed.
// "kind" is let through because the loader reads it before the parser runs.
void FieldReader::OnlyKnown(const std::vector<std::string>& known) {
    for (auto it = object_.begin(); it != object_.end(); ++it)
        if (it.key() != "kind" && std::find(known.begin(), known.end(), it.key()) == known.end())
            Error(it.key(), "unknown field");
}

// ---- registry ---------------------------------------------------------------------------------

std::map<std::string, KindParser>& KindRegistry::Map() {
    // Created on first use, so registering a kind works even while other static objects are still
    // being initialised.
    static std::map<std::string, KindParser> map;
    return map;
}

// The last registration of a kind wins. The built-in kinds register on the first load or lookup,
// so a parser registered under one of their names before that is replaced.
void KindRegistry::Register(const std::string& kind, KindParser parser) { Map()[kind] = std::move(parser); }

// Returns null for an unknown kind. The pointer leads into the map itself and stays valid when
// more kinds are added, since a std::map does not move its entries.
const KindParser* KindRegistry::Find(const std::string& kind) {
    RegisterBuiltIns();
    const auto it = Map().find(kind);
    return it == Map().end() ? nullptr : &it->second;
}

// ---- built-in kinds ---------------------------------------------------------------------------

namespace {

constexpr float kWorld = 40.0f;  // how far from the level's middle anything may sit
constexpr float kDepth = 2.0f;   // platforms and pins reach this deep into the screen

// One mesh is shared by all the parts in use at a time. The cache holds it weakly, so it is freed
// with its last user and built anew on the next call. Its sides are 1 long, so a part's scale is
// also its size.
std::shared_ptr<engine::Mesh> Cube() {
    static std::weak_ptr<engine::Mesh> cache;
    auto m = cache.lock();
    if (!m) cache = m = engine::Mesh::Box(Vector3::one());
    return m;
}
// Radius 0.5 makes the ball 1 across, so scaling by twice a radius gives that radius: a bomb of
// 0.45 is scaled by 0.9.
std::shared_ptr<engine::Mesh> Ball() {
    static std::weak_ptr<engine::Mesh> cache;
    auto m = cache.lock();
    if (!m) cache = m = engine::Mesh::Sphere(0.5f, 18, 12);
    return m;
}
// Also 1 across and 1 long, with its length along Y. Parts that need it along another axis are
// turned by 90 degrees, and their length goes into the Y scale.
std::shared_ptr<engine::Mesh> Rod() {
    static std::weak_ptr<engine::Mesh> cache;
    auto m = cache.lock();
    if (!m) cache = m = engine::Mesh::Cylinder(0.5f, 1.0f, 14);
    return m;
}

// Creates the object as a child of the level's root at depth 0, so x and y are positions within
// the level and the object belongs to the level's tree.
GameObject* Node(BuildContext& ctx, const std::string& name, const std::string& tag, int layer, float x, float y) {
    GameObject* go = ctx.root->scene().CreateGameObject(name, &ctx.root->transform());
    go->tag = tag;
    go->SetLayer(layer);
    go->transform().SetLocalPosition({x, y, 0});
    return go;
}

// With freezeRotation the body stays upright, as figures and fires need. Without it, only the turn
// about Z is left free, so bombs and rocks can roll and tip within the screen's plane.
engine::Rigidbody* Body(GameObject& go, float mass, bool freezeRotation) {
    auto* rb = go.AddComponent<engine::Rigidbody>();
    rb->SetMass(mass);
    using C = engine::RigidbodyConstraints;
    // The side view: nothing leaves the screen's plane or tips out of it.
    rb->SetConstraints(freezeRotation ? C::FreezePositionZ | C::FreezeRotation
                                      : C::FreezePositionZ | C::FreezeRotationX | C::FreezeRotationY);
    rb->SetAngularDrag(0.5f);
    return rb;
}

engine::BoxCollider* Box(GameObject& go, const Vector3& center, const Vector3& size, bool trigger = false) {
    auto* c = go.AddComponent<engine::BoxCollider>();
    c->SetCenter(center);
    c->SetSize(size);
    c->SetIsTrigger(trigger);
    return c;
}

// Turns the local +Z axis along the screen: 90 degrees points it right, -90 left. For objects
// turned this way, the Z size of a collider or part is therefore its width on screen, and X is its
// depth into the screen.
float Yaw(const std::string& facing) { return facing == "left" ? -90.0f : 90.0f; }
float Dir(const std::string& facing) { return facing == "left" ? -1.0f : 1.0f; }

// Takes the centre and full size and stores the edges. x is kept as well because Holds needs it as
// the point a watcher looks from.
void SetBox(ShapeInfo& s, float x, float y, float w, float h) {
    s.x = x;
    s.minX = x - w * 0.5f;
    s.maxX = x + w * 0.5f;
    s.minY = y - h * 0.5f;
    s.maxY = y + h * 0.5f;
}

const std::vector<std::string> kFacing = {"left", "right"};

// Like the other parsers here, it checks the fields and fills the shape at once, then returns a
// builder for later. The builder captures by value, because the reader and the shape reference are
// gone by the time it runs. The front face is a little smaller than the stone, with a floor of
// 0.05 so that a platform only 0.1 thick does not get a negative size.
Builder Platform(FieldReader& f, ShapeInfo& s) {
    f.OnlyKnown({"x", "y", "w", "h", "angle"});
    const float x = f.Num("x", 0, -kWorld, kWorld, true), y = f.Num("y", 0, -kWorld, kWorld, true);
    const float w = f.Num("w", 1, 0.1f, 60, true), h = f.Num("h", 1, 0.1f, 60, true);
    const float angle = f.Num("angle", 0, -80, 80);
    SetBox(s, x, y, w, h);
    return [=](BuildContext& ctx) {
        GameObject* go = Node(ctx, "Platform", "Platform", kSightLayer, x, y);
        go->transform().SetLocalRotation(engine::Quaternion::Euler(0, 0, angle));
        Box(*go, {}, {w, h, kDepth});
        Part(*go, "Stone", Cube(), {}, {w, h, kDepth}, {0.56f, 0.46f, 0.66f, 1}, kSightLayer);
        // A lighter face towards the camera reads as the structure's front.
        Part(*go, "Face", Cube(), {0, 0, -kDepth * 0.5f - 0.01f}, {std::fmax(w - 0.16f, 0.05f), std::fmax(h - 0.16f, 0.05f), 0.02f},
             {0.70f, 0.60f, 0.80f, 1}, kSightLayer);
    };
}

// x and y are the middle of the rod, not its handle. The whole pin is built along local +X and
// then rolled into place, so the parts inside the builder ignore which way it is pulled.
Builder Pin(FieldReader& f, ShapeInfo& s) {
    f.OnlyKnown({"id", "x", "y", "length", "handle", "angle"});
    const std::string id = f.Str("id", "", {}, true);
    const float x = f.Num("x", 0, -kWorld, kWorld, true), y = f.Num("y", 0, -kWorld, kWorld, true);
    const float length = f.Num("length", 3, 0.5f, 30, true);
    const std::string handle = f.Str("handle", "right", {"left", "right", "up", "down"});
    const float tilt = f.Num("angle", 0, -60, 60);
    // The handle's side gives the base direction and angle tilts it from there: handle "up" with
    // angle 10 rolls the pin to 100 degrees.
    const float base = handle == "right" ? 0.0f : handle == "up" ? 90.0f : handle == "left" ? 180.0f : -90.0f;
    const float roll = base + tilt;
    const float rad = roll * engine::Mathf::Deg2Rad;
    // Half extents of the upright box round the rolled pin, with 0.2 added for its thickness. A
    // pin of length 3 at roll 0 gets 1.7 by 0.2, and at roll 90 it gets 0.2 by 1.7. Doubled below,
    // because SetBox takes full sizes.
    const float hw = std::fabs(std::cos(rad)) * length * 0.5f + 0.2f, hh = std::fabs(std::sin(rad)) * length * 0.5f + 0.2f;
    s.role = ShapeInfo::Role::Pin;
    s.pinId = id;
    SetBox(s, x, y, hw * 2, hh * 2);
    return [=](BuildContext& ctx) {
        GameObject* go = Node(ctx, "Pin " + id, "Pin", kSightLayer, x, y);
        go->transform().SetLocalRotation(engine::Quaternion::Euler(0, 0, roll));
        // Along local +X, handle end at +X: the way it is pulled.
        Box(*go, {0, 0, 0}, {length, 0.3f, kDepth * 0.8f});
        const Color gold{1.0f, 0.78f, 0.22f, 1};
        // The rod mesh stands along Y, so it is scaled by the pin's length there and then laid
        // along local X by the turn below.
        GameObject* rod = Part(*go, "Rod", Rod(), {0, 0, -0.35f}, {0.26f, length, 0.26f}, gold, kSightLayer);
        rod->transform().SetLocalRotation(engine::Quaternion::Euler(0, 0, 90));
        GameObject* grip = Part(*go, "Handle", Ball(), {length * 0.5f + 0.35f, 0, -0.35f}, {0.8f, 0.8f, 0.36f}, gold, kHandleLayer);
        // The tap collider sits on the grip and not on the pin's own object, so the grip carries
        // the tag too.
        grip->tag = "Pin";
        Part(*grip, "Hole", Ball(), {0, 0, -0.2f}, {0.45f, 0.45f, 0.4f}, {0.55f, 0.36f, 0.08f, 1}, kHandleLayer);
        // Taps land on a generous ball round the handle.
        auto* tap = grip->AddComponent<engine::SphereCollider>();
        tap->SetRadius(0.9f);
        tap->SetIsTrigger(true);
        // Must stay the third child, after Rod and Handle, because a pulled pin takes its goal
        // from the third child; a new part has to be added after it. For length 3 the mark lies 3
        // * 1.3 + 1 = 4.9 along the pull.
        GameObject* to = ctx.root->scene().CreateGameObject("PullTo", &go->transform());
        to->SetLayer(kHandleLayer);
        to->transform().SetLocalPosition({length * 1.3f + 1.0f, 0, 0});
        // Builders run in the order of the file, so these pins come in the same order as the
        // level's pinIds.
        ctx.pins.push_back(go);
    };
}

// Shared by the hero and the target. y is the height of the feet, so the checking box is centred
// 0.75 higher: at y = 2 it covers 2 to 3.5, and the sight line runs at 2.8.
Builder Figure(FieldReader& f, ShapeInfo& s, bool hero) {
    f.OnlyKnown({"x", "y", "facing"});
    const float x = f.Num("x", 0, -kWorld, kWorld, true), y = f.Num("y", 0, -kWorld, kWorld, true);
    const std::string facing = f.Str("facing", hero ? "right" : "left", kFacing);
    s.role = ShapeInfo::Role::Watcher;
    SetBox(s, x, y + 0.75f, 0.8f, 1.5f);
    s.sightY = y + PlayerController_New::kEyeHeight;
    s.sightDir = Dir(facing);
    s.kind = hero ? "hero" : "target";
    return [=](BuildContext& ctx) {
        const char* tag = hero ? "Player" : "Target";
        GameObject* go = Node(ctx, hero ? "Hero" : "Target", tag, kActorLayer, x, y);
        Face(go->transform(), Yaw(facing));
        Body(*go, 1.0f, true);
        auto* body = Box(*go, {0, 0.75f, 0}, {0.6f, 1.5f, 0.7f});
        // A trigger, so it reports contacts without pushing. Along the facing it extends 0.55 from
        // the middle while the body extends 0.35, so it meets a wall 0.2 before the body does.
        auto* reach = Box(*go, {0, 0.85f, 0}, {0.9f, 1.2f, PlayerController_New::kReach * 2.0f}, true);
        // What sight rays see of it: a body collides on its own object's layer, so the sight
        // layer gets a shape of its own.
        GameObject* sight = ctx.root->scene().CreateGameObject("Sight", &go->transform());
        sight->tag = tag;
        sight->SetLayer(kSightLayer);
        Box(*sight, {0, 0.75f, 0}, {0.6f, 1.5f, 0.7f}, true);
        PuzzleAnimator* anim = nullptr;
        BuildFigure(*go, hero ? Look::Hero : Look::Target, kActorLayer, &anim);
        // BuildFigure has to have filled anim by here; it is used without a test.
        anim->SetBool(Anim::Idle, true);
        if (hero) {
            auto* c = go->AddComponent<PlayerController_New>();
            c->Collider_1 = engine::Ref<engine::Collider>(body);
            c->Collider_2 = engine::Ref<engine::Collider>(reach);
            c->animator = engine::Ref<PuzzleAnimator>(anim);
            // Only noted here. The hero and the target refer to each other, so they are linked
            // once all builders have run, whichever comes first in the file.
            ctx.hero = go;
        } else {
            auto* c = go->AddComponent<TargetController>();
            c->Collider_1 = engine::Ref<engine::Collider>(body);
            c->Collider_2 = engine::Ref<engine::Collider>(reach);
            c->animator = engine::Ref<PuzzleAnimator>(anim);
            ctx.target = go;
        }
    };
}

// Here y is the centre of the ball, unlike the figures, whose y is at their feet. Being Movable, a
// bomb on or against a pin counts as something that pin holds.
Builder Bomb(FieldReader& f, ShapeInfo& s) {
    f.OnlyKnown({"x", "y", "radius"});
    const float x = f.Num("x", 0, -kWorld, kWorld, true), y = f.Num("y", 0, -kWorld, kWorld, true);
    const float r = f.Num("radius", 0.45f, 0.2f, 2.0f);
    s.role = ShapeInfo::Role::Movable;
    SetBox(s, x, y, r * 2, r * 2);
    return [=](BuildContext& ctx) {
        GameObject* go = Node(ctx, "Bomb", "Bomb", kActorLayer, x, y);
        Body(*go, 1.0f, false);
        go->AddComponent<engine::SphereCollider>()->SetRadius(r);
        Part(*go, "Shell", Ball(), {}, Vector3::one() * (r * 2), {0.14f, 0.14f, 0.2f, 1}, kActorLayer);
        Part(*go, "Shine", Ball(), {-r * 0.35f, r * 0.35f, -r * 0.7f}, Vector3::one() * (r * 0.45f), {0.5f, 0.52f, 0.62f, 1}, kActorLayer);
        Part(*go, "Fuse", Cube(), {r * 0.3f, r * 1.05f, 0}, {0.1f, r * 0.5f, 0.1f}, {0.85f, 0.7f, 0.45f, 1}, kActorLayer);
        Part(*go, "Spark", Ball(), {r * 0.32f, r * 1.35f, 0}, Vector3::one() * 0.2f, {1.0f, 0.75f, 0.15f, 1}, kActorLayer);
        go->AddComponent<BombController>();
    };
}

// A slab with a body of its own, so it falls when its support goes, but its rotation is frozen and
// it stays level.
Builder Fire(FieldReader& f, ShapeInfo& s) {
    f.OnlyKnown({"x", "y", "w", "h"});
    const float x = f.Num("x", 0, -kWorld, kWorld, true), y = f.Num("y", 0, -kWorld, kWorld, true);
    const float w = f.Num("w", 1.2f, 0.3f, 12), h = f.Num("h", 0.6f, 0.2f, 6);
    s.role = ShapeInfo::Role::Movable;
    SetBox(s, x, y, w, h);
    return [=](BuildContext& ctx) {
        GameObject* go = Node(ctx, "Fire", "Fire", kActorLayer, x, y);
        Body(*go, 0.8f, true);
        Box(*go, {}, {w, h, 1.4f});
        Part(*go, "Lava", Cube(), {}, {w, h, 1.4f}, {0.95f, 0.30f, 0.08f, 1}, kActorLayer);
        Part(*go, "Glow", Cube(), {0, h * 0.25f, -0.71f}, {w * 0.85f, h * 0.4f, 0.02f}, {1.0f, 0.78f, 0.2f, 1}, kActorLayer);
        GameObject* flames = ctx.root->scene().CreateGameObject("Flames", &go->transform());
        flames->SetLayer(kDecorLayer);
        flames->transform().SetLocalPosition({0, h * 0.5f, -0.75f});
        flames->transform().SetLocalRotation(engine::Quaternion::Euler(-90, 0, 0));
        auto* ps = flames->AddComponent<engine::ParticleSystem>();
        // Emission grows with the width: 1.2 wide gives 14.4 particles a second, and with lives of
        // at most 0.8 s about 12 exist at once. The cap of 60 matters for wide fires; 12 wide
        // emits 144 a second.
        ps->emissionRate = 12.0f * w;
        ps->maxParticles = 60;
        ps->coneAngle = 12;
        ps->shapeRadius = w * 0.45f;
        ps->startSpeedMin = 0.6f;
        ps->startSpeedMax = 1.4f;
        ps->startLifetimeMin = 0.4f;
        ps->startLifetimeMax = 0.8f;
        ps->startSizeMin = 0.4f;
        ps->startSizeMax = 0.7f;
        ps->sizeAtEnd = 0.25f;
        ps->colorOverLifetime = {{0.0f, {1.0f, 0.9f, 0.3f, 1}}, {0.6f, {1.0f, 0.4f, 0.05f, 0.9f}}, {1.0f, {0.8f, 0.1f, 0.0f, 0}}};
    };
}

// Tagged as an obstacle and five times as heavy as a bomb. Its body may turn about Z, so it can
// tumble off an edge.
Builder Rock(FieldReader& f, ShapeInfo& s) {
    f.OnlyKnown({"x", "y", "size"});
    const float x = f.Num("x", 0, -kWorld, kWorld, true), y = f.Num("y", 0, -kWorld, kWorld, true);
    const float size = f.Num("size", 0.9f, 0.3f, 4);
    s.role = ShapeInfo::Role::Movable;
    SetBox(s, x, y, size, size);
    return [=](BuildContext& ctx) {
        GameObject* go = Node(ctx, "Rock", "Obstacle", kActorLayer, x, y);
        Body(*go, 5.0f, false);
        Box(*go, {}, {size, size, 1.2f});
        Part(*go, "Stone", Cube(), {}, {size, size, 1.2f}, {0.50f, 0.52f, 0.56f, 1}, kActorLayer);
        Part(*go, "Chip", Cube(), {size * 0.2f, size * 0.2f, -0.61f}, {size * 0.35f, size * 0.3f, 0.02f}, {0.68f, 0.70f, 0.74f, 1},
             kActorLayer);
    };
}

Builder Animal(FieldReader& f, ShapeInfo& s, bool spider) {
    f.OnlyKnown({"x", "y", "facing"});
    const float x = f.Num("x", 0, -kWorld, kWorld, true), y = f.Num("y", 0, -kWorld, kWorld, true);
    const std::string facing = f.Str("facing", "right", kFacing);
    s.role = ShapeInfo::Role::Watcher;
    SetBox(s, x, y + 0.6f, 1.6f, 1.2f);
    s.sightY = y + 0.7f;
    s.sightDir = Dir(facing);
    s.kind = spider ? "spider" : "animal";
    return [=](BuildContext& ctx) {
        GameObject* go = Node(ctx, spider ? "Spider" : "Animal", "Animal", kActorLayer, x, y);
        Face(go->transform(), Yaw(facing));
        Body(*go, 2.0f, true);
        // Long in local Z, which the yaw turns along the screen. The animal's box is 1.6 long and
        // reaches from 0.02 to 1.22 above the feet; the spider's is 1.1 long and 0.9 high.
        auto* body = Box(*go, {0, spider ? 0.45f : 0.62f, 0.1f}, {0.7f, spider ? 0.9f : 1.2f, spider ? 1.1f : 1.6f});
        PuzzleAnimator* anim = nullptr;
        BuildFigure(*go, spider ? Look::Spider : Look::Animal, kActorLayer, &anim);
        auto* c = go->AddComponent<AnimalEnemyController>();
        c->thatIsSpider = spider;
        c->Collider_1 = engine::Ref<engine::Collider>(body);
        c->animator = engine::Ref<PuzzleAnimator>(anim);
    };
}

// Gets a collider but no rigidbody, so gravity does not move it and it stays where the level puts
// it, with or without a thread.
Builder Idle(FieldReader& f, ShapeInfo& s) {
    f.OnlyKnown({"x", "y", "thread"});
    const float x = f.Num("x", 0, -kWorld, kWorld, true), y = f.Num("y", 0, -kWorld, kWorld, true);
    const float thread = f.Num("thread", 0, 0, 20);
    SetBox(s, x, y, 1.0f, 1.0f);
    return [=](BuildContext& ctx) {
        GameObject* go = Node(ctx, "IdleSpider", "Idle Spider", kSightLayer, x, y);
        Face(go->transform(), 180.0f);
        auto* c = go->AddComponent<engine::SphereCollider>();
        c->SetCenter({0, 0.42f, 0});
        c->SetRadius(0.5f);
        PuzzleAnimator* anim = nullptr;
        BuildFigure(*go, Look::IdleSpider, kSightLayer, &anim);
        // The thread is decoration without a collider added here. It starts 0.8 above the origin:
        // with thread 4 its middle is at 2.8 and its top at 4.8.
        if (thread > 0)
            Part(*go, "Thread", Cube(), {0, 0.8f + thread * 0.5f, 0}, {0.04f, thread, 0.04f}, {0.92f, 0.92f, 0.95f, 1}, kDecorLayer);
        auto* spider = go->AddComponent<IdleSpider>();
        spider->animator = engine::Ref<PuzzleAnimator>(anim);
    };
}

// The arrow is its own watcher: its sight line runs at its own height, in its facing. Its collider
// is a trigger, so it reports what it meets without being stopped by it.
Builder Arrow(FieldReader& f, ShapeInfo& s) {
    f.OnlyKnown({"x", "y", "facing"});
    const float x = f.Num("x", 0, -kWorld, kWorld, true), y = f.Num("y", 0, -kWorld, kWorld, true);
    const std::string facing = f.Str("facing", "right", kFacing);
    s.role = ShapeInfo::Role::Watcher;
    SetBox(s, x, y, 1.0f, 0.3f);
    s.sightY = y;
    s.sightDir = Dir(facing);
    s.kind = "arrow";
    return [=](BuildContext& ctx) {
        GameObject* go = Node(ctx, "Arrow", "Obstacle", kActorLayer, x, y);
        Face(go->transform(), Yaw(facing));
        Box(*go, {}, {0.2f, 0.2f, 1.0f}, true);
        GameObject* shaft = Part(*go, "Shaft", Rod(), {}, {0.12f, 1.0f, 0.12f}, {0.55f, 0.36f, 0.18f, 1}, kActorLayer);
        // Lays the shaft along local Z, the axis that the yaw points in the direction of flight.
        shaft->transform().SetLocalRotation(engine::Quaternion::Euler(90, 0, 0));
        Part(*go, "Tip", Cube(), {0, 0, 0.52f}, {0.16f, 0.3f, 0.3f}, {0.75f, 0.78f, 0.82f, 1}, kActorLayer)
            ->transform()
            .SetLocalRotation(engine::Quaternion::Euler(45, 0, 0));
        Part(*go, "Feather", Cube(), {0, 0, -0.45f}, {0.05f, 0.4f, 0.26f}, {0.95f, 0.25f, 0.25f, 1}, kActorLayer);
        go->AddComponent<ArrowController>();
    };
}

// Gets neither a collider nor a body here, so it stays in place. The barrel is centred on y, which
// is also the height of the sight line used for the checks.
Builder Cannon(FieldReader& f, ShapeInfo& s) {
    f.OnlyKnown({"x", "y", "facing"});
    const float x = f.Num("x", 0, -kWorld, kWorld, true), y = f.Num("y", 0, -kWorld, kWorld, true);
    const std::string facing = f.Str("facing", "right", kFacing);
    s.role = ShapeInfo::Role::Watcher;
    SetBox(s, x, y, 1.4f, 1.0f);
    s.sightY = y;
    s.sightDir = Dir(facing);
    s.kind = "cannon";
    return [=](BuildContext& ctx) {
        GameObject* go = Node(ctx, "Cannon", "Untagged", kActorLayer, x, y);
        Face(go->transform(), Yaw(facing));
        GameObject* barrel = Part(*go, "Barrel", Rod(), {0, 0, 0.1f}, {0.55f, 1.3f, 0.55f}, {0.22f, 0.24f, 0.3f, 1}, kActorLayer);
        barrel->transform().SetLocalRotation(engine::Quaternion::Euler(90, 0, 0));
        Part(*go, "Muzzle", Rod(), {0, 0, 0.72f}, {0.68f, 0.12f, 0.68f}, {0.12f, 0.12f, 0.16f, 1}, kActorLayer)
            ->transform()
            .SetLocalRotation(engine::Quaternion::Euler(90, 0, 0));
        Part(*go, "Wheel", Rod(), {0, -0.35f, -0.1f}, {0.6f, 0.9f, 0.6f}, {0.55f, 0.34f, 0.16f, 1}, kActorLayer)
            ->transform()
            .SetLocalRotation(engine::Quaternion::Euler(0, 0, 90));
        go->AddComponent<CannonController>();
    };
}

}  // namespace

// Safe to call repeatedly, since only the first call registers. A new built-in kind needs a parser
// above and a line here. The lambdas fix the extra bool, because a KindParser takes just the
// reader and the shape.
void KindRegistry::RegisterBuiltIns() {
    static bool done = false;
    if (done) return;
    done = true;
    Register("platform", Platform);
    Register("pin", Pin);
    Register("hero", [](FieldReader& f, ShapeInfo& s) { return Figure(f, s, true); });
    Register("target", [](FieldReader& f, ShapeInfo& s) { return Figure(f, s, false); });
    Register("bomb", Bomb);
    Register("fire", Fire);
    Register("rock", Rock);
    Register("animal", [](FieldReader& f, ShapeInfo& s) { return Animal(f, s, false); });
    Register("spider", [](FieldReader& f, ShapeInfo& s) { return Animal(f, s, true); });
    Register("idleSpider", Idle);
    Register("arrow", Arrow);
    Register("cannon", Cannon);
}

// ---- levels -----------------------------------------------------------------------------------

namespace {

// True when the gap between the boxes is below margin on both axes. With margin 0.4, a rock whose
// bottom is 0.3 above a pin's top counts as touching; at 0.5 it does not.
bool Overlap(const ShapeInfo& a, const ShapeInfo& b, float margin) {
    return a.minX - margin < b.maxX && b.minX - margin < a.maxX && a.minY - margin < b.maxY && b.minY - margin < a.maxY;
}

// A pin holds something when a movable object rests on or against it, or it stands in the way
// of something that watches (an animal, an arrow, a cannon, the hero or the target).
bool Holds(const ShapeInfo& pin, const std::vector<ShapeInfo>& shapes) {
    for (const ShapeInfo& s : shapes) {
        if (s.role == ShapeInfo::Role::Movable || s.role == ShapeInfo::Role::Watcher)
            if (Overlap(pin, s, 0.4f)) return true;
        // The second way to be held: the pin crosses the watcher's sight height and lies at least
        // partly ahead of it. Distance does not matter, nor does anything standing between them. A
        // watcher at x = -3 looking right counts for a pin whose maxX is 2.
        if (s.role == ShapeInfo::Role::Watcher && s.sightY >= pin.minY && s.sightY <= pin.maxY &&
            (s.sightDir > 0 ? pin.maxX > s.x : pin.minX < s.x))
            return true;
    }
    return false;
}

// Returns the order as written and adds an error unless it names the level's pins. A list with an
// entry that is no string stops at that one error.
std::vector<std::string> ReadOrder(const Json& root, const char* name, const std::vector<std::string>& pins,
                                   std::vector<std::string>& errors) {
    std::vector<std::string> order;
    const auto it = root.find(name);
    if (it == root.end()) {
        errors.push_back(std::string(name) + ": missing");
        return order;
    }
    if (!it->is_array()) {
        errors.push_back(std::string(name) + ": must be a list of pin ids");
        return order;
    }
    for (const auto& v : *it) {
        if (!v.is_string()) {
            errors.push_back(std::string(name) + ": must be a list of pin ids");
            return {};
        }
        order.push_back(v.get<std::string>());
    }
    // Sorted copies are compared, so the sequence is free but the names and their number must
    // match: with pins a and b, "b, a" passes while "a, a" and "a" fail.
    std::vector<std::string> a = order, b = pins;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) errors.push_back(std::string(name) + ": must name every pin exactly once");
    return order;
}

}  // namespace

// Checks the whole description before giving up, so that one log line lists its problems together,
// and returns nothing if there was any. Nothing is created in a scene here; that waits until the
// prefab is built.
std::optional<PuzzleLevel> LoadLevelJson(const Json& root, const std::string& file) {
    KindRegistry::RegisterBuiltIns();
    std::vector<std::string> errors;
    PuzzleLevel level;
    level.file = file;
    std::vector<Builder> builders;
    std::vector<ShapeInfo> shapes;
    int heroes = 0, targets = 0;
    if (!root.is_object()) {
        errors.push_back("expected an object");
    } else {
        static const std::set<std::string> known = {"name", "view", "objects", "winningOrder", "losingOrder"};
        for (auto it = root.begin(); it != root.end(); ++it)
            if (!known.count(it.key())) errors.push_back(it.key() + ": unknown field");
        if (root.contains("name") && root["name"].is_string()) level.name = root["name"].get<std::string>();
        if (root.contains("view")) {
            FieldReader view(root["view"], "view", errors);
            if (!root["view"].is_object()) {
                view.Error("", "must be an object");
            } else {
                view.OnlyKnown({"centerY", "height"});
                level.viewCenterY = view.Num("centerY", level.viewCenterY, -kWorld, kWorld);
                level.viewHeight = view.Num("height", level.viewHeight, 4, 60);
            }
        }
        const auto objects = root.find("objects");
        if (objects == root.end() || !objects->is_array()) {
            errors.push_back("objects: must be a list");
        } else {
            for (std::size_t i = 0; i < objects->size(); ++i) {
                const Json& o = (*objects)[i];
                const std::string path = "objects[" + std::to_string(i) + "]";
                FieldReader f(o, path, errors);
                if (!o.is_object()) {
                    f.Error("", "expected an object");
                    continue;
                }
                const std::string kind = f.Str("kind", "", {}, true);
                if (kind.empty()) continue;
                const KindParser* parser = KindRegistry::Find(kind);
                if (!parser) {
                    f.Error("kind", "unknown object kind '" + kind + "'");
                    continue;
                }
                ShapeInfo shape;
                // The parser reports failure only through the shared list, so growth of the list
                // means this object is bad. It is then left out of the shapes and counts, which
                // can cause a follow-up message: a hero with a bad x also gives "no hero".
                const std::size_t before = errors.size();
                Builder b = (*parser)(f, shape);
                if (errors.size() != before) continue;
                if (kind == "hero") ++heroes;
                if (kind == "target") ++targets;
                if (shape.role == ShapeInfo::Role::Pin) {
                    if (std::find(level.pinIds.begin(), level.pinIds.end(), shape.pinId) != level.pinIds.end())
                        f.Error("id", "a second pin named '" + shape.pinId + "'");
                    level.pinIds.push_back(shape.pinId);
                }
                // A parser may name its own kind in the shape; otherwise the kind from the JSON is
                // used.
                shape.kind = shape.kind.empty() ? kind : shape.kind;
                shapes.push_back(shape);
                builders.push_back(std::move(b));
            }
        }
        if (heroes == 0) errors.push_back("objects: no hero");
        if (heroes > 1) errors.push_back("objects: more than one hero");
        if (targets == 0) errors.push_back("objects: no target");
        if (targets > 1) errors.push_back("objects: more than one target");
        // Reported only when the list itself was readable, as a missing or malformed list has its
        // own message already.
        if (level.pinIds.empty() && objects != root.end() && objects->is_array()) errors.push_back("objects: no pin");
        // Runs after all objects are read, because what a pin holds may be listed after the pin.
        for (std::size_t i = 0; i < shapes.size(); ++i)
            if (shapes[i].role == ShapeInfo::Role::Pin && !Holds(shapes[i], shapes))
                errors.push_back("pin '" + shapes[i].pinId + "': holds nothing (no object rests on it or waits behind it)");
        level.winningOrder = ReadOrder(root, "winningOrder", level.pinIds, errors);
        // A level with one way to play (a one-pin tutorial) records no losing order.
        if (root.contains("losingOrder")) level.losingOrder = ReadOrder(root, "losingOrder", level.pinIds, errors);
    }
    if (!errors.empty()) {
        std::string text = "Puzzle level " + file + " left out: ";
        for (std::size_t i = 0; i < errors.size(); ++i) text += (i ? "; " : "") + errors[i];
        engine::Log::Error(text);
        return std::nullopt;
    }
    // A level without a name takes the file's name without its extension: 012.json becomes "012".
    if (level.name.empty()) level.name = std::filesystem::path(file).stem().string();
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = level.name;
    const float viewHeight = level.viewHeight, centerY = level.viewCenterY;
    // Runs each time the level is built, with a fresh context. It captures copies of the builders
    // and view values rather than the level, which is returned to the caller and may be gone by
    // then.
    prefab->build = [builders, viewHeight, centerY](GameObject& root) {
        BuildContext ctx;
        ctx.root = &root;
        // The backdrop: behind everything, a colour picked per play.
        GameObject* back = root.scene().CreateGameObject("Background", &root.transform());
        back->SetLayer(kDecorLayer);
        // Platforms reach 1 behind the middle plane, so 2.5 keeps the backdrop clear of them. It
        // is sized from the view with some to spare: a view 20 high gets a backdrop 24 wide and 26
        // high.
        back->transform().SetLocalPosition({0, centerY, 2.5f});
        back->transform().SetLocalScale({viewHeight * 1.2f, viewHeight * 1.3f, 0.1f});
        auto* r = back->AddComponent<engine::MeshRenderer>();
        r->mesh = Cube();
        r->castShadows = false;
        auto flat = engine::Material::Create("Unlit");
        flat->SetColor({0.6f, 0.8f, 0.95f, 1});
        r->SetSharedMaterial(flat);
        r->receiveShadows = false;
        auto* bg = back->AddComponent<BackgroundColor>();
        bg->BackgoundColors = {{0.62f, 0.84f, 0.98f, 1}, {0.99f, 0.86f, 0.66f, 1}, {0.76f, 0.93f, 0.76f, 1}, {0.86f, 0.80f, 0.98f, 1}};
        bg->EmissionColors = {{0.1f, 0.15f, 0.2f, 1}, {0.2f, 0.15f, 0.1f, 1}, {0.1f, 0.2f, 0.1f, 1}, {0.15f, 0.1f, 0.2f, 1}};
        for (const Builder& b : builders) b(ctx);
        // Reuses a marker that is already on the root, so there is one list of pins to fill.
        auto* marker = root.GetComponent<PuzzleLevelRoot>();
        if (!marker) marker = root.AddComponent<PuzzleLevelRoot>();
        for (GameObject* pin : ctx.pins) marker->pins.emplace_back(pin);
        // Links both ways, so each of the two can reach the other. This has to follow the
        // builders, which fill ctx.
        if (ctx.hero && ctx.target) {
            auto* hero = ctx.hero->GetComponent<PlayerController_New>();
            auto* target = ctx.target->GetComponent<TargetController>();
            hero->Target = engine::Ref<TargetController>(target);
            target->hero = engine::Ref<PlayerController_New>(hero);
        }
    };
    level.prefab = prefab;
    return level;
}

std::optional<PuzzleLevel> LoadLevelFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        engine::Log::Error("Puzzle level " + path + " left out: cannot open the file");
        return std::nullopt;
    }
    // The last argument turns exceptions off, so malformed text comes back as a discarded value,
    // which the test below catches.
    Json root = Json::parse(in, nullptr, false);
    if (root.is_discarded()) {
        engine::Log::Error("Puzzle level " + path + " left out: not valid JSON");
        return std::nullopt;
    }
    return LoadLevelJson(root, path);
}

// A level that fails to load is skipped and the rest move up, so a position in the result is not
// tied to a file. An unreadable directory gives a warning and an empty list.
std::vector<PuzzleLevel> LoadLevelDirectory(const std::string& dir) {
    std::vector<PuzzleLevel> out;
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) engine::Log::Warning("Puzzle levels: cannot read " + dir + ": " + ec.message());
    // Directory order is unspecified, so sorting is what gives a fixed sequence. Paths compare as
    // text, which puts 10.json before 2.json; numbered files need leading zeros to stay in numeric
    // order.
    std::sort(files.begin(), files.end());
    for (const auto& file : files)
        if (auto level = LoadLevelFile(file.string())) out.push_back(std::move(*level));
    return out;
}

}  // namespace Puzzle
