// Loaders of the components a stage template may carry: each reads and checks its fields once
// and returns what builds the component on every copy of the template.
#include "game/course/StageComponents.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/spline/SplineComputer.h"
#include "game/course/HazardComponents.h"
#include "game/course/ObstacleTransparencyCheckPoint.h"
#include "game/course/PhysicsSimulation.h"
#include "game/course/RoadMesh.h"
#include "game/course/TemplateLoader.h"
#include "game/course/qo_stage.h"
#include "game/race/qo_D_Point.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/TLX_LevelEndParticleScript.h"

namespace Course {
namespace {

using engine::GameObject;
using engine::Vector3;

// Reuses a component that is already on the object, such as a MeshRenderer that RoadMesh::Rebuild
// added, so the template's settings land on that one and not on a second.
template <class T>
T* Get(GameObject& go) {
    T* c = go.GetComponent<T>();
    return c ? c : go.AddComponent<T>();
}

// Materials are shared by every renderer that asks for the same look.
std::shared_ptr<engine::Material> SharedMaterial(const engine::Color& color, bool transparent, const std::string& shader) {
    // The entries are weak, so the cache does not keep a material alive after its last user. An
    // expired entry is passed over, and the next request for that look appends a fresh one. The
    // result is shared, so changing it changes every user; ParseCheckPoint works on a clone.
    static std::vector<std::pair<std::string, std::weak_ptr<engine::Material>>> cache;
    // The key uses the colour as Color32, so colours that come out equal in that form share one
    // material. Opaque white with the Lit shader gives "Lit/255,255,255,255o".
    const engine::Color32 c = color;
    const std::string key = shader + "/" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
                            "," + std::to_string(c.a) + (transparent ? "t" : "o");
    for (auto& [k, weak] : cache)
        if (k == key)
            if (auto m = weak.lock()) return m;
    auto m = engine::Material::Create(shader);
    m->SetColor(color);
    m->SetTransparent(transparent);
    cache.emplace_back(key, m);
    return m;
}

// The shape's numbers are read and captured in make; no mesh is built while parsing. Without a
// mesh object, or with an unknown shape, the result is an empty Applier.
Applier ParseMeshRenderer(Fields& f) {
    const Json* mesh = f.Object("mesh");
    if (!mesh) {
        f.ctx().Error("mesh", "missing; e.g. {\"shape\": \"box\", \"size\": [1, 1, 1]}");
        return {};
    }
    Fields m(*mesh, f.ctx());
    const std::string shape = m.RequiredString("shape");
    std::function<std::shared_ptr<engine::Mesh>()> make;
    if (shape == "box") {
        const Vector3 size = m.Vec3("size", Vector3::one());
        make = [size] { return engine::Mesh::Box(size); };
    } else if (shape == "cylinder") {
        const float r = m.Float("radius", 0.5f), h = m.Float("height", 2.0f);
        const int seg = m.Int("segments", 16);
        if (seg < 3 || seg > TemplateLimits::kMaxMeshSegments)
            f.ctx().Error("mesh.segments", "must be 3.." + std::to_string(TemplateLimits::kMaxMeshSegments));
        make = [r, h, seg] { return engine::Mesh::Cylinder(r, h, seg); };
    } else if (shape == "sphere") {
        const float r = m.Float("radius", 0.5f);
        make = [r] { return engine::Mesh::Sphere(r, 16, 10); };
    } else if (shape == "capsule") {
        const float r = m.Float("radius", 0.5f), h = m.Float("height", 2.0f);
        make = [r, h] { return engine::Mesh::Capsule(r, h, 16, 6); };
    } else if (shape == "wedge") {
        const Vector3 size = m.Vec3("size", Vector3::one());
        make = [size] { return engine::Mesh::Wedge(size); };
    } else if (shape == "plane") {
        const float w = m.Float("width", 10), d = m.Float("depth", 10);
        make = [w, d] { return engine::Mesh::Plane(w, d, 1, 1); };
    } else if (!shape.empty()) {
        f.ctx().Error("mesh.shape", "unknown shape \"" + shape + "\" (box, cylinder, sphere, capsule, wedge, plane)");
        return {};
    }
    const engine::Color color = f.ColorField("color", engine::Color::white());
    const bool transparent = f.Bool("transparent", false);
    const bool cast = f.Bool("castShadows", true);
    const std::string shader = f.String("shader", "Lit");
    // One mesh per template: every copy of the stage shares it.
    auto cached = std::make_shared<std::shared_ptr<engine::Mesh>>();
    // The lambda and its copies hold the same outer pointer, so the mesh made by the first
    // application is found by the later ones. Capturing the inner pointer alone would give each
    // copy of the lambda its own, and a const one.
    return [=](GameObject& go, BuildContext&) {
        // make is empty when the shape string was empty, and calling an empty std::function
        // throws.
        if (!*cached && make) *cached = make();
        auto* r = Get<engine::MeshRenderer>(go);
        r->mesh = *cached;
        r->castShadows = cast;
        r->SetSharedMaterial(SharedMaterial(color, transparent, shader));
    };
}

// Every collider reads a centre and a trigger flag, then its own shape; `shape` sets the rest.
template <class C, class Shape>
Applier ColliderApplier(Fields& f, Shape shape) {
    const Vector3 center = f.Vec3("center", {});
    const bool trigger = f.Bool("isTrigger", false);
    return [=](GameObject& go, BuildContext&) {
        // Adds a new one even if the object has a collider already, so one object can carry
        // several.
        auto* c = go.AddComponent<C>();
        c->SetCenter(center);
        shape(*c);
        c->SetIsTrigger(trigger);
    };
}

// The size goes into a small setter; ColliderApplier reads the common fields from the same f and
// joins both into one Applier.
Applier ParseBox(Fields& f) {
    const Vector3 size = f.Vec3("size", Vector3::one());
    return ColliderApplier<engine::BoxCollider>(f, [size](engine::BoxCollider& c) { c.SetSize(size); });
}

Applier ParseSphere(Fields& f) {
    const float radius = f.Float("radius", 0.5f);
    return ColliderApplier<engine::SphereCollider>(f, [radius](engine::SphereCollider& c) { c.SetRadius(radius); });
}

Applier ParseCapsule(Fields& f) {
    const float radius = f.Float("radius", 0.5f), height = f.Float("height", 2.0f);
    const int direction = f.Int("direction", 1);
    return ColliderApplier<engine::CapsuleCollider>(f, [=](engine::CapsuleCollider& c) {
        c.SetRadius(radius);
        c.SetHeight(height);
        c.SetDirection(direction);
    });
}

Applier ParseRigidbody(Fields& f) {
    const float mass = f.Float("mass", 1.0f);
    const bool kinematic = f.Bool("isKinematic", false);
    const bool gravity = f.Bool("useGravity", true);
    return [=](GameObject& go, BuildContext&) {
        // A body that is already there is taken over and gets all three settings; fields left out
        // of the template count as 1, false and true.
        auto* b = Get<engine::Rigidbody>(go);
        b->SetMass(mass);
        b->SetIsKinematic(kinematic);
        b->SetUseGravity(gravity);
    };
}

Applier ParseSpline(Fields& f) {
    const std::vector<Vector3> points = f.Vec3List("points");
    if (points.size() < 2) f.ctx().Error("points", "a path needs at least two points");
    // The road, its rails and its collider are generated along the path: a longer one would
    // take minutes and gigabytes to build.
    if (points.size() > TemplateLimits::kMaxPathPoints)
        f.ctx().Error("points", std::to_string(points.size()) + " points, more than the limit of " +
                                    std::to_string(TemplateLimits::kMaxPathPoints));
    // Adds up the straight lines between neighbouring points, so it measures the control points
    // and not the curve through them. Points (0, 0, 0), (0, 0, 3) and (4, 0, 3) give 3 + 4 = 7.
    // With fewer than two points the loop does not run and the length is 0.
    double length = 0;
    for (std::size_t i = 1; i < points.size(); ++i) length += static_cast<double>(Vector3::Distance(points[i - 1], points[i]));
    if (length > static_cast<double>(TemplateLimits::kMaxPathLength))
        f.ctx().Error("points", "the path is " + std::to_string(static_cast<long long>(length)) +
                                    " units long, more than the limit of " +
                                    std::to_string(static_cast<int>(TemplateLimits::kMaxPathLength)));
    const std::string type = f.String("splineType", "catmullRom");
    if (type != "catmullRom" && type != "linear") f.ctx().Error("splineType", "catmullRom or linear");
    return [=](GameObject& go, BuildContext&) {
        auto* s = Get<engine::SplineComputer>(go);
        s->SetType(type == "linear" ? engine::SplineType::Linear : engine::SplineType::CatmullRom);
        std::vector<engine::SplinePoint> pts;
        for (const auto& p : points) pts.push_back({p});
        s->SetPoints(std::move(pts));
    };
}

Applier ParseRoad(Fields& f) {
    // Starts with RoadStyle's own defaults, and each read passes the current value as the
    // fallback, so a field left out of the template keeps the default from the header.
    RoadStyle d;
    const std::string splinePath = f.Path("spline", false);
    d.width = f.Float("width", d.width);
    d.thickness = f.Float("thickness", d.thickness);
    d.spacing = f.Float("spacing", d.spacing);
    d.roadColor = f.ColorField("color", d.roadColor);
    d.sideColor = f.ColorField("sideColor", d.sideColor);
    d.rails = f.Bool("rails", d.rails);
    d.railHeight = f.Float("railHeight", d.railHeight);
    d.railWidth = f.Float("railWidth", d.railWidth);
    d.railColor = f.ColorField("railColor", d.railColor);
    d.railStripeColor = f.ColorField("railStripeColor", d.railStripeColor);
    d.stripeLength = f.Float("stripeLength", d.stripeLength);
    d.collider = f.Bool("collider", d.collider);
    if (d.width <= 0 || d.thickness <= 0) f.ctx().Error("width", "width and thickness must be positive");
    return [d, splinePath](GameObject& go, BuildContext& ctx) {
        auto* r = go.AddComponent<RoadMesh>();
        // Assigns the RoadStyle part alone, so the spline reference and the private token and
        // count of the component are not touched.
        static_cast<RoadStyle&>(*r) = d;
        // Looked up at once and not through ctx.Later, so the SplineComputer has to be on its
        // object by now. If it is not, spline stays empty and RoadMesh::Awake looks on the road's
        // own object. An empty path means that the road and its path share one object.
        if (GameObject* s = splinePath.empty() ? &go : ctx.Resolve(splinePath))
            r->spline = s->GetComponent<engine::SplineComputer>();
    };
}

Applier ParseStage(Fields& f) {
    // A qo_stage that sits on no object and stores the parsed values. The applier copies it field
    // by field, so a new field has to be read here and copied there too. Paths are kept apart as
    // strings because they are resolved anew for each copy of the template.
    auto s = std::make_shared<qo_stage>();
    s->stageId = f.RequiredInt("stageId");
    s->stageDirection = f.Enum("stageDirection", StageDirection::Straight, 2);
    const std::string spline = f.Path("spline", true);
    const std::string obstacle = f.Path("obstacle", false);
    const std::string meshParent = f.Path("meshParent", false);
    const std::string stageCamera = f.Path("stageCamera", false);
    const std::string zipline = f.Path("ziplineData", false);
    const std::string simulation = f.Path("simulationData", false);
    std::vector<std::string> finders;
    if (const Json* list = f.Array("positionFinders")) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& p = (*list)[i];
            // The type test comes first, as get<std::string> throws on a value that is not a
            // string. A bad entry is reported with its index and left out.
            if (!p.is_string() || !f.ctx().PathExists(p.get<std::string>()))
                f.ctx().Error("positionFinders[" + std::to_string(i) + "]", "expected a path to an object of the template");
            else
                finders.push_back(p.get<std::string>());
        }
    }
    if (const Json* list = f.Array("animationTypeData")) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            Fields e((*list)[i], f.ctx());
            MovementAnimationData d;
            const engine::Vector2 range = e.Vec2("range", {0, 1});
            // The range is read as floats and cut toward zero: [2.9, 5.2] becomes 2 and 5.
            d.animationRange = {static_cast<int>(range.x), static_cast<int>(range.y)};
            d.moveType = e.Enum("moveType", MoveType::run, 11);
            d.speedFactor = e.Float("speedFactor", 1.0f);
            s->animationTypeData.push_back(d);
        }
    }
    if (const Json* cam = f.Object("cameraData")) {
        Fields c(*cam, f.ctx());
        s->cameraData.positionOffset = c.Vec3("positionOffset", s->cameraData.positionOffset);
        // Inside a cameraData object a missing rotationOffset means Euler (30, 0, 0), while
        // positionOffset and fov keep the struct's defaults. Without cameraData all three keep
        // them.
        s->cameraData.rotationOffset = engine::Quaternion::Euler(c.Vec3("rotationOffset", {30, 0, 0}));
        s->cameraData.fov = c.Float("fov", s->cameraData.fov);
    }
    s->cameraFollowRotation = f.Bool("cameraFollowRotation", true);
    s->cameraFollowYPosition = f.Bool("cameraFollowYPosition", true);
    s->actorMustWalkInMiddle = f.Bool("actorMustWalkInMiddle", false);
    s->useCustomMesh = f.Bool("useCustomMesh", false);
    s->createSeparateMeshes = f.Bool("createSeparateMeshes", false);
    s->autoGenerateDirection = f.Bool("autoGenerateDirection", true);
    s->movementDirection = f.Vec3("movementDirection", {0, 0, 1});
    return [=](GameObject& go, BuildContext& ctx) {
        auto* st = go.AddComponent<qo_stage>();
        st->stageId = s->stageId;
        st->stageDirection = s->stageDirection;
        st->animationTypeData = s->animationTypeData;
        st->cameraData = s->cameraData;
        st->cameraFollowRotation = s->cameraFollowRotation;
        st->cameraFollowYPosition = s->cameraFollowYPosition;
        st->actorMustWalkInMiddle = s->actorMustWalkInMiddle;
        st->useCustomMesh = s->useCustomMesh;
        st->createSeparateMeshes = s->createSeparateMeshes;
        st->autoGenerateDirection = s->autoGenerateDirection;
        st->movementDirection = s->movementDirection;
        // Put off with Later because components are looked up on other objects, which may not have
        // theirs yet while this one is being built. The callback holds ctx by reference and st as
        // a plain pointer, so both must outlive it.
        ctx.Later([st, &ctx, spline, obstacle, meshParent, stageCamera, zipline, simulation, finders] {
            if (!simulation.empty())
                if (GameObject* o = ctx.Resolve(simulation)) st->simulationData = o->GetComponent<PhysicsSimulation>();
            if (GameObject* o = ctx.Resolve(spline)) st->splineComputer = o->GetComponent<engine::SplineComputer>();
            if (!obstacle.empty()) st->obstacle = ctx.Resolve(obstacle);
            if (!meshParent.empty()) st->meshParent = ctx.Resolve(meshParent);
            if (!stageCamera.empty()) st->stageCamera = ctx.Resolve(stageCamera);
            if (!zipline.empty())
                if (GameObject* z = ctx.Resolve(zipline)) st->ziplineData = z->GetComponent<qo_data>();
            // Entries follow the template's order, and a path that resolves to null still takes
            // its place in the list.
            for (const auto& p : finders) st->positionFinders.emplace_back(ctx.Resolve(p));
        });
    };
}

