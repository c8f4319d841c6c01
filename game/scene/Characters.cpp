/*
 * Builds the character models and their shirts in code and serves them from one cache.
 * CharacterPrefab makes a prefab for an id on first request; its build function then assembles an
 * instance: inner body and capsule, rig, dressed pieces, animator, ragdoll, traversal scripts and,
 * last, the manager that ties them together. Meshes and plain materials are shared between
 * instances of a model, while the shirt material belongs to the instance so that its texture can
 * change alone. The shirt lists are also made on first request, and a static reset empties the
 * whole cache. BuildShowcase sets up a demonstration scene from the same parts.
 */
#include "game/scene/Characters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "engine/anim/Animator.h"
#include "engine/anim/CharacterAnimatorController.h"
#include "engine/anim/HumanoidRig.h"
#include "engine/anim/Ragdoll.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "game/course/SceneryLayer.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/scene/World.h"
#include "game/traversal/ClimbAnims.h"
#include "game/traversal/DanceAnim.h"
#include "game/traversal/RampAnim.h"
#include "game/traversal/RopeAnim.h"
#include "game/traversal/RunAnim.h"
#include "game/traversal/qo_Anim_Manager.h"
#include "game/traversal/qo_run_anim.h"
#include "game/traversal/qo_skin_anim.h"
#include "game/traversal/qo_Anim_Swing.h"
#include "game/traversal/qo_T_anim.h"
#include "game/traversal/qo_z_anim.h"

