/*
 * Supplies the puzzle's actors with layer rules, sight rays, movement helpers, code-built figures,
 * pose animation and timed effects. BuildFigure assembles a model from Part and Limb and hands the
 * joints to a PuzzleAnimator on the parent object; from then on callers only set bools, and the
 * animator's Update turns them into rotations each frame. Effects go through Burst, which attaches
 * a PuzzleLifetime so that they remove themselves. Actors reach their level's shared data by
 * climbing the parents to a PuzzleLevelRoot.
 */
#include "game/puzzle/PuzzleWorld.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace Puzzle {

using engine::Color;
using engine::GameObject;
using engine::Vector3;

// Walks all 32 layers. Handles and decor are set to ignore every layer, themselves included, while
// actors ignore everything but other actors; the pair of actor and sight layer is not written here
// and keeps whatever setting it has.
void SetUpLayers() {
    for (int other = 0; other < 32; ++other) {
        const bool puzzle = other == kSightLayer || other == kActorLayer;
        if (other != kSightLayer) engine::Physics::IgnoreLayerCollision(kActorLayer, other, !puzzle);
        engine::Physics::IgnoreLayerCollision(kHandleLayer, other, true);
        engine::Physics::IgnoreLayerCollision(kDecorLayer, other, true);
    }
}

namespace {
// Climbs from `t` to the top of the hierarchy, so a collider on a nested child still counts as
// part of `self`. A null start gives false.
bool IsPartOf(const engine::Transform* t, const GameObject& self) {
    for (; t; t = t->parent())
        if (t->gameObject() == &self) return true;
    return false;
}
}  // namespace

// Takes the first acceptable hit in the order RaycastAll returns them. Triggers count as hits too.
// When nothing qualifies the result is false and `hit` keeps its old value, so read it only after
// true.
bool SightRay(const GameObject& self, const Vector3& origin, const Vector3& direction, float maxDistance, int mask,
              engine::RaycastHit& hit) {
    for (const engine::RaycastHit& h : engine::Physics::RaycastAll(origin, direction, maxDistance, mask, engine::QueryTriggerInteraction::Collide)) {
        // A ray usually starts inside the figure that casts it, so its own colliders must be
        // passed over or it would see itself.
        if (!h.collider || IsPartOf(&h.collider->transform(), self)) continue;
        hit = h;
        return true;
    }
    return false;
}

// The reference points into the owning object, so copy the tag if it has to outlive that object.
const std::string& TagOf(const engine::Collider& c) { return c.gameObject()->tag; }

// Null is accepted and simply does not match, so callers can pass a lookup's result straight in.
bool IsTag(const GameObject* go, const char* tag) { return go && go->tag == tag; }

// Reaches only the colliders on this very object; those on its children keep their state.
void SetCollidersEnabled(GameObject& go, bool on) {
    for (const auto& c : go.components())
        if (auto* collider = dynamic_cast<engine::Collider*>(c.get())) collider->SetEnabled(on);
}

// The body is optional: without one the colliders are still switched off. Nothing here undoes the
// freeze, and SetCollidersEnabled alone would not bring the body back.
void Freeze(GameObject& go) {
    if (auto* body = go.GetComponent<engine::Rigidbody>()) {
        body->SetIsKinematic(true);
        body->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
    }
    SetCollidersEnabled(go, false);
}

Vector3 MoveTowards(const Vector3& from, const Vector3& to, float speed) {
    const Vector3 d = to - from;
    const float step = speed * engine::Time::deltaTime();
    const float len = d.magnitude();
    // Landing exactly on `to` prevents overshoot: at speed 2 and a 0.02 s frame the step is 0.04,
    // so a gap of 0.03 ends at the target, while a gap of 1 shrinks by 0.04. The second test keeps
    // the division below away from a near-zero length.
    if (len <= step || len < 1e-6f) return to;
    return from + d * (step / len);
}

// Replaces the whole local rotation, so any earlier pitch or roll is lost.
void Face(engine::Transform& t, float yaw) { t.SetLocalRotation(engine::Quaternion::Euler(0, yaw, 0)); }

float FacingSign(const engine::Transform& t) { return t.forward().x >= 0 ? 1.0f : -1.0f; }

