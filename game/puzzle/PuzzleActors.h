#pragma once
// The actors of a pin-pull level. Tags decide every interaction: "Player" (the hero), "Target"
// (the person to rescue), "Animal", "Idle Spider", "Bomb", "Fire", "Obstacle" (heavy falling
// things, arrows and cannon balls), "Pin" and "Platform".
#include <string>

#include "engine/core/Engine.h"
#include "engine/math/Math.h"
#include "game/puzzle/PuzzleWorld.h"

namespace engine {
class Collider;
class Rigidbody;
struct Collision;
}  // namespace engine

class TargetController;

// Something every actor does with what it touches, whether the pair is solid or a trigger.
class PuzzleContactActor : public engine::Component {
public:
    // Tells this actor it touched `other`, for a toucher that leaves the contact at once
    // (its colliders go off before this side hears of it).
    void Touched(engine::GameObject& other) { OnContact(other, false); }
    void OnTriggerEnter(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

protected:
    // `byTrigger`: the pair has a trigger in it (the hero's reach, an arrow, a ball).
    virtual void OnContact(engine::GameObject& other, bool byTrigger) = 0;
    // Explosion at the other object for 3 s, then that object is destroyed.
    void Blow(engine::GameObject& other);
    engine::Transform* WorldRoot() const;
};

// The hero: idle until every pin is gone, then paces; walks to the target once it is seen.
class PlayerController_New : public PuzzleContactActor {
public:
    float speed = 3.0f;
    bool PingPongMovement = false;
    bool Completed = false;
    bool failed = false;
    engine::Ref<engine::GameObject> ConfettiPartical;  // unused: confetti is built in code
    engine::Ref<engine::GameObject> Explosion;
    engine::Ref<engine::Collider> Collider_1;  // the body
    engine::Ref<engine::Collider> Collider_2;  // the reach that turns it at walls
    engine::Ref<TargetController> Target;
    engine::Ref<Puzzle::PuzzleAnimator> animator;

    // Sight and feet heights above the object's origin (its feet).
    static constexpr float kEyeHeight = 0.8f;
    static constexpr float kReach = 0.55f;

    bool removed() const { return removed_; }
    bool started() const { return walkStarted_; }

    void Start() override;
    void Update() override;

protected:
    void OnContact(engine::GameObject& other, bool byTrigger) override;

private:
    bool AnyPinLeft() const;
    void Die();
    void Remove();
    bool walkStarted_ = false;
    bool removed_ = false;
};

class TargetController : public PuzzleContactActor {
public:
    bool Reached = false;
    int Index = 1;
    engine::Ref<engine::GameObject> Explosion;
    engine::Ref<engine::Collider> Collider_1, Collider_2;
    engine::Ref<PlayerController_New> hero;
    engine::Ref<Puzzle::PuzzleAnimator> animator;
    bool dead = false;

    void Update() override;

protected:
    void OnContact(engine::GameObject& other, bool byTrigger) override;

private:
    void Killed();
};

class AnimalEnemyController : public PuzzleContactActor {
public:
    float speed = 7.0f;
    bool thatIsSpider = false;
    bool Death = false;
    bool killIt = false;
    engine::Ref<engine::GameObject> obstacle;
    engine::Ref<engine::GameObject> Explosion;
    engine::Ref<engine::Collider> Collider_1, Collider_2;
    engine::Ref<Puzzle::PuzzleAnimator> animator;

    bool attacking() const { return attacking_; }
    void Update() override;

protected:
    void OnContact(engine::GameObject& other, bool byTrigger) override;

private:
    void Kill();
    bool attacking_ = false;
    bool running_ = false;
    float runTo_ = 0;
    float shrinkIn_ = -1;  // seconds until the shrink starts, once dead
    bool shrinking_ = false;
};

class IdleSpider : public PuzzleContactActor {
public:
    bool Death = false;
    engine::Ref<engine::GameObject> obstacle;
    engine::Ref<engine::GameObject> Explosion;
    engine::Ref<Puzzle::PuzzleAnimator> animator;

    void Update() override;

protected:
    void OnContact(engine::GameObject& other, bool byTrigger) override;

private:
    float shrinkIn_ = -1;
    bool shrinking_ = false;
};

// Flies at the first hero, target or animal its sight meets.
class ArrowController : public engine::Component {
public:
    float speed = 75.0f;
    bool done = false;  // flying
    bool killed = false;
    engine::Ref<engine::GameObject> Target;
    engine::Vector3 TargetPos;

    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;
};

// Fires one ball at the first hero, target, animal or idle spider its sight meets.
class CannonController : public engine::Component {
public:
    engine::PrefabRef CannonBall;  // built in code when empty
    bool OneShoot = true;
    bool Allow = true;
    engine::Ref<engine::GameObject> Ball;
    engine::Ref<engine::GameObject> Target;

    void Update() override;
};

// A fired ball: flies to its point at 75 per second, gone after a second.
class CannonBallFlight : public engine::Component {
public:
    engine::Vector3 to;
    float speed = 75.0f;
    float life = 1.0f;
    void Update() override;

private:
    float age_ = 0;
};

class BombController : public PuzzleContactActor {
public:
    engine::Ref<engine::GameObject> Explosion;
    bool exploded = false;

protected:
    void OnContact(engine::GameObject& other, bool byTrigger) override;

private:
    void Explode();
};

// A pulled pin slides out towards the point its third child marks, and is gone 0.6 s later.
class PinPull : public engine::Component {
public:
    static constexpr float kSpeed = 40.0f;
    static constexpr float kLifetime = 0.6f;
    engine::Vector3 to;
    void Update() override;

private:
    float age_ = 0;
};

// Picks the background's colour at creation.
class BackgroundColor : public engine::Component {
public:
    std::vector<engine::Color> BackgoundColors;
    std::vector<engine::Color> EmissionColors;
    int picked = -1;
    void Awake() override;
};