namespace Characters {
namespace {

using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::HumanBone;
using engine::Material;
using engine::Mesh;
using engine::Quaternion;
using engine::Vector3;

constexpr float kTau = 6.28318531f;

// ---- shirts ---------------------------------------------------------------------------------

// A pattern answers the colour of one texel; u runs round the body (0.25 is the front), v up.
using Pattern = std::function<Color(float u, float v)>;

// Painted when first read: a headless run never draws a shirt.
std::shared_ptr<engine::Texture> Paint(Pattern pattern) {
    constexpr int n = kShirtTextureSize;
    // The painter runs later, when this call has returned, so it owns the pattern by move and
    // holds no reference to it.
    auto t = engine::Texture::Painted(n, n, [pattern = std::move(pattern)](std::vector<Color32>& pixels) {
        // Four samples per texel keep the edges of dots and stars soft.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                Color sum(0, 0, 0, 0);
                // Bit 0 of s picks the column and bit 1 the row, which puts the samples at 0.25
                // and 0.75 of the texel on both axes. An edge that leaves one sample of four on
                // its far side mixes in a quarter of that colour.
                for (int s = 0; s < 4; ++s) {
                    const float u = (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(s & 1)) / n;
                    const float v = (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(s >> 1)) / n;
                    sum += pattern(u, v);
                }
                pixels[static_cast<std::size_t>(y * n + x)] = sum * 0.25f;
            }
    });
    t->SetWrapMode(engine::WrapMode::Repeat);
    return t;
}

// Round the body a texture spans about twice its height, so shapes are drawn at x = 2u.
float Wrap(float x) { return x - std::floor(x); }
// Tests a point against a five-pointed outline whose reach varies with the angle. Where the cosine
// is 1 the outline reaches the full radius, and halfway between two points, where it is -1, only
// 0.45 of it: for a radius of 0.34 that is 0.34 at a tip and 0.153 in a notch.
bool InStar(float dx, float dy, float radius) {
    const float r = std::sqrt(dx * dx + dy * dy);
    // The outline stays within the radius, so leaving here gives the same answer without the
    // trigonometry.
    if (r > radius) return false;
    // The quarter turn makes angle 0 point along +dy, so one tip stands upright.
    const float a = std::atan2(dy, dx) - kTau * 0.25f;
    const float spikes = 0.5f + 0.5f * std::cos(5 * a);
    return r < radius * (0.45f + 0.55f * spikes * spikes);
}

// Makes the plain shirts with ids counted up from 0 in table order. Other code refers to shirts by
// these numbers, for example defaultShirt in kLooks, so inserting or moving a row changes what
// those ids show.
std::vector<ShirtSkin> MakeColors() {
    struct Plain {
        const char* name;
        Color c;
    };
    const Plain plains[] = {
        {"Cherry", {0.93f, 0.27f, 0.33f}}, {"Tangerine", {1.0f, 0.56f, 0.20f}}, {"Lemon", {1.0f, 0.86f, 0.25f}},
        {"Lime", {0.55f, 0.85f, 0.30f}},   {"Mint", {0.40f, 0.88f, 0.70f}},     {"Sky", {0.38f, 0.70f, 0.98f}},
        {"Cobalt", {0.22f, 0.38f, 0.90f}}, {"Grape", {0.58f, 0.38f, 0.88f}},    {"Bubblegum", {1.0f, 0.55f, 0.78f}},
        {"Snow", {0.96f, 0.96f, 0.94f}},   {"Charcoal", {0.24f, 0.25f, 0.29f}}, {"Coral", {1.0f, 0.48f, 0.42f}},
    };
    std::vector<ShirtSkin> out;
    int id = 0;
    for (const Plain& p : plains) {
        // Copied out of the table because the pattern runs after the table, a local array, is
        // gone.
        const Color c = p.c;
        // A darker hem and collar keep a plain shirt from reading as flat paint.
        out.push_back({id++, p.name, Paint([c](float, float v) {
                           // Scaling by 0.82 darkens the alpha too; adding 0.18 brings it back to
                           // 0.82 + 0.18 = 1 for an opaque colour.
                           return v < 0.06f || v > 0.95f ? c * 0.82f + Color(0, 0, 0, 0.18f) : c;
                       })});
    }
    return out;
}

// Makes the patterned shirts with ids counted up from kFirstPatternId in list order. The patterns
// capture the palette and pick by value because they run after this function has returned. Where a
// pattern repeats round the body it does so a whole number of times, so both ends of the texture
// meet without a visible seam.
std::vector<ShirtSkin> MakePatterns() {
    const Color white{0.97f, 0.97f, 0.95f}, red{0.92f, 0.26f, 0.32f}, navy{0.16f, 0.22f, 0.48f},
        yellow{1.0f, 0.84f, 0.22f}, teal{0.20f, 0.72f, 0.70f}, pink{1.0f, 0.58f, 0.78f}, purple{0.52f, 0.34f, 0.84f},
        orange{1.0f, 0.55f, 0.18f}, green{0.36f, 0.76f, 0.34f}, sky{0.44f, 0.74f, 0.98f}, black{0.15f, 0.15f, 0.18f};
    auto pick = [](bool first, Color a, Color b) { return first ? a : b; };
    std::vector<std::pair<const char*, Pattern>> list = {
        {"Stripes", [=](float, float v) { return pick(Wrap(v * 5) < 0.5f, red, white); }},
        {"Pinstripes", [=](float u, float) { return pick(Wrap(u * 24) < 0.22f, white, navy); }},
        {"Dots",
         [=](float u, float v) {
             // Eight columns by four rows give square cells on the body, since u covers about
             // twice the distance of v. Odd columns move up by half a cell: in column 1 the shift
             // is 0.5, in column 2 it is 1, which Wrap drops.
             const float x = Wrap(u * 8) - 0.5f, y = Wrap(v * 4 + 0.5f * std::floor(u * 8)) - 0.5f;
             return pick(x * x + y * y * 4 < 0.09f, white, teal);
         }},
        {"Checks",
         [=](float u, float v) {
             // The parity of column plus row picks the colour: u = 0.2 and v = 0.3 fall in column
             // 1 and row 1, sum 2, so yellow. An even number of columns keeps the alternation
             // going across the seam.
             return pick((static_cast<int>(std::floor(u * 8)) + static_cast<int>(std::floor(v * 4))) % 2 == 0, yellow,
                         black);
         }},
        {"Zigzag",
         [=](float u, float v) {
             // The term falls from 0.25 at the cell's edges to 0 in its middle, and shifts the
             // horizontal bands by that share of their height, which bends them into a zigzag.
             const float tri = std::fabs(Wrap(u * 8) - 0.5f) * 0.5f;
             return pick(Wrap(v * 3 + tri) < 0.45f, orange, purple);
         }},
        {"Halves", [=](float u, float) { return pick(u >= 0.25f && u < 0.75f, sky, pink); }},
        {"Stars",
         [=](float u, float v) {
             const float x = Wrap(u * 6) - 0.5f, y = (Wrap(v * 3 + 0.5f * std::floor(u * 6)) - 0.5f) * 0.5f;
             return pick(InStar(x, y, 0.34f), yellow, navy);
         }},
        {"Diagonal", [=](float u, float v) { return pick(Wrap(u * 6 + v * 3) < 0.5f, green, white); }},
        {"Diamonds",
         [=](float u, float v) {
             // A constant sum of the two distances from the cell's centre draws a diamond; 0.3
             // leaves a gap to the neighbours, whose edges lie at 0.5.
             const float x = std::fabs(Wrap(u * 6) - 0.5f), y = std::fabs(Wrap(v * 3) - 0.5f);
             return pick(x + y < 0.3f, pink, purple);
         }},
        {"Racing Band",
         [=](float, float v) {
             // The white core is tested first and lies inside the wider navy band, which so
             // remains visible as a 0.04 strip on either side.
             if (v > 0.42f && v < 0.62f) return white;
             return pick(v > 0.38f && v < 0.66f, navy, red);
         }},
        {"Target",
         [=](float u, float v) {
             // Centred on the front of the body, at u = 0.25, with u doubled so that the rings
             // come out round. A ring pair is 1 / 6.6, about 0.15, wide, so a radius of 0.45 holds
             // three red and white pairs.
             const float x = (u - 0.25f) * 2, y = v - 0.55f;
             const float r = std::sqrt(x * x + y * y);
             return r < 0.45f ? pick(Wrap(r * 6.6f) < 0.5f, red, white) : sky;
         }},
        {"Camo",
         [=](float u, float v) {
             // The u terms make 3 and 2 full turns round the body and therefore match at the seam.
             // The sum of the two sines lies between -2 and 2, and the limits 0.7 and -0.4 cut it
             // into three shades.
             const float a = std::sin(u * kTau * 3 + std::sin(v * 9)) + std::sin(v * 11 + std::cos(u * kTau * 2) * 2);
             return a > 0.7f ? Color(0.30f, 0.42f, 0.22f) : a > -0.4f ? Color(0.52f, 0.62f, 0.34f) : Color(0.72f, 0.68f, 0.46f);
         }},
    };
    std::vector<ShirtSkin> out;
    int id = kFirstPatternId;
    for (auto& [name, pattern] : list) out.push_back({id++, name, Paint(std::move(pattern))});
    return out;
}

// What the lazy getters have made so far. An empty list or a null slot means not made yet, so
// assigning a fresh Cache is enough to have everything rebuilt on the next request.
struct Cache {
    std::vector<ShirtSkin> colors;
    std::vector<ShirtSkin> patterns;
    std::array<engine::PrefabRef, kCharacterCount> prefabs{};
    std::shared_ptr<engine::AnimatorController> controller;
};
Cache& cache() {
    static Cache c;
    return c;
}
// Textures and meshes hold GPU slots of the run that made them: every boot starts afresh.
const bool kReset = engine::StaticResets::Register([] { cache() = Cache{}; });

// ---- models -----------------------------------------------------------------------------------

enum class Headwear { Cap, FlatTop, Ponytail, BunnyEars };

// The data that tells one model from another; Dress and MakePrefab turn it into pieces and
// materials. defaultShirt is a shirt id as ShirtTexture takes it, from either the plain or the
// patterned list.
struct Look {
    const char* name;
    engine::RigProportions proportions;
    float headScale;  // head radius as a share of headSize x height
    Color skin, hair, pants, shoes;
    bool longPants;
    Headwear headwear;
    int defaultShirt;
};

// The position in this array is the character id, which names, prefabs and the showcase arrays
// rely on, so a new model has to go at the end and kCharacterCount has to grow with it.
const std::array<Look, kCharacterCount> kLooks{{
    // The classic runner: even build, red cap, shorts.
    {"Dash", {1.00f, 0.45f, 0.31f, 0.27f, 0.13f, 0.15f, 1.00f}, 0.56f, {1.0f, 0.80f, 0.66f}, {0.92f, 0.22f, 0.26f},
     {0.18f, 0.24f, 0.45f}, {0.97f, 0.97f, 0.97f}, false, Headwear::Cap, 5},
    // Stocky: broad shoulders, short thick legs, flat top, long trousers.
    {"Brick", {0.96f, 0.38f, 0.30f, 0.36f, 0.17f, 0.15f, 1.45f}, 0.60f, {0.70f, 0.48f, 0.34f}, {0.12f, 0.10f, 0.10f},
     {0.34f, 0.38f, 0.24f}, {0.14f, 0.14f, 0.16f}, true, Headwear::FlatTop, 1},
    // Tall and thin: long limbs, small head, ponytail.
    {"Stretch", {1.14f, 0.51f, 0.34f, 0.22f, 0.11f, 0.13f, 0.78f}, 0.58f, {0.96f, 0.76f, 0.62f}, {0.95f, 0.50f, 0.16f},
     {0.70f, 0.72f, 0.78f}, {0.98f, 0.55f, 0.18f}, true, Headwear::Ponytail, 107},
    // Small and round: big head, short legs, bunny ears.
    {"Bun", {0.80f, 0.33f, 0.27f, 0.36f, 0.16f, 0.22f, 1.60f}, 0.55f, {1.0f, 0.87f, 0.78f}, {0.98f, 0.96f, 0.96f},
     {0.95f, 0.45f, 0.62f}, {0.55f, 0.36f, 0.86f}, false, Headwear::BunnyEars, 102},
}};

std::shared_ptr<Material> Lit(Color c) {
    auto m = Material::Create("Lit");
    m->SetColor("_Color", c);
    return m;
}

// What every instance of one model shares: meshes made once and the skin, hair, trouser and
// shoe materials (the shirt material is each instance's own).
struct Kit {
    // In spite of its name shirtTint does not colour the shirt: it is used for the ball at the
    // root of the ponytail and for the inner side of the bunny ears.
    std::shared_ptr<Material> skin, hair, pants, shoes, eyes, shirtTint;
    std::vector<std::shared_ptr<Mesh>> meshes;  // filled by the first build, reused in order
};

// Adds low-poly pieces to the rig's bones and collects their renderers.
class Dresser {
public:
    // Keeps references to the scene, kit and output list, so these must outlive it. One Dresser
    // serves one build, because its mesh counter starts at 0 and is not reset.
    Dresser(engine::Scene& scene, Kit& kit, std::vector<engine::MeshRenderer*>& out) : scene_(scene), kit_(kit), out_(out) {}