// An unknown name logs a warning and falls back to Idle, so SetBool with a misspelt name changes
// the Idle flag instead.
Anim AnimFromName(const std::string& name) {
    // Must stay in the order of the Anim enum, because the index found is cast straight to it; a
    // new value needs its name here at the same position.
    static const char* names[] = {"Idle", "Run", "Jump", "Win", "Dying", "Death", "Attack"};
    for (int i = 0; i < static_cast<int>(Anim::Count); ++i)
        if (name == names[i]) return static_cast<Anim>(i);
    engine::Log::Warning("PuzzleAnimator: no parameter named '" + name + "'");
    return Anim::Idle;
}

// Rebuilds the whole pose from the flags and the running time each frame, so nothing but `t_` and
// `down_` carries over. Several flags may be set at once; lying down suppresses run, attack and
// jump, but not win.
void PuzzleAnimator::Update() {
    const float dt = engine::Time::deltaTime();
    t_ += dt;
    const bool lying = GetBool(Anim::Dying) || GetBool(Anim::Death);
    // Moves at 4 per second within 0 to 1, so a figure takes a quarter of a second to fall, and as
    // long to rise again once both flags are cleared.
    down_ = std::fmin(1.0f, std::fmax(0.0f, down_ + (lying ? 4.0f : -4.0f) * dt));
    const bool run = GetBool(Anim::Run) && !lying;
    const bool attack = GetBool(Anim::Attack) && !lying;
    const bool win = GetBool(Anim::Win);
    const bool jump = GetBool(Anim::Jump) && !lying;
    const float swing = run ? 35.0f * std::sin(t_ * 14.0f) : 0.0f;
    auto pose = [](const engine::Ref<GameObject>& part, float x, float z) {
        if (GameObject* go = part.get()) go->transform().SetLocalRotation(engine::Quaternion::Euler(x, 0, z));
    };
    if (body == Body::Spider) {
        for (std::size_t i = 0; i < spiderLegs.size(); ++i) {
            const float side = i < 4 ? 1.0f : -1.0f;
            // Each leg runs 1.3 radians behind its neighbour, so the legs ripple instead of moving
            // as one.
            const float phase = static_cast<float>(i) * 1.3f;
            const float wiggle = (run || attack) ? 20.0f * std::sin(t_ * 16.0f + phase) : 4.0f * std::sin(t_ * 2.0f + phase);
            if (GameObject* leg = spiderLegs[i].get())
                leg->transform().SetLocalRotation(engine::Quaternion::Euler(0, -60.0f + 40.0f * static_cast<float>(i % 4) * side, (35.0f + wiggle) * side));
        }
    } else if (body == Body::Animal) {
        // For an animal the arm fields hold the back legs, so diagonal pairs swing together as in
        // a trot.
        pose(legL, swing, 0);
        pose(legR, -swing, 0);
        pose(armL, -swing, 0);
        pose(armR, swing, 0);
    } else {
        // Win beats attack, and attack beats jump. With none of them set the arm swings against
        // the leg on its own side.
        const float armLift = win ? -160.0f + 15.0f * std::sin(t_ * 10.0f) : attack ? -80.0f + 30.0f * std::sin(t_ * 18.0f)
                              : jump ? -120.0f : -swing;
        pose(legL, jump ? -30.0f : swing, 0);
        pose(legR, jump ? 20.0f : -swing, 0);
        pose(armL, armLift, win ? -15.0f : 0);
        // The right arm cannot reuse armLift while running, since that holds the left arm's swing;
        // it takes the opposite sign.
        pose(armR, win ? armLift : (attack || jump ? armLift : swing), win ? 15.0f : 0);
    }
    if (GameObject* m = model.get()) {
        // The absolute sine turns a wave into repeated bounces that never go below the ground: up
        // to 0.35 high for a win, 0.06 for a run.
        const float hop = win ? std::fabs(std::sin(t_ * 7.0f)) * 0.35f : run ? std::fabs(std::sin(t_ * 14.0f)) * 0.06f : 0.0f;
        const float breathe = (!run && !lying && !win) ? 0.02f * std::sin(t_ * 3.0f) : 0.0f;
        // Position and rotation are written outright, so an offset given to the model elsewhere
        // would be lost; move the parent instead. A person rises by up to 0.15 while tipping over.
        m->transform().SetLocalPosition({0, hop + breathe + (body == Body::Person ? 0.15f * down_ : 0.0f), 0});
        // A person tips back by 90 degrees, so `down_` at 0.5 means 45; the other bodies also roll
        // by up to 180.
        m->transform().SetLocalRotation(engine::Quaternion::Euler(-90.0f * down_, 0, body == Body::Person ? 0 : 180.0f * down_));
    }
}

std::shared_ptr<engine::Material> Lit(const Color& c) {
    auto m = engine::Material::Create("Lit");
    m->SetColor(c);
    return m;
}