// A curve of its own: [[time, value, inTangent, outTangent], ...], at least two keys in time order.
engine::AnimationCurve CurveKeys(Fields& f, const char* name) {
    std::vector<engine::Keyframe> keys;
    const Json* listField = f.Array(name);  // also bounds its length
    if (!listField) return engine::AnimationCurve::Linear(0, 0, 1, 1);
    const Json& list = *listField;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& k = list[i];
        float v[4] = {0, 0, 0, 0};
        // The size is tested before the elements are read, and && stops at the first failure.
        // BoundedNumber fills v on the way, so v[0] is compared below only once shape is true.
        const bool shape = k.is_array() && k.size() == 4 && BoundedNumber(k[0], v[0]) && BoundedNumber(k[1], v[1]) &&
                           BoundedNumber(k[2], v[2]) && BoundedNumber(k[3], v[3]);
        // Times must rise strictly: after a key at 0.5 another at 0.5 is refused and one at 0.6 is
        // taken. The first bad key drops those already read and gives the straight line from (0,
        // 0) to (1, 1), as a missing list does.
        if (!shape || (!keys.empty() && v[0] <= keys.back().time)) {
            f.ctx().Error(std::string(name) + "[" + std::to_string(i) + "]",
                          "expected [time, value, inTangent, outTangent] of numbers within +-" +
                              std::to_string(static_cast<long>(TemplateLimits::kMaxNumber)) + ", after the previous key's time");
            return engine::AnimationCurve::Linear(0, 0, 1, 1);
        }
        keys.emplace_back(v[0], v[1], v[2], v[3]);
    }
    if (keys.size() < 2) {
        f.ctx().Error(name, "a curve needs at least two keys");
        return engine::AnimationCurve::Linear(0, 0, 1, 1);
    }
    return engine::AnimationCurve(std::move(keys));
}