    // A capsule along the bone's segment from t0 to t1 of its length (caps reach past both ends).
    engine::MeshRenderer* Along(const engine::Rig& rig, HumanBone bone, float t0, float t1, float radius,
                                std::shared_ptr<Material> material) {
        const engine::BoneSegment& seg = rig.segment(bone);
        // For a segment 0.2 long, t0 = 0.1 and t1 = 0.78 give len = 0.136 with the centre 0.088
        // along it; with a radius of 0.05 the capsule is 0.236 high in total. A negative t0 or a
        // t1 above 1 extends the piece beyond the bone.
        const float len = seg.length * (t1 - t0);
        const Vector3 centre = seg.direction * (seg.length * (t0 + t1) * 0.5f);
        return Piece(rig.bone(bone), [=] { return Mesh::Capsule(radius, len + 2 * radius, 12, 4); }, material, centre,
                     Quaternion::FromToRotation(Vector3::up(), seg.direction));
    }
    engine::MeshRenderer* Ball(engine::Transform* bone, float radius, std::shared_ptr<Material> material, Vector3 at,
                               Vector3 scale = Vector3::one()) {
        engine::MeshRenderer* r = Piece(bone, [=] { return Mesh::Sphere(radius, 14, 9); }, material, at, Quaternion::identity());
        // Stretching is done on the transform rather than in the mesh, so the stored mesh remains
        // a plain sphere of the given radius.
        r->transform().SetLocalScale(scale);
        return r;
    }
    engine::MeshRenderer* Capsule(engine::Transform* bone, float radius, float height, std::shared_ptr<Material> material,
                                  Vector3 at, Quaternion rotation, Vector3 scale = Vector3::one()) {
        engine::MeshRenderer* r =
            Piece(bone, [=] { return Mesh::Capsule(radius, height, 12, 4); }, material, at, rotation);
        r->transform().SetLocalScale(scale);
        return r;
    }
    engine::MeshRenderer* Block(engine::Transform* bone, Vector3 size, std::shared_ptr<Material> material, Vector3 at,
                                Quaternion rotation = Quaternion::identity()) {
        return Piece(bone, [=] { return Mesh::Box(size); }, material, at, rotation);
    }

private:
    // Creates one renderer under a bone and takes its mesh from the kit by running number. The
    // first build of a model calls make and stores the result; later builds find the slot filled
    // and do not call make. This holds as long as the builds with one kit ask for the same pieces
    // in the same order: a piece added for some instances alone would shift the meshes of those
    // after it.
    engine::MeshRenderer* Piece(engine::Transform* bone, const std::function<std::shared_ptr<Mesh>()>& make,
                                std::shared_ptr<Material> material, Vector3 at, Quaternion rotation) {
        if (next_ == kit_.meshes.size()) kit_.meshes.push_back(make());
        GameObject* go = scene_.CreateGameObject("Segment", bone);
        go->transform().SetLocalPosition(at);
        go->transform().SetLocalRotation(rotation);
        auto* r = go->AddComponent<engine::MeshRenderer>();
        r->mesh = kit_.meshes[next_++];
        // Set as the shared material, which lets later code recognise the shirt's pieces by
        // comparing pointers.
        r->SetSharedMaterial(std::move(material));
        out_.push_back(r);
        return r;
    }
    engine::Scene& scene_;
    Kit& kit_;
    std::vector<engine::MeshRenderer*>& out_;
    std::size_t next_ = 0;
};

// Dresses the rig; returns the renderer that carries the shirt material.
engine::MeshRenderer* Dress(engine::Scene& scene, const engine::Rig& rig, const Look& look, Kit& kit,
                            std::shared_ptr<Material> shirt, std::vector<engine::MeshRenderer*>& renderers) {
    Dresser d(scene, kit, renderers);
    const engine::RigProportions& p = look.proportions;
    const float h = p.height;
    auto seg = [&](HumanBone b) { return rig.segment(b); };

    // Torso: shorts over the pelvis, belly and chest in the shirt, shoulders rounding it off.
    const float hipR = seg(HumanBone::Hips).radius;
    // Capsules are built upright, so the 90 degree roll lays this one across the body, its length
    // made of the hip width plus a margin for the round ends.
    d.Capsule(rig.bone(HumanBone::Hips), hipR * 1.05f, p.hipWidth * h + hipR * 1.6f, kit.pants,
              Vector3::up() * (seg(HumanBone::Hips).length * 0.3f), Quaternion::Euler(0, 0, 90), {1, 1, 0.9f});
    // This renderer is the one returned. The other shirt pieces hold the same material, so
    // changing its texture through the belly changes them too.
    engine::MeshRenderer* belly = d.Along(rig, HumanBone::Spine, 0.0f, 1.0f, seg(HumanBone::Spine).radius * 1.08f, shirt);
    d.Along(rig, HumanBone::Chest, 0.1f, 0.78f, seg(HumanBone::Chest).radius, shirt);
    const float shoulderY = seg(HumanBone::Chest).length * 0.85f;
    const float armR = seg(HumanBone::UpperArmL).radius;
    // Lies across the chest at 85 % of its length and reaches beyond the shoulder width by 2.2 arm
    // radii, which covers the tops of the arms.
    d.Capsule(rig.bone(HumanBone::Chest), armR * 1.45f, p.shoulderWidth * h + armR * 2.2f, shirt, {0, shoulderY, 0},
              Quaternion::Euler(0, 0, 90), {1, 1, 1.25f});
    // Starts half a neck length below the bone and ends a fifth above it, so no gap opens between
    // chest, neck and head when they bend.
    d.Along(rig, HumanBone::Neck, -0.5f, 1.2f, seg(HumanBone::Neck).radius * 1.3f, kit.skin);

    // Head: a big round head with eyes, then the model's own hair or hat.
    const float headR = p.headSize * h * look.headScale;
    engine::Transform* head = rig.bone(HumanBone::Head);
    // Slightly less than one radius up, so the ball sinks 5 % of its radius below the head bone
    // and meets the neck.
    const Vector3 c = Vector3::up() * (headR * 0.95f);
    d.Ball(head, headR, kit.skin, c);
    for (float s : {-1.0f, 1.0f}) {
        // The offset has a length of sqrt(0.36² + 0.12² + 0.86²) = 0.94 head radii, so the centre
        // lies just inside the skin and the front of the flattened ball stands out.
        d.Ball(head, headR * 0.13f, kit.eyes, c + Vector3(s * headR * 0.36f, headR * 0.12f, headR * 0.86f), {1, 1.35f, 0.6f});
        d.Ball(head, headR * 0.2f, kit.skin, c + Vector3(s * headR * 0.98f, 0, 0), {0.5f, 1, 0.8f});  // ears
    }
    switch (look.headwear) {
        case Headwear::Cap:
            d.Ball(head, headR * 1.04f, kit.hair, c + Vector3(0, headR * 0.18f, -headR * 0.02f), {1, 0.78f, 1});
            d.Block(head, {headR * 1.3f, headR * 0.08f, headR * 0.8f}, kit.hair, c + Vector3(0, headR * 0.42f, headR * 0.95f),
                    Quaternion::Euler(-8, 0, 0));
            break;
        case Headwear::FlatTop:
            d.Block(head, {headR * 1.75f, headR * 0.75f, headR * 1.7f}, kit.hair, c + Vector3(0, headR * 0.62f, -headR * 0.06f));
            break;
        case Headwear::Ponytail:
            d.Ball(head, headR * 1.05f, kit.hair, c + Vector3(0, headR * 0.14f, -headR * 0.08f), {1, 0.9f, 1});
            d.Capsule(head, headR * 0.28f, headR * 1.6f, kit.hair, c + Vector3(0, -headR * 0.1f, -headR * 1.15f),
                      Quaternion::Euler(-30, 0, 0));
            d.Ball(head, headR * 0.3f, kit.shirtTint, c + Vector3(0, headR * 0.42f, -headR * 0.98f));
            break;
        case Headwear::BunnyEars:
            for (float s : {-1.0f, 1.0f}) {
                // The roll takes its sign from the side: at s = 1 it is -14 degrees, which tips
                // the top toward +x, so both ears lean outward.
                d.Capsule(head, headR * 0.26f, headR * 1.5f, kit.hair, c + Vector3(s * headR * 0.42f, headR * 1.45f, -headR * 0.1f),
                          Quaternion::Euler(-8, 0, s * -14), {1, 1, 0.55f});
                // Thinner, shorter and set 0.12 head radii further forward than the ear itself, so
                // that the tint shows on its front.
                d.Capsule(head, headR * 0.14f, headR * 1.05f, kit.shirtTint,
                          c + Vector3(s * headR * 0.42f, headR * 1.42f, headR * 0.02f), Quaternion::Euler(-8, 0, s * -14),
                          {1, 1, 0.4f});
            }
            break;
    }

    // Limbs: short sleeves over skin, shorts or trousers, chunky shoes.
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        const HumanBone ua = left ? HumanBone::UpperArmL : HumanBone::UpperArmR;
        const HumanBone la = left ? HumanBone::LowerArmL : HumanBone::LowerArmR;
        const HumanBone hand = left ? HumanBone::HandL : HumanBone::HandR;
        const HumanBone ul = left ? HumanBone::UpperLegL : HumanBone::UpperLegR;
        const HumanBone ll = left ? HumanBone::LowerLegL : HumanBone::LowerLegR;
        const HumanBone foot = left ? HumanBone::FootL : HumanBone::FootR;
        // The sleeve ends at 45 % of the upper arm and is 1.3 times as thick as the skin piece
        // below, which runs the whole bone and shows from there down.
        d.Along(rig, ua, 0.0f, 0.45f, seg(ua).radius * 1.3f, shirt);
        d.Along(rig, ua, 0.0f, 1.0f, seg(ua).radius, kit.skin);
        d.Along(rig, la, 0.0f, 1.0f, seg(la).radius, kit.skin);
        d.Ball(rig.bone(hand), seg(hand).radius * 1.15f, kit.skin, Vector3::down() * (seg(hand).length * 0.35f));
        d.Along(rig, ul, -0.05f, 1.0f, seg(ul).radius * 1.12f, kit.pants);
        // Trouser length changes the material alone. The piece is made in either case, which keeps
        // the number and order of meshes independent of it.
        d.Along(rig, ll, 0.0f, 1.0f, seg(ll).radius, look.longPants ? kit.pants : kit.skin);
        // The lambda returns a copy; binding it to a const reference keeps that copy alive until
        // the end of the loop body.
        const engine::BoneSegment& f = seg(foot);
        // A minimum tied to body height keeps the shoes from becoming too thin on a model with
        // slim feet.
        const float shoeR = std::max(f.radius * 1.25f, 0.028f * h);
        d.Capsule(rig.bone(foot), shoeR, f.length * 1.5f + shoeR, kit.shoes,
                  Vector3(0, -shoeR * 0.35f, f.length * 0.45f), Quaternion::Euler(90, 0, 0), {1.1f, 1, 0.75f});
    }
    return belly;
}