// Position and scale are local to `parent`. The part only gets a renderer: colliders are up to the
// caller.
GameObject* Part(GameObject& parent, const std::string& name, const std::shared_ptr<engine::Mesh>& mesh,
                 const Vector3& position, const Vector3& scale, const Color& color, int layer) {
    engine::Scene* scene = &parent.scene();
    GameObject* go = scene->CreateGameObject(name, &parent.transform());
    go->SetLayer(layer);
    go->transform().SetLocalPosition(position);
    go->transform().SetLocalScale(scale);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->mesh = mesh;
    r->SetSharedMaterial(Lit(color));
    return go;
}

namespace {

std::shared_ptr<engine::Mesh> CubeMesh() {
    // The weak pointer lets all parts share one mesh while something still uses it, without
    // keeping it alive afterwards; the next call then builds a new one.
    static std::weak_ptr<engine::Mesh> cache;
    auto m = cache.lock();
    // The strong pointer `m` is assigned first; storing the new mesh only in the weak cache would
    // free it at once.
    if (!m) cache = m = engine::Mesh::Box(Vector3::one());
    return m;
}
std::shared_ptr<engine::Mesh> BallMesh() {
    static std::weak_ptr<engine::Mesh> cache;
    auto m = cache.lock();
    if (!m) cache = m = engine::Mesh::Sphere(0.5f, 16, 10);
    return m;
}

// A limb hung from a joint: the pivot turns, the box hangs below it.
GameObject* Limb(GameObject& parent, const std::string& name, const Vector3& joint, const Vector3& size, const Color& c,
                 int layer) {
    GameObject* pivot = parent.scene().CreateGameObject(name, &parent.transform());
    pivot->SetLayer(layer);
    pivot->transform().SetLocalPosition(joint);
    // Moving the box down by half its height puts its top at the joint: a leg 0.62 long on a joint
    // at height 0.62 is centred at 0.31 and ends at 0.
    Part(*pivot, name + "Mesh", CubeMesh(), {0, -size.y * 0.5f, 0}, size, c, layer);
    return pivot;
}

}  // namespace

