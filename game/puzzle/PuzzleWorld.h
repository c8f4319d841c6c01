#pragma once
// Pieces every actor of the pin-pull puzzle shares: its layers and tags, the sight rays, the
// figures' bool parameters and poses, the models built in code, and the short-lived effects.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Math.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"

namespace engine {
class Rigidbody;
class Collider;
class Material;
}  // namespace engine

namespace Puzzle {

// Pins, platforms, the hero, the target and idle spiders: what the figures' sight rays see.
inline constexpr int kSightLayer = 9;
inline constexpr int kSightMask = 1 << kSightLayer;
// Falling and flying hazards, animals, arrows, cannons.
inline constexpr int kActorLayer = 13;
// Pin handles: taps find them, nothing collides with them.
inline constexpr int kHandleLayer = 14;
// Background and effects: drawn, never touched.
inline constexpr int kDecorLayer = 15;
inline constexpr int kCameraMask = (1 << kSightLayer) | (1 << kActorLayer) | (1 << kHandleLayer) | (1 << kDecorLayer);
// Where the world root sits while a level is shown; the hero's turns are read against its x.
inline const engine::Vector3 kShownAt{160, 0, 60};

// The layer matrix for the puzzle's layers: they meet each other only, handles and decor nothing.
void SetUpLayers();

// The first thing a ray from `origin` along `direction` meets, skipping `self` and its children.
bool SightRay(const engine::GameObject& self, const engine::Vector3& origin, const engine::Vector3& direction,
              float maxDistance, int mask, engine::RaycastHit& hit);
// The tag of the object a collider belongs to.
const std::string& TagOf(const engine::Collider& c);
bool IsTag(const engine::GameObject* go, const char* tag);

// Body kinematic and every collider on the object off, so it neither falls nor touches.
void Freeze(engine::GameObject& go);
void SetCollidersEnabled(engine::GameObject& go, bool on);

// Moving towards a point at a speed: straight, by speed x frame time, stopping exactly there.
engine::Vector3 MoveTowards(const engine::Vector3& from, const engine::Vector3& to, float speed);
// Facing +90 (right, +X) or -90 (left) about the vertical, or 180 (the camera).
void Face(engine::Transform& t, float yaw);
// +1 when facing right, -1 when facing left.
float FacingSign(const engine::Transform& t);

// The figures' animation parameters, by the names the level's scripts use.
enum class Anim { Idle, Run, Jump, Win, Dying, Death, Attack, Count };
Anim AnimFromName(const std::string& name);

// Holds a figure's bool parameters and poses its model's parts from them each frame.
class PuzzleAnimator : public engine::Component {
public:
    enum class Body { Person, Animal, Spider };
    Body body = Body::Person;
    // Parts posed by the clips (any may be missing).
    engine::Ref<engine::GameObject> model, legL, legR, armL, armR;
    std::array<engine::Ref<engine::GameObject>, 8> spiderLegs;

    void SetBool(Anim a, bool on) { params_[static_cast<int>(a)] = on; }
    void SetBool(const std::string& name, bool on) { SetBool(AnimFromName(name), on); }
    bool GetBool(Anim a) const { return params_[static_cast<int>(a)]; }
    void Update() override;

private:
    std::array<bool, static_cast<int>(Anim::Count)> params_{};
    float t_ = 0;
    float down_ = 0;  // 0 standing, 1 lying (dying, death)
};

// The looks of the figures, built in code. Each returns the model's root, child 0 of `parent`
// unless the parent has children already. The animator is added to `owner`.
enum class Look { Hero, Target, Animal, Spider, IdleSpider };
engine::GameObject* BuildFigure(engine::GameObject& parent, Look look, int layer, PuzzleAnimator** animator = nullptr);
// A coloured box as a child: a part of a model or a piece of scenery.
engine::GameObject* Part(engine::GameObject& parent, const std::string& name, const std::shared_ptr<engine::Mesh>& mesh,
                         const engine::Vector3& position, const engine::Vector3& scale, const engine::Color& color,
                         int layer);
std::shared_ptr<engine::Material> Lit(const engine::Color& c);

// Short-lived effects under the world root: a burst of fire and smoke, confetti.
void SpawnExplosion(engine::Scene& scene, const engine::Vector3& at, engine::Transform* parent, float seconds = 3.0f);
void SpawnConfetti(engine::Scene& scene, const engine::Vector3& at, engine::Transform* parent, float seconds = 3.0f);

// Marks the root of a level instance; actors find the level's pins and their effects' parent
// through it.
class PuzzleLevelRoot : public engine::Component {
public:
    int index = -1;
    std::string file;
    std::vector<engine::Ref<engine::GameObject>> pins;
    // True while any pin of this level is still there.
    bool AnyPin() const;
    static PuzzleLevelRoot* Of(const engine::GameObject& go);
};

// Destroys its object after a time of game time.
class PuzzleLifetime : public engine::Component {
public:
    float seconds = 3.0f;
    void Update() override;

private:
    float age_ = 0;
};

}  // namespace Puzzle