// Prepares the parts that instances of one model share and wraps the assembly in a build function.
// The id must be in range, since it indexes kLooks directly; CharacterPrefab sees to that. The
// function holds the kit through a shared pointer, so meshes and materials live as long as the
// prefab or an object using them.
engine::PrefabRef MakePrefab(int id) {
    const Look& look = kLooks[static_cast<std::size_t>(id)];
    auto kit = std::make_shared<Kit>();
    kit->skin = Lit(look.skin);
    kit->hair = Lit(look.hair);
    kit->pants = Lit(look.pants);
    kit->shoes = Lit(look.shoes);
    kit->eyes = Lit({0.10f, 0.10f, 0.14f});
    // Halfway between the hair colour and white: a red of 0.92 becomes 0.96 and a green of 0.22
    // becomes 0.61. Bunny ears replace it with a fixed pink on the next line.
    kit->shirtTint = Lit(look.hair * 0.5f + Color(1, 1, 1, 1) * 0.5f);
    if (look.headwear == Headwear::BunnyEars) kit->shirtTint = Lit({1.0f, 0.66f, 0.76f});
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = look.name;
    prefab->build = [id, kit](GameObject& root) {
        const Look& look = kLooks[static_cast<std::size_t>(id)];
        engine::Scene& scene = root.scene();
        // Repeated for each instance, which does no harm because the same pairs are set to the
        // same value again.
        ConfigureLayers();
        const float h = look.proportions.height;

        auto* model = root.AddComponent<TLX_CharacterBase>();
        model->characterId = id;

        // The inner object: a dynamic body without gravity, frozen, holding the capsule; it
        // follows the racer through the hierarchy and so touches scenery that moves.
        GameObject* inner = scene.CreateGameObject("InnerObject", &root.transform());
        inner->SetLayer(kRacerLayer);
        auto* body = inner->AddComponent<engine::Rigidbody>();
        body->SetUseGravity(false);
        body->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
        auto* capsule = inner->AddComponent<engine::CapsuleCollider>();
        // Derived from the shoulders within limits, then scaled by height: a shoulderWidth of 0.30
        // gives 0.19, while 0.44 would give 0.26 and is held at 0.24.
        const float radius = std::clamp(look.proportions.shoulderWidth * 0.5f + 0.04f, 0.14f, 0.24f) * h;
        capsule->SetRadius(radius);
        capsule->SetHeight(h);
        // Raised by half its height, so that the capsule's lower end sits at the inner object's
        // origin, the level of the feet.
        capsule->SetCenter({0, h * 0.5f, 0});

        // The bones come before everything that hangs on them: the pieces, the animator, the
        // ragdoll and the hand colliders below all take this rig.
        const engine::Rig rig = engine::HumanoidRig::Build(*inner, look.proportions);
        // Made inside the build function, not in the kit: two racers with the same model can then
        // wear different shirts.
        auto shirt = Material::Create("Lit");
        shirt->SetColor("_Color", Color::white());
        shirt->SetMainTexture(ShirtTexture(look.defaultShirt));
        std::vector<engine::MeshRenderer*> renderers;
        engine::MeshRenderer* shirtRenderer = Dress(scene, rig, look, *kit, shirt, renderers);
        model->meshRenderer = shirtRenderer;
        for (engine::MeshRenderer* r : renderers) model->renderers.emplace_back(r);

        Cache& c = cache();
        // One controller serves all the models. It is kept in the cache rather than in the kit,
        // which belongs to a single model.
        if (!c.controller) c.controller = engine::CharacterAnimatorController::Create();
        auto* animator = root.AddComponent<engine::Animator>();
        animator->SetController(c.controller);
        animator->SetRig(rig);

        auto* ragdoll = root.AddComponent<engine::Ragdoll>();
        ragdoll->animator = animator;
        ragdoll->Build(rig, kRagdollLayer, 20.0f * h * look.proportions.bulk);

        auto* run = root.AddComponent<RunAnim>();
        run->moveType = MoveType::run;
        run->layerIndex = 0;
        run->startDuration = 0.15f;
        run->endDuration = 0.1f;
        run->runAnimSmoothness = 2.0f;
        auto* unbalanced = root.AddComponent<qo_run_anim>();
        unbalanced->moveType = MoveType::unbalancedRun;
        unbalanced->layerIndex = 1;
        unbalanced->startDuration = 0.25f;
        unbalanced->endDuration = 0.1f;
        auto* dance = root.AddComponent<DanceAnim>();
        dance->moveType = MoveType::dance;
        dance->layerIndex = 4;
        auto* slide = root.AddComponent<qo_skin_anim>();
        slide->moveType = MoveType::slideRun;
        slide->layerIndex = 10;
        slide->startDuration = 0.25f;
        slide->endDuration = 0.1f;
        slide->runAnimSmoothness = 2.0f;
        // Clears the bits of the racer and ragdoll layers from the default mask, so a query with
        // it passes through the model's own capsule and bones.
        slide->sliderRoadLayer = engine::Physics::DefaultRaycastLayers & ~((1 << kRacerLayer) | (1 << kRagdollLayer));

        // The model's part of the racer's body, used only while a swing or trampoline launches
        // it: feet a little below the origin, so the short ray below the model finds the
        // surface the body rests on.
        GameObject* bodyObject = scene.CreateGameObject("LaunchCollider", &root.transform());
        bodyObject->SetLayer(kLaunchLayer);
        auto* bodyCollider = bodyObject->AddComponent<engine::CapsuleCollider>();
        bodyCollider->SetRadius(kLaunchRadius);
        // Height and centre together put the lower end at minus the foot drop and the upper end at
        // kLaunchHeight: with 1.0 and 0.1 the capsule is 1.1 high around 0.45, from -0.1 to 1.0.
        bodyCollider->SetHeight(kLaunchHeight + kLaunchFootDrop);
        bodyCollider->SetCenter({0, (kLaunchHeight - kLaunchFootDrop) * 0.5f, 0});
        bodyCollider->SetEnabled(false);
        // Hands that can take hold of a bar: frozen bodies following the bones, kinematic
        // (touching nothing static) until a swing wakes them.
        std::vector<engine::Ref<engine::Rigidbody>> hands;
        for (HumanBone bone : {HumanBone::HandL, HumanBone::HandR}) {
            GameObject* hand = scene.CreateGameObject("HandCollider", rig.bone(bone));
            hand->SetLayer(kHandLayer);
            // The same point as the ball that Dress draws for the hand, 35 % down the bone, so the
            // collider matches what is seen.
            hand->transform().SetLocalPosition(Vector3::down() * (rig.segment(bone).length * 0.35f));
            auto* handBody = hand->AddComponent<engine::Rigidbody>();
            handBody->SetUseGravity(false);
            handBody->SetConstraints(engine::RigidbodyConstraints::FreezeAll);
            handBody->SetIsKinematic(true);
            auto* handCollider = hand->AddComponent<engine::SphereCollider>();
            handCollider->SetRadius(std::max(rig.segment(bone).radius * 1.3f, 0.04f * h));
            handCollider->SetEnabled(false);  // on only while a swing jump can catch with it
            handBody->SetEnabled(false);
            hands.emplace_back(handBody);
        }
        // Leaves out the layers on which the character has its own colliders, and the decision
        // points, so that what remains is the surroundings.
        const int surfaces = engine::Physics::DefaultRaycastLayers & ~((1 << kRacerLayer) | (1 << kRagdollLayer) | (1 << kLaunchLayer) |
                                                                       (1 << kTraversalPointLayer) | (1 << kHandLayer));
        auto* swing = root.AddComponent<Anims::qo_Anim_Swing>();
        swing->moveType = MoveType::swing;
        swing->layerIndex = 6;
        swing->startDuration = 0.6f;
        swing->endDuration = 0.1f;
        // Root below and a touch behind the bar: hands on the grip, body hanging under it, the
        // launch collider clear of the bar so the jump off does not scrape it.
        swing->actorPositionOffset = {0, h * 1.22f, 0.05f};
        swing->handColliders = hands;
        // Swing and trampoline work with one and the same collider, so a change to its shape or
        // enabled state by one of them affects the other.
        swing->bodyCollider = bodyCollider;
        auto* trampoline = root.AddComponent<qo_T_anim>();
        trampoline->moveType = MoveType::trampoline;
        trampoline->layerIndex = 11;
        trampoline->startDuration = 0.5f;
        trampoline->endDuration = 0.3f;
        trampoline->trampolineLayer = surfaces;
        trampoline->bodyCollider = bodyCollider;

        // The path traversals: each holds its pose or carries the racer over its stretch.
        auto traversal = []<class T>(T* script, MoveType type, float start, float end) {
            script->moveType = type;
            // For these scripts the animator layer is the numeric value of the move type.
            // Renumbering MoveType therefore needs matching layers in the controller, while the
            // scripts set up above name their layer themselves.
            script->layerIndex = static_cast<int>(type);
            script->startDuration = start;
            script->endDuration = end;
            return script;
        };
        auto* climbForward = traversal(root.AddComponent<ClimbForwardAnim>(), MoveType::climbForward, 0.3f, 0.3f);
        auto* climbUp = traversal(root.AddComponent<ClimbUpAnim>(), MoveType::climbUp, 0.25f, 0.3f);
        auto* rope = traversal(root.AddComponent<RopeAnim>(), MoveType::rope, 0.3f, 0.3f);
        auto* ramp = traversal(root.AddComponent<RampAnim>(), MoveType::ramp, 0.2f, 0.3f);
        auto* zipline = traversal(root.AddComponent<qo_z_anim>(), MoveType::zipline, 0.3f, 0.3f);
        auto* ladder = traversal(root.AddComponent<LadderAnim>(), MoveType::ladder, 0.2f, 0.3f);

        auto* manager = root.AddComponent<qo_Anim_Manager>();
        // Comes last because it takes pointers to the scripts, the ragdoll's pelvis, the body and
        // the capsule made above. A new traversal script has to be added to this list as well as
        // to the root.
        manager->anims = {run, unbalanced, dance, slide, swing, trampoline, climbForward, climbUp, rope, ramp, zipline, ladder};
        manager->pelvis = ragdoll->pelvis();
        manager->innerRigid = body;
        manager->innerCapsule = capsule;
        manager->ragdollUtility = ragdoll;
        model->animController = manager;
    };
    return prefab;
}

}  // namespace