Applier ParseAnimationScript(Fields& f) {
    auto proto = std::make_shared<ToolScripts::AnimationScript>();
    proto->loopType = f.Enum("loopType", ToolScripts::LoopType::Loop, 2);
    proto->speedFactor = f.Float("speedFactor", 1.0f);
    proto->animatePhysics = f.Bool("animatePhysics", false);
    proto->autoStart = f.Bool("autoStart", true);
    // The curve may be a list of keys or a name. Has is asked first, so json() is indexed only
    // when the key is there.
    if (f.Has("curve") && f.json()["curve"].is_array()) {
        proto->animationCurve = CurveKeys(f, "curve");
    } else {
        // "linear" assigns nothing and leaves the script's own default curve in place; so does an
        // unknown name, which is also reported.
        const std::string curve = f.String("curve", "linear");
        if (curve == "easeInOut")
            proto->animationCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
        else if (curve != "linear")
            f.ctx().Error("curve", "linear, easeInOut or a list of [time, value, inTangent, outTangent] keys");
    }
    std::vector<std::string> targets;
    if (const Json* list = f.Array("animations")) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            Fields e((*list)[i], f.ctx());
            ToolScripts::AnimationData d;
            // targets grows in step with proto->animations, one path per entry, so index i in the
            // applier means the same entry in both.
            targets.push_back(e.Path("target", true));
            d.animationType = e.Enum("animationType", ToolScripts::AnimationType::Move, 2);
            d.startValue = e.Vec3("startValue", {});
            d.destValue = e.Vec3("destValue", {});
            d.timeOffset = e.Float("timeOffset", 0);
            d.incremental = e.Bool("incremental", false);
            d.useDestValueAsDelta = e.Bool("useDestValueAsDelta", false);
            d.localSpace = e.Bool("localSpace", true);
            d.delayOnStart = e.Float("delayOnStart", 0);
            d.delayOnFinish = e.Float("delayOnFinish", 0);
            proto->animations.push_back(d);
        }
    }
    if (proto->animations.empty()) f.ctx().Error("animations", "an animation script needs at least one entry");
    return [=](GameObject& go, BuildContext& ctx) {
        auto* a = go.AddComponent<ToolScripts::AnimationScript>();
        a->loopType = proto->loopType;
        a->speedFactor = proto->speedFactor;
        a->animatePhysics = proto->animatePhysics;
        a->autoStart = proto->autoStart;
        a->animationCurve = proto->animationCurve;
        a->animations = proto->animations;
        // The whole list is copied first, then each entry gets its object in this copy of the
        // template. MoveTreeToSceneryLayer reads the targets of scripts with animatePhysics, so
        // they have to be set before it runs.
        for (std::size_t i = 0; i < targets.size(); ++i) a->animations[i].transform = ctx.Resolve(targets[i]);
    };
}