// The model faces +Z with its left side at -X. The animator goes on `parent`, not on the model, so
// call this once per object, or a second animator is added. `animatorOut` may be null.
GameObject* BuildFigure(GameObject& parent, Look look, int layer, PuzzleAnimator** animatorOut) {
    engine::Scene* scene = &parent.scene();
    GameObject* model = scene->CreateGameObject("Model", &parent.transform());
    model->SetLayer(layer);
    auto* anim = parent.AddComponent<PuzzleAnimator>();
    anim->model = model;
    const Color skin{1.0f, 0.80f, 0.64f, 1};
    const Color eye{0.1f, 0.1f, 0.15f, 1};
    if (look == Look::Hero || look == Look::Target) {
        anim->body = PuzzleAnimator::Body::Person;
        const bool hero = look == Look::Hero;
        const Color shirt = hero ? Color{0.20f, 0.48f, 0.95f, 1} : Color{0.98f, 0.42f, 0.66f, 1};
        const Color legs = hero ? Color{0.18f, 0.20f, 0.36f, 1} : Color{0.98f, 0.42f, 0.66f, 1};
        const Color hair = hero ? Color{0.36f, 0.22f, 0.12f, 1} : Color{1.0f, 0.84f, 0.25f, 1};
        anim->legL = Limb(*model, "LegL", {-0.14f, 0.62f, 0}, {0.2f, 0.62f, 0.22f}, legs, layer);
        anim->legR = Limb(*model, "LegR", {0.14f, 0.62f, 0}, {0.2f, 0.62f, 0.22f}, legs, layer);
        if (hero)
            Part(*model, "Body", CubeMesh(), {0, 0.92f, 0}, {0.6f, 0.62f, 0.38f}, shirt, layer);
        else
            Part(*model, "Dress", CubeMesh(), {0, 0.8f, 0}, {0.72f, 0.86f, 0.46f}, shirt, layer);
        anim->armL = Limb(*model, "ArmL", {-0.38f, 1.18f, 0}, {0.16f, 0.56f, 0.18f}, hero ? shirt : skin, layer);
        anim->armR = Limb(*model, "ArmR", {0.38f, 1.18f, 0}, {0.16f, 0.56f, 0.18f}, hero ? shirt : skin, layer);
        Part(*model, "Head", BallMesh(), {0, 1.44f, 0}, {0.48f, 0.5f, 0.48f}, skin, layer);
        Part(*model, "Hair", BallMesh(), {0, 1.56f, -0.05f}, {0.52f, 0.34f, 0.52f}, hair, layer);
        if (!hero) Part(*model, "Crown", CubeMesh(), {0, 1.76f, 0}, {0.3f, 0.12f, 0.3f}, {1.0f, 0.86f, 0.2f, 1}, layer);
        Part(*model, "EyeL", BallMesh(), {-0.1f, 1.47f, 0.22f}, {0.08f, 0.1f, 0.06f}, eye, layer);
        Part(*model, "EyeR", BallMesh(), {0.1f, 1.47f, 0.22f}, {0.08f, 0.1f, 0.06f}, eye, layer);
    } else if (look == Look::Animal) {
        anim->body = PuzzleAnimator::Body::Animal;
        const Color fur{0.55f, 0.50f, 0.56f, 1};
        const Color dark{0.32f, 0.28f, 0.34f, 1};
        anim->legL = Limb(*model, "LegFL", {-0.2f, 0.45f, 0.42f}, {0.18f, 0.45f, 0.18f}, dark, layer);
        anim->legR = Limb(*model, "LegFR", {0.2f, 0.45f, 0.42f}, {0.18f, 0.45f, 0.18f}, dark, layer);
        // Back legs go into the arm fields, which the animator's Animal branch relies on.
        anim->armL = Limb(*model, "LegBL", {-0.2f, 0.45f, -0.42f}, {0.18f, 0.45f, 0.18f}, dark, layer);
        anim->armR = Limb(*model, "LegBR", {0.2f, 0.45f, -0.42f}, {0.18f, 0.45f, 0.18f}, dark, layer);
        Part(*model, "Body", CubeMesh(), {0, 0.7f, 0}, {0.62f, 0.55f, 1.25f}, fur, layer);
        Part(*model, "Head", CubeMesh(), {0, 0.95f, 0.78f}, {0.5f, 0.45f, 0.5f}, fur, layer);
        Part(*model, "Snout", CubeMesh(), {0, 0.86f, 1.08f}, {0.28f, 0.22f, 0.26f}, dark, layer);
        Part(*model, "EarL", CubeMesh(), {-0.16f, 1.22f, 0.7f}, {0.12f, 0.2f, 0.1f}, dark, layer);
        Part(*model, "EarR", CubeMesh(), {0.16f, 1.22f, 0.7f}, {0.12f, 0.2f, 0.1f}, dark, layer);
        Part(*model, "EyeL", BallMesh(), {-0.14f, 1.02f, 1.02f}, {0.09f, 0.09f, 0.05f}, {0.95f, 0.1f, 0.1f, 1}, layer);
        Part(*model, "EyeR", BallMesh(), {0.14f, 1.02f, 1.02f}, {0.09f, 0.09f, 0.05f}, {0.95f, 0.1f, 0.1f, 1}, layer);
        Part(*model, "Tail", CubeMesh(), {0, 0.85f, -0.72f}, {0.12f, 0.12f, 0.3f}, dark, layer);
    } else {
        // Both spider looks end up here and differ only in shell colour.
        anim->body = PuzzleAnimator::Body::Spider;
        const Color shell = look == Look::IdleSpider ? Color{0.34f, 0.12f, 0.42f, 1} : Color{0.12f, 0.12f, 0.14f, 1};
        Part(*model, "Body", BallMesh(), {0, 0.42f, 0}, {0.8f, 0.6f, 0.8f}, shell, layer);
        Part(*model, "Head", BallMesh(), {0, 0.42f, 0.42f}, {0.42f, 0.38f, 0.42f}, shell, layer);
        Part(*model, "EyeL", BallMesh(), {-0.1f, 0.5f, 0.6f}, {0.1f, 0.1f, 0.06f}, {1, 0.2f, 0.1f, 1}, layer);
        Part(*model, "EyeR", BallMesh(), {0.1f, 0.5f, 0.6f}, {0.1f, 0.1f, 0.06f}, {1, 0.2f, 0.1f, 1}, layer);
        // Legs 0 to 3 extend to +X and 4 to 7 to -X, the same split the animator uses to mirror
        // its angles. The pivots sit at the body's centre, so each leg turns about it.
        for (int i = 0; i < 8; ++i) {
            GameObject* pivot = scene->CreateGameObject("Leg" + std::to_string(i), &model->transform());
            pivot->SetLayer(layer);
            pivot->transform().SetLocalPosition({0, 0.42f, 0});
            Part(*pivot, "LegMesh", CubeMesh(), {i < 4 ? 0.38f : -0.38f, 0, 0}, {0.62f, 0.07f, 0.07f}, shell, layer);
            anim->spiderLegs[static_cast<std::size_t>(i)] = pivot;
        }
    }
    if (animatorOut) *animatorOut = anim;
    return model;
}