// Switches off the layer pairs that need no contact, for the whole physics world rather than for
// one model.
void ConfigureLayers() {
    // Capsules pass through each other (their bodies are frozen, no contact between two racers
    // means anything), so a crowd at the start grid costs no pair tests among itself.
    engine::Physics::IgnoreLayerCollision(kRacerLayer, kRacerLayer, true);
    engine::Physics::IgnoreLayerCollision(kRacerLayer, kRagdollLayer, true);
    engine::Physics::IgnoreLayerCollision(kRagdollLayer, kRagdollLayer, true);
    // Nor do they meet solid static scenery: a frozen body resting on the road changes nothing
    // and no one reads those touches (ground probes are queries, which still see it).
    engine::Physics::IgnoreLayerCollision(kRacerLayer, Course::kSceneryLayer, true);
    // Launched bodies and hands meet scenery only: not capsules, ragdolls or each other.
    for (int other : {kRacerLayer, kRagdollLayer, kLaunchLayer})
        engine::Physics::IgnoreLayerCollision(kLaunchLayer, other, true);
    // The hand layer is in its own list, so the two hands of a model ignore each other as well.
    for (int other : {kRacerLayer, kRagdollLayer, kLaunchLayer, kHandLayer, kTraversalPointLayer})
        engine::Physics::IgnoreLayerCollision(kHandLayer, other, true);
    // Traversal decision points are found by the launch collider alone: a swing's bar or a
    // mover sweeping through one would only cost a pair test that no one reads.
    for (int other = 0; other < 32; ++other)
        if (other != kLaunchLayer) engine::Physics::IgnoreLayerCollision(kTraversalPointLayer, other, true);
}