Applier ParseDecisionPoint(Fields& f) {
    const std::vector<engine::Vector2> windows = f.Vec2List("windows");
    if (windows.empty()) f.ctx().Error("windows", "a decision point needs at least one [start, end] window");
    // [2, 5] and [3, 3] pass, [5, 2] is reported. Each window is tested by itself, without regard
    // to its neighbours.
    for (const auto& w : windows)
        if (w.x > w.y) f.ctx().Error("windows", "a window's start must not pass its end");
    const bool wait = f.Bool("actorCanWaitHere", true);
    const bool combo = f.Bool("actorCanMakeComboHere", false);
    const std::string timed = f.Path("timedObstacle", false);
    return [=](GameObject& go, BuildContext& ctx) {
        auto* p = go.AddComponent<AI::qo_D_Point>();
        p->properTimeIntervalToMove = windows;
        p->actorCanWaitHere = wait;
        p->actorCanMakeComboHere = combo;
        if (!timed.empty()) p->timedObstacle = ctx.Resolve(timed);
    };
}

Applier ParseParticles(Fields& f) {
    // A ParticleSystem on no object supplies the engine's defaults, as most reads pass the current
    // value as the fallback. The exceptions are playOnAwake, maxParticles and the three ranges
    // below, whose fallbacks are given here.
    auto dp = std::make_shared<engine::ParticleSystem>();
    engine::ParticleSystem& d = *dp;
    d.duration = f.Float("duration", d.duration);
    d.looping = f.Bool("looping", d.looping);
    d.playOnAwake = f.Bool("playOnAwake", false);
    d.emissionRate = f.Float("emissionRate", d.emissionRate);
    d.maxParticles = f.Int("maxParticles", 300);
    if (d.maxParticles < 0 || d.maxParticles > TemplateLimits::kMaxParticles)
        f.ctx().Error("maxParticles", "must be 0.." + std::to_string(TemplateLimits::kMaxParticles));
    // These pairs are split in the applier, x to the Min field and y to the Max field: lifetime
    // [1, 2] gives startLifetimeMin 1 and startLifetimeMax 2.
    const engine::Vector2 life = f.Vec2("lifetime", {1, 2});
    const engine::Vector2 speed = f.Vec2("speed", {3, 6});
    const engine::Vector2 size = f.Vec2("size", {0.1f, 0.25f});
    d.coneAngle = f.Float("coneAngle", d.coneAngle);
    d.shapeRadius = f.Float("shapeRadius", d.shapeRadius);
    d.gravityModifier = f.Float("gravityModifier", d.gravityModifier);
    d.drag = f.Float("drag", d.drag);
    d.startColor = f.ColorField("color", d.startColor);
    d.sizeAtEnd = f.Float("sizeAtEnd", d.sizeAtEnd);
    std::vector<engine::ParticleBurst> bursts;
    if (const Json* list = f.Array("bursts")) {
        for (const auto& b : *list) {
            Fields bf(b, f.ctx());
            engine::ParticleBurst burst;
            burst.time = bf.Float("time", 0);
            burst.count = bf.Int("count", 10);
            if (burst.count < 0 || burst.count > TemplateLimits::kMaxParticles)
                f.ctx().Error("bursts.count", "must be 0.." + std::to_string(TemplateLimits::kMaxParticles));
            bursts.push_back(burst);
        }
    }
    return [dp, life, speed, size, bursts](GameObject& go, BuildContext&) {
        // The copies of the template read the same dp, and each writes to its own component. A
        // field added to the parser has to be added to this list too, or the value read is lost.
        const engine::ParticleSystem& d = *dp;
        auto* p = go.AddComponent<engine::ParticleSystem>();
        p->duration = d.duration;
        p->looping = d.looping;
        p->playOnAwake = d.playOnAwake;
        p->emissionRate = d.emissionRate;
        p->maxParticles = d.maxParticles;
        p->startLifetimeMin = life.x;
        p->startLifetimeMax = life.y;
        p->startSpeedMin = speed.x;
        p->startSpeedMax = speed.y;
        p->startSizeMin = size.x;
        p->startSizeMax = size.y;
        p->coneAngle = d.coneAngle;
        p->shapeRadius = d.shapeRadius;
        p->gravityModifier = d.gravityModifier;
        p->drag = d.drag;
        p->startColor = d.startColor;
        p->sizeAtEnd = d.sizeAtEnd;
        p->bursts = bursts;
    };
}