namespace {
// `seconds` is both the emitter's duration and the lifetime of the object, so a short value also
// cuts off particles still in flight.
engine::GameObject* Burst(engine::Scene& scene, const Vector3& at, engine::Transform* parent, float seconds,
                          bool confetti) {
    GameObject* go = scene.CreateGameObject(confetti ? "Confetti" : "Explosion", parent);
    go->SetLayer(kDecorLayer);
    // Set in world space after parenting, so the parent's placement does not shift it. The step
    // towards -Z, the way figures face at yaw 180, brings the effect in front of them.
    go->transform().SetPosition(at + Vector3{0, 0, -0.6f});
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->looping = false;
    ps->duration = seconds;
    // No steady stream: every particle comes from the bursts listed below.
    ps->emissionRate = 0;
    ps->coneAngle = 180;
    if (confetti) {
        // The second burst's particles can last until 0.4 + 2.2 = 2.6 s, which fits in the default
        // 3 seconds.
        ps->bursts = {{0.0f, 60}, {0.4f, 40}};
        ps->startSpeedMin = 3.0f;
        ps->startSpeedMax = 7.0f;
        ps->startLifetimeMin = 1.2f;
        ps->startLifetimeMax = 2.2f;
        ps->startSizeMin = 0.1f;
        ps->startSizeMax = 0.2f;
        ps->startVelocity = {0, 3.0f, 0};
        ps->gravityModifier = 0.5f;
        ps->drag = 0.8f;
        ps->startColor = Color::white();
        ps->colorOverLifetime = {{0.0f, {1.0f, 0.85f, 0.2f, 1}}, {0.35f, {0.3f, 0.9f, 1.0f, 1}},
                                 {0.7f, {1.0f, 0.4f, 0.7f, 1}}, {1.0f, {0.5f, 1.0f, 0.4f, 0}}};
    } else {
        // A single burst, whose last particles are gone after 0.9 s; the gradient runs from fire
        // to fading smoke.
        ps->bursts = {{0.0f, 50}};
        ps->startSpeedMin = 2.0f;
        ps->startSpeedMax = 6.0f;
        ps->startLifetimeMin = 0.4f;
        ps->startLifetimeMax = 0.9f;
        ps->startSizeMin = 0.35f;
        ps->startSizeMax = 0.7f;
        ps->drag = 3.0f;
        ps->sizeAtEnd = 1.8f;
        ps->startColor = Color::white();
        ps->colorOverLifetime = {{0.0f, {1.0f, 0.95f, 0.5f, 1}}, {0.25f, {1.0f, 0.5f, 0.1f, 1}},
                                 {0.6f, {0.45f, 0.4f, 0.4f, 0.8f}}, {1.0f, {0.3f, 0.3f, 0.3f, 0}}};
    }
    ps->Play();
    go->AddComponent<PuzzleLifetime>()->seconds = seconds;
    return go;
}
}  // namespace

void SpawnExplosion(engine::Scene& scene, const Vector3& at, engine::Transform* parent, float seconds) {
    Burst(scene, at, parent, seconds, false);
}

void SpawnConfetti(engine::Scene& scene, const Vector3& at, engine::Transform* parent, float seconds) {
    Burst(scene, at, parent, seconds, true);
}

// Destroyed pins stay in the list as empty references. One queued for destruction already counts
// as gone, so the answer is right in the same frame the last pin is pulled.
bool PuzzleLevelRoot::AnyPin() const {
    for (const auto& pin : pins)
        if (pin && !pin->destroyQueued()) return true;
    return false;
}

// The search starts at `go` itself and the nearest root wins; outside a level the result is null.
PuzzleLevelRoot* PuzzleLevelRoot::Of(const GameObject& go) {
    for (const engine::Transform* t = &go.transform(); t; t = t->parent())
        if (auto* root = t->gameObject()->GetComponent<PuzzleLevelRoot>()) return root;
    return nullptr;
}

// Counts game time, so effects outlast a stopped clock and resume their countdown with it.
void PuzzleLifetime::Update() {
    age_ += engine::Time::deltaTime();
    if (age_ >= seconds) scene().Destroy(gameObject());
}

}  // namespace Puzzle