// Makes the list on first call and returns a reference into the cache, which holds until a static
// reset replaces it. Keep the id or the texture pointer, not the reference, beyond that.
const std::vector<ShirtSkin>& ShirtColors() {
    Cache& c = cache();
    if (c.colors.empty()) c.colors = MakeColors();
    return c.colors;
}

const std::vector<ShirtSkin>& ShirtPatterns() {
    Cache& c = cache();
    if (c.patterns.empty()) c.patterns = MakePatterns();
    return c.patterns;
}

bool HasShirt(int id) {
    // Both lists are made here if they were not yet. The pointers stay good for the loop, because
    // the vectors live in the cache and not in temporaries.
    for (const auto* list : {&ShirtColors(), &ShirtPatterns()})
        for (const ShirtSkin& s : *list)
            if (s.id == id) return true;
    return false;
}

// Looks an id up in both lists. An unknown id gives a warning and the first plain shirt, so
// callers have a texture to set even when the number they hold no longer exists.
std::shared_ptr<engine::Texture> ShirtTexture(int id) {
    for (const auto* list : {&ShirtColors(), &ShirtPatterns()})
        for (const ShirtSkin& s : *list)
            if (s.id == id) return s.texture;
    engine::Log::Warning("no shirt with id " + std::to_string(id) + "; using '" + ShirtColors().front().name + "'");
    return ShirtColors().front().texture;
}