Applier ParseLevelEnd(Fields& f) {
    const std::string particle = f.Path("particleObject", true);
    return [=](GameObject& go, BuildContext& ctx) {
        auto* s = go.AddComponent<TLX_LevelEndParticleScript>();
        // The ParticleSystem may be attached to its object after this script, so the lookup waits.
        // If the object is not found, particleObject is left as it is.
        ctx.Later([s, &ctx, particle] {
            if (GameObject* p = ctx.Resolve(particle)) s->particleObject = p->GetComponent<engine::ParticleSystem>();
        });
    };
}

Applier ParseCheckPoint(Fields& f) {
    const std::string renderer = f.Path("meshRenderer", true);
    const float alpha = f.Float("transparentAlpha", 0.35f);
    return [=](GameObject& go, BuildContext& ctx) {
        auto* p = go.AddComponent<ObstacleTransparencyCheckPoint>();
        ctx.Later([p, &ctx, renderer, alpha] {
            GameObject* target = ctx.Resolve(renderer);
            auto* r = target ? target->GetComponent<engine::MeshRenderer>() : nullptr;
            // With no renderer or no material, none of the fields below is set.
            if (!r || !r->sharedMaterial()) return;
            p->meshRenderer = r;
            p->defaultMaterial = r->sharedMaterial();
            // The material can come from SharedMaterial and be in use on other objects, so the
            // alpha is changed on a clone; writing to the original would fade all of them. The
            // clone is not put in the cache, so SharedMaterial does not hand it out.
            p->transparentMaterial = r->sharedMaterial()->Clone();
            engine::Color c = p->transparentMaterial->GetColor("_Color");
            // Just the alpha is replaced: with the default, (1, 0, 0, 1) becomes (1, 0, 0, 0.35).
            c.a = alpha;
            p->transparentMaterial->SetColor("_Color", c);
            p->transparentMaterial->SetTransparent(true);
        });
    };
}

Applier ParseZipline(Fields& f) {
    const std::string start = f.Path("startPosition", true);
    const std::string finish = f.Path("finishPosition", true);
    const float speed = f.Float("speed", 4.0f);
    // Written as a negated test so that NaN is refused along with zero and negative speeds.
    if (!(speed > 0)) f.ctx().Error("speed", "must be positive (units per second along the line)");
    return [=](GameObject& go, BuildContext& ctx) {
        auto* z = go.AddComponent<qo_data>();
        z->speed = speed;
        ctx.Later([z, &ctx, start, finish] {
            z->startPosition = ctx.Resolve(start);
            z->finishPosition = ctx.Resolve(finish);
        });
    };
}

// A ramp's recorded flight: samples as [x, y, z, state] in the simulation object's space.
Applier ParseSimulation(Fields& f) {
    const std::string body = f.Path("testPlayer", false);
    const float gravity = f.Float("gravity", 9.81f);
    const float moveSpeed = f.Float("moveSpeed", 0.5f);
    const int layers = f.Int("playerLayer", ~0);
    auto data = std::make_shared<RampData>();
    if (const Json* list = f.Array("movePoints")) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& p = (*list)[i];
            float v[3] = {0, 0, 0};
            // The state is compared as a 64-bit number before it is narrowed: 4294967296 would
            // turn into 0 as an int and pass. The upper bound 3 is PointState::finished, so the
            // cast below gives a named state. [0, 1.5, 2, 2] becomes the point (0, 1.5, 2) with
            // onAir.
            const bool shape = p.is_array() && p.size() == 4 && BoundedNumber(p[0], v[0]) && BoundedNumber(p[1], v[1]) &&
                               BoundedNumber(p[2], v[2]) && p[3].is_number_integer() && p[3].get<std::int64_t>() >= 0 &&
                               p[3].get<std::int64_t>() <= 3;
            if (!shape) {
                f.ctx().Error("movePoints[" + std::to_string(i) + "]", "expected [x, y, z, state 0..3] (numbers within +-" +
                                                                           std::to_string(static_cast<long>(TemplateLimits::kMaxNumber)) + ")");
                // Stops at the first bad sample, so a long list gives one error and not thousands;
                // the samples before it stay in data.
                break;
            }
            data->movePoints.push_back(std::make_shared<PointData>(Vector3(v[0], v[1], v[2]), static_cast<PointState>(p[3].get<int>())));
        }
    }
    return [=](GameObject& go, BuildContext& ctx) {
        auto* sim = go.AddComponent<PhysicsSimulation>();
        sim->gravity = gravity;
        sim->moveSpeed = moveSpeed;
        sim->playerLayer = layers;
        // The list is separate, though the PointData behind it are shared with data.
        // SliderSimulation replaces the list with new points and does not edit old ones, so
        // recording on one copy leaves the others as they are.
        sim->rampData = std::make_shared<RampData>(*data);  // each copy may record its own
        // Has to follow the assignment of rampData, which it reads; before it, movePoints would
        // come out empty.
        sim->UpdateMovePoints();
        // The body is optional: the recorded points are there without it, and SliderSimulation
        // logs an error and returns if testPlayer is not set.
        if (!body.empty())
            ctx.Later([sim, &ctx, body] {
                if (GameObject* b = ctx.Resolve(body)) sim->testPlayer = b->GetComponent<engine::Rigidbody>();
            });
    };
}

}  // namespace