// Unlike CharacterPrefab, which falls back to model 0, this answers an id out of range with an
// empty string.
std::string CharacterName(int characterId) {
    if (characterId < 0 || characterId >= kCharacterCount) return {};
    return kLooks[static_cast<std::size_t>(characterId)].name;
}

engine::PrefabRef CharacterPrefab(int characterId) {
    if (characterId < 0 || characterId >= kCharacterCount) {
        engine::Log::Error("no character model with id " + std::to_string(characterId) + "; using model 0");
        characterId = 0;
    }
    // A reference to the slot, so the assignment below fills the cache itself. A second request
    // for the same id gets the same prefab and with it the same kit of meshes.
    engine::PrefabRef& slot = cache().prefabs[static_cast<std::size_t>(characterId)];
    if (!slot) slot = MakePrefab(characterId);
    return slot;
}

engine::GameObject* SpawnCharacter(engine::Scene& scene, int characterId, engine::Transform* parent) {
    return scene.Instantiate(CharacterPrefab(characterId), parent);
}

// Gives one racer the whole set of models under a root, with only model 0 active. They are made to
// share the shirt of the first usable model, so setting its texture once dresses whichever model
// is shown; the default shirts of the later ones are dropped.
std::vector<engine::Ref<TLX_CharacterBase>> SpawnModels(engine::Scene& scene, engine::Transform& root) {
    std::vector<engine::Ref<TLX_CharacterBase>> models;
    std::shared_ptr<engine::Material> shirt;
    for (int id = 0; id < kCharacterCount; ++id) {
        engine::GameObject* m = SpawnCharacter(scene, id, &root);
        auto* model = m ? m->GetComponent<TLX_CharacterBase>() : nullptr;
        // A skipped model leaves no gap in the result, so use characterId rather than the list
        // position to tell which model an entry is.
        if (!model) continue;
        const auto own = model->meshRenderer ? model->meshRenderer->sharedMaterial() : nullptr;
        if (!shirt) shirt = own;
        // Replacing the material in this list is enough for meshRenderer too, since the build
        // function adds that renderer to the list with the others.
        if (own)
            for (const auto& r : model->renderers)
                if (r && r->sharedMaterial() == own) r->SetSharedMaterial(shirt);
        m->SetActive(id == 0);
        models.emplace_back(model);
    }
    return models;
}

}  // namespace Characters