void RegisterStageComponents() {
    // A second call returns at once, so the loaders are registered from here one time. This has to
    // run before a template with these components is loaded. The strings are the names that
    // templates use, so renaming one breaks the templates that carry it.
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register("qo_stage", ParseStage);
    ComponentRegistry::Register("SplineComputer", ParseSpline);
    ComponentRegistry::Register("RoadMesh", ParseRoad);
    ComponentRegistry::Register("MeshRenderer", ParseMeshRenderer);
    ComponentRegistry::Register("BoxCollider", ParseBox);
    ComponentRegistry::Register("SphereCollider", ParseSphere);
    ComponentRegistry::Register("CapsuleCollider", ParseCapsule);
    ComponentRegistry::Register("Rigidbody", ParseRigidbody);
    ComponentRegistry::Register("AnimationScript", ParseAnimationScript);
    ComponentRegistry::Register("qo_D_Point", ParseDecisionPoint);
    ComponentRegistry::Register("ParticleSystem", ParseParticles);
    ComponentRegistry::Register("TLX_LevelEndParticleScript", ParseLevelEnd);
    ComponentRegistry::Register("ObstacleTransparencyCheckPoint", ParseCheckPoint);
    ComponentRegistry::Register("qo_data", ParseZipline);
    ComponentRegistry::Register("PhysicsSimulation", ParseSimulation);
    RegisterHazardComponents();
    RegisterHazardRoadComponents();
    RegisterPathTraversalComponents();
}

}  // namespace Course