// ---- showcase ---------------------------------------------------------------------------------

namespace Characters {
namespace {

// Carries a showcase model down the road at racing pace, as the stage path would, starting
// it at its own point of the stride.
class ShowcaseRunner : public engine::Component {
public:
    float speed = 2.0f;
    float phase = 0;
    // Sets the run amount first and then starts the run state on layer 0 at this runner's own
    // phase. The phase is read here once, so it has to be set before Start.
    void Start() override {
        if (auto* m = GetComponent<qo_Anim_Manager>()) m->UpdateForward(1);
        if (auto* a = GetComponent<engine::Animator>()) a->Play("Run", 0, phase);
    }
    void Update() override {
        transform().SetPosition(transform().position() + transform().forward() * (speed * engine::Time::deltaTime()));
    }
};

// Starts a dance on the model it is added to. The number is read once in Start; changing it
// afterwards has no effect.
class ShowcaseDancer : public engine::Component {
public:
    int dance = 0;
    void Start() override {
        if (auto* m = GetComponent<qo_Anim_Manager>()) m->StartDance(dance);
    }
};

}  // namespace

void BuildShowcase(engine::Scene& scene) {
    scene.BeginBuild();
    const GameScene::World world = GameScene::BuildWorld(scene);
    world.camera->transform().SetPosition({0.7f, 2.3f, 7.4f});
    world.camera->transform().LookAt({0.05f, 0.45f, 1.9f});
    world.camera->GetComponent<engine::Camera>()->fieldOfView = 50;

    // A short stretch of road in the course's pastels, with rails.
    GameObject* road = scene.CreateGameObject("Road");
    auto tileA = Lit({0.97f, 0.74f, 0.82f}), tileB = Lit({0.74f, 0.82f, 0.99f}), rail = Lit({0.97f, 0.97f, 0.95f});
    auto tile = Mesh::Box({6, 0.6f, 4}), railMesh = Mesh::Box({0.3f, 0.4f, 4});
    for (int i = 0; i < 6; ++i) {
        // Six tiles of length 4 with centres from -8 to 12 join without gaps into a road from z =
        // -10 to z = 14.
        const float z = -8.0f + 4.0f * static_cast<float>(i);
        GameObject* t = scene.CreateGameObject("Tile", &road->transform());
        // Half of the 0.6 thickness down, which puts the tile's top at y = 0, where the models
        // stand.
        t->transform().SetLocalPosition({0, -0.3f, z});
        auto* r = t->AddComponent<engine::MeshRenderer>();
        r->mesh = tile;
        r->SetSharedMaterial(i % 2 ? tileB : tileA);
        for (float side : {-1.0f, 1.0f}) {
            GameObject* g = scene.CreateGameObject("Rail", &road->transform());
            // Half the road's width plus half the rail's, 3 + 0.15, so the rail starts where the
            // tile ends; 0.2 up rests its 0.4 height on the road's surface.
            g->transform().SetLocalPosition({side * 3.15f, 0.2f, z});
            auto* rr = g->AddComponent<engine::MeshRenderer>();
            rr->mesh = railMesh;
            rr->SetSharedMaterial(rail);
        }
    }

    // The four models side by side, each a little further into its stride, in their own shirts.
    const float lanes[kCharacterCount] = {-1.35f, -0.45f, 0.45f, 1.35f};
    const int shirts[kCharacterCount] = {105, 3, 100, 106};
    for (int id = 0; id < kCharacterCount; ++id) {
        GameObject* m = SpawnCharacter(scene, id);
        m->transform().SetPosition({lanes[id], 0, -0.6f - 0.35f * static_cast<float>(id)});
        // Gives 0.25, 0.79, 0.33 and 0.87 for ids 0 to 3: neighbours are about half a stride
        // apart, and the 0.04 keeps models of equal parity from moving in step.
        m->AddComponent<ShowcaseRunner>()->phase = 0.25f + 0.5f * static_cast<float>(id % 2) + 0.04f * static_cast<float>(id);
        auto* base = m->GetComponent<TLX_CharacterBase>();
        // Changes the material in place, which is possible because it belongs to this instance;
        // its other shirt pieces follow.
        base->meshRenderer->sharedMaterial()->SetMainTexture(ShirtTexture(shirts[id]));
    }
    // One more, dancing by the finish.
    GameObject* dancer = SpawnCharacter(scene, 3);
    dancer->transform().SetPosition({-0.2f, 0, 3.9f});
    dancer->transform().SetRotation(Quaternion::Euler(0, -20, 0));
    // This is the second instance of model 3 in the scene. The two share meshes and skin, but the
    // runner keeps the shirt it was given above.
    dancer->GetComponent<TLX_CharacterBase>()->meshRenderer->sharedMaterial()->SetMainTexture(ShirtTexture(8));
    dancer->AddComponent<ShowcaseDancer>()->dance = 6;
    scene.EndBuild();
}

}  // namespace Characters
