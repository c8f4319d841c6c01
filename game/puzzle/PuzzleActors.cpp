/*
 * Plays the figures and hazards of a pin level by two means: Update looks along the facing
 * direction with a sight ray and moves towards what it finds, and OnContact decides by the other
 * object's tag who dies, explodes or wins. PuzzleContactActor feeds trigger and solid contacts
 * into that one handler. Outcomes stay in flags, such as the hero's Completed and failed, which
 * the level manager polls, and the target's Reached, which sends the hero running. An actor that
 * switches its own colliders off may also tell the other side through Touched, so that both react
 * to one meeting.
 */
#include "game/puzzle/PuzzleActors.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"

using engine::GameObject;
using engine::RaycastHit;
using engine::Vector3;
using Puzzle::Anim;
using Puzzle::IsTag;

namespace {
// Stricter than Present below: an actor already queued for destruction must not react any more,
// though others may still react to it.
bool Live(const GameObject* go) { return go && !go->destroyQueued() && go->activeInHierarchy(); }
// The actor an object belongs to: its own, or its owner's for a part such as a figure's sight shape.
template <class T>
T* ActorOf(GameObject& go) {
    if (auto* a = go.GetComponent<T>()) return a;
    // Goes up one parent and no further; null at the root or when the parent has no such
    // component.
    engine::Transform* parent = go.transform().parent();
    return parent ? parent->gameObject()->GetComponent<T>() : nullptr;
}
// An object going at the end of this frame still counts for what it touched in this step.
bool Present(const GameObject* go) { return go && go->activeInHierarchy(); }
// A dead animal or spider (and what it carried) shrinks away; true once it is gone.
bool ShrinkStep(engine::Transform& x, float dt) {
    // Each axis loses 2 units a second. From scale 1, a 0.02 s step gives 0.96, and the floor of
    // 0.05 is reached after about 0.475 s. The floor keeps the scale from turning zero or
    // negative, and x alone decides when the shrinking is over.
    const Vector3 s = x.localScale() - Vector3::one() * (2.0f * dt);
    x.SetLocalScale({std::fmax(s.x, 0.05f), std::fmax(s.y, 0.05f), std::fmax(s.z, 0.05f)});
    return s.x <= 0.05f;
}

}  // namespace

// ---- contacts ---------------------------------------------------------------------------------

void PuzzleContactActor::OnTriggerEnter(engine::Collider& other) {
    if (Present(other.gameObject()) && Live(gameObject())) OnContact(*other.gameObject(), true);
}

void PuzzleContactActor::OnCollisionEnter(const engine::Collision& collision) {
    // A body's compound may be the other's child colliders; the tag sits on the body's object.
    GameObject* other = collision.collider ? collision.collider->gameObject() : collision.gameObject;
    if (Present(other) && Live(gameObject())) OnContact(*other, false);
}

// The parent for spawned effects: the level's root, or the actor's own parent when it stands
// outside a level.
engine::Transform* PuzzleContactActor::WorldRoot() const {
    Puzzle::PuzzleLevelRoot* root = Puzzle::PuzzleLevelRoot::Of(*gameObject());
    return root ? &root->transform() : transform().parent();
}

void PuzzleContactActor::Blow(GameObject& other) {
    // Two actors may meet the same bomb in one step; the second finds it queued, so there is one
    // explosion.
    if (other.destroyQueued()) return;
    Puzzle::SpawnExplosion(scene(), other.transform().position(), WorldRoot());
    scene().Destroy(&other);
}

// ---- hero -------------------------------------------------------------------------------------

void PlayerController_New::Start() {
    // A target assigned beforehand is kept; otherwise the level's own is looked up.
    if (!Target) {
        if (auto* root = Puzzle::PuzzleLevelRoot::Of(*gameObject()))
            if (auto* t = root->gameObject()->GetComponentInChildren<TargetController>()) Target = engine::Ref<TargetController>(t);
    }
}

// A pin being pulled keeps its tag and still counts until PinPull queues it for destruction, so
// the hero waits for the pin to be gone, not merely loosened.
bool PlayerController_New::AnyPinLeft() const {
    auto* root = Puzzle::PuzzleLevelRoot::Of(*gameObject());
    if (root && root->AnyPin()) return true;
    // Pins outside the level's own list count too: the hero walks only in a world without pins.
    for (GameObject* pin : scene().FindGameObjectsWithTag("Pin"))
        if (!pin->destroyQueued()) return true;
    return false;
}

void PlayerController_New::Update() {
    // After a win or a death the last animation stays up and nothing moves the hero from here.
    if (removed_) return;
    Puzzle::PuzzleAnimator* anim = animator.get();
    engine::Transform& t = transform();
    const Vector3 p = t.position();
    RaycastHit hit;

    // Walking: towards the wall or pin ahead; the reach turns it round there.
    if (PingPongMovement) {
        const Vector3 eye = p + Vector3{0, kEyeHeight, 0};
        // The nearest thing in sight has to be a wall or a pin. With something else in front, such
        // as an animal, this block does not move the hero.
        if (Puzzle::SightRay(*gameObject(), eye, {Puzzle::FacingSign(t), 0, 0}, 60.0f, Puzzle::kSightMask, hit) &&
            (IsTag(hit.collider->gameObject(), "Pin") || IsTag(hit.collider->gameObject(), "Platform"))) {
            if (anim) {
                anim->SetBool(Anim::Run, true);
                anim->SetBool(Anim::Idle, false);
                anim->SetBool(Anim::Jump, false);
            }
            // Takes just x from the hit and keeps the hero's own y and z, so walking does not lift
            // or lower it.
            t.SetPosition(Puzzle::MoveTowards(p, {hit.point.x, p.y, p.z}, speed));
        }
    }

    // The target has seen the hero: straight to it.
    TargetController* target = Target.get();
    // Not while in the air: a falling hero has to land before it runs to the target.
    if (target && target->Reached && !(anim && anim->GetBool(Anim::Jump))) {
        const Vector3 at = target->transform().position();
        // Faces the way it goes (read against the hero, so a target on the hero's side of the
        // world's middle does not get the hero's back).
        Puzzle::Face(t, at.x < t.position().x ? -90.0f : 90.0f);
        if (anim) {
            anim->SetBool(Anim::Run, true);
            anim->SetBool(Anim::Idle, false);
        }
        // The chase replaces the patrol, or both would move the hero in one frame. With
        // walkStarted_ set, the last block of this method cannot switch the patrol on again.
        PingPongMovement = false;
        walkStarted_ = true;
        const Vector3 now = t.position();
        t.SetPosition(Puzzle::MoveTowards(now, {at.x, now.y, now.z}, speed));
    }

    // Feet: falling or standing.
    if (!Completed && anim) {
        // The ray starts 0.3 above the hero's position, and height takes that off again. A hit at
        // 0.9 gives 0.6, which is falling; a hit at 0.5 gives 0.2, which is landed. Between 0.3
        // and 0.5 the animation stays as it was, so it does not flicker at the edge.
        const Vector3 feet = t.position() + Vector3{0, 0.3f, 0};
        if (Puzzle::SightRay(*gameObject(), feet, {0, -1, 0}, 40.0f, engine::Physics::AllLayers, hit)) {
            const float height = hit.distance - 0.3f;
            if (height > 0.5f) {
                anim->SetBool(Anim::Jump, true);
                anim->SetBool(Anim::Run, false);
                anim->SetBool(Anim::Idle, false);
            } else if (height <= 0.3f) {
                // Landed: no longer in the air (or the way to the target would stay shut).
                anim->SetBool(Anim::Jump, false);
                if (!anim->GetBool(Anim::Run)) anim->SetBool(Anim::Idle, true);
            }
        }
    }

    // Every pin gone: the hero sets off, once.
    if (!walkStarted_ && !failed && !Completed && !AnyPinLeft()) {
        PingPongMovement = true;
        walkStarted_ = true;
    }
}

void PlayerController_New::OnContact(GameObject& other, bool byTrigger) {
    if (removed_) return;
    const std::string& tag = other.tag;
    if (tag != "Pin" && tag != "Platform" && tag != "Untagged")
        engine::Log::Log("Puzzle hero: touched " + other.name + " (" + tag + ")");
    // Touching a wall or pin is part of walking and ends the handling here, before the branches
    // that decide the level.
    if (tag == "Pin" || tag == "Platform") {
        // Only the reach turns it: the body also touches the floor it lands on.
        if (byTrigger && PingPongMovement) Puzzle::Face(transform(), Puzzle::FacingSign(transform()) > 0 ? -90.0f : 90.0f);
        return;
    }
    if (tag == "Target") {
        if (Completed || failed) return;
        // Reaching a dead target is no rescue.
        if (auto* target = other.GetComponent<TargetController>(); target && target->dead) return;
        Puzzle::SpawnConfetti(scene(), transform().position() + Vector3{0, 1.2f, 0}, WorldRoot(), 3.0f);
        if (TargetController* target = Target.get()) {
            target->Reached = false;
            if (auto* ta = target->animator.get()) {
                ta->SetBool(Anim::Win, true);
                ta->SetBool(Anim::Idle, false);
            }
            // Hero and target turn to 180 degrees, out of the line of walking, which uses -90 and
            // 90.
            Puzzle::Face(target->transform(), 180.0f);
            if (auto* ta = target->animator.get())
                if (GameObject* model = ta->model.get()) model->AddComponent<Puzzle::PuzzleLifetime>()->seconds = 6.0f;
        }
        PingPongMovement = false;
        Puzzle::Face(transform(), 180.0f);
        if (Puzzle::PuzzleAnimator* anim = animator.get()) {
            anim->SetBool(Anim::Run, false);
            anim->SetBool(Anim::Jump, false);
            anim->SetBool(Anim::Win, true);
        }
        // Sets removed_, so later contacts of the hero are ignored once the rescue is made.
        Remove();
        Completed = true;
        return;
    }
    // failed can be set while the hero is still in play, as when the target is killed first.
    // Obstacles and bombs then still go off on the hero, while fire is passed over.
    if (tag == "Obstacle" || tag == "Bomb" || (tag == "Fire" && !failed)) {
        if (TargetController* target = Target.get()) target->Reached = false;
        if (tag != "Fire") Blow(other);
        failed = true;
        Die();
        return;
    }
    if (tag == "Animal" || (tag == "Idle Spider" && !failed)) {
        // Null for an object without this component; it then counts as alive, and the hero dies.
        auto* animal = other.GetComponent<AnimalEnemyController>();
        const bool deadAnimal = animal && animal->Death;
        if (TargetController* target = Target.get()) target->Reached = false;
        // A dead animal in the way does not kill, but the level is lost all the same.
        if (deadAnimal) {
            PingPongMovement = false;
            if (Puzzle::PuzzleAnimator* anim = animator.get()) {
                anim->SetBool(Anim::Run, false);
                anim->SetBool(Anim::Idle, true);
            }
            Remove();
        } else {
            Die();
        }
        failed = true;
        // The animal hears of it even when this side's colliders went off first.
        if (animal) animal->Touched(*gameObject());
    }
}

// Takes the hero out of play whether it won or lost: with removed_ set, Update and OnContact
// return at once.
void PlayerController_New::Remove() {
    removed_ = true;
    PingPongMovement = false;
    Puzzle::Freeze(*gameObject());
}

void PlayerController_New::Die() {
    if (Puzzle::PuzzleAnimator* anim = animator.get()) {
        anim->SetBool(Anim::Run, false);
        anim->SetBool(Anim::Idle, false);
        anim->SetBool(Anim::Jump, false);
        anim->SetBool(Anim::Dying, true);
    }
    Remove();
    // The level manager's Update turns this flag into LoseRoutine.
    failed = true;
}

// ---- target -----------------------------------------------------------------------------------

void TargetController::Update() {
    // Index works as a one-time switch: it goes to 0 at the first sight of the hero, so Reached is
    // not raised again after the hero has cleared it.
    if (dead || Index == 0) return;
    RaycastHit hit;
    const Vector3 eye = transform().position() + Vector3{0, PlayerController_New::kEyeHeight, 0};
    if (Puzzle::SightRay(*gameObject(), eye, {Puzzle::FacingSign(transform()), 0, 0}, 60.0f, Puzzle::kSightMask, hit) &&
        IsTag(hit.collider->gameObject(), "Player")) {
        Reached = true;
        Index = 0;
    }
}

void TargetController::Killed() {
    // Set first, so that a call coming back from the killer through Touched ends at the top of
    // OnContact.
    dead = true;
    Reached = false;
    Puzzle::Freeze(*gameObject());
    // The level is lost with the target, yet the hero is not removed and can still be hit.
    if (PlayerController_New* h = hero.get()) h->failed = true;
    if (Puzzle::PuzzleAnimator* anim = animator.get()) {
        anim->SetBool(Anim::Idle, false);
        anim->SetBool(Anim::Win, false);
        anim->SetBool(Anim::Dying, true);
    }
}

void TargetController::OnContact(GameObject& other, bool) {
    if (dead) return;
    const std::string& tag = other.tag;
    if (tag == "Obstacle" || tag == "Bomb") {
        Blow(other);
        Killed();
    } else if (tag == "Animal") {
        auto* animal = other.GetComponent<AnimalEnemyController>();
        // Unlike with the hero, touching a dead animal has no effect on the target.
        if (!(animal && animal->Death)) {
            Killed();
            if (animal) animal->Touched(*gameObject());
        }
    } else if (tag == "Idle Spider") {
        Killed();
    }
}

// ---- animals ----------------------------------------------------------------------------------

void AnimalEnemyController::Kill() {
    // Sets flags only; Update then plays the death, waits and shrinks the body away.
    Death = true;
    killIt = true;
    running_ = false;
}

void AnimalEnemyController::Update() {
    const float dt = engine::Time::deltaTime();
    engine::Transform& t = transform();
    if (Death && !shrinking_) {
        // A negative shrinkIn_ means the wait has not begun. A spider gets 0 and starts shrinking
        // in the same frame; other animals get one second, which leaves time for the death
        // animation.
        if (shrinkIn_ < 0) shrinkIn_ = thatIsSpider ? 0.0f : 1.0f;
        shrinkIn_ -= dt;
        if (shrinkIn_ <= 0) shrinking_ = true;
    }
    if (shrinking_) {
        GameObject* obs = obstacle.get();
        // The result is ignored: the animal's own size decides when both are destroyed.
        if (obs) ShrinkStep(obs->transform(), dt);
        if (ShrinkStep(t, dt)) {
            if (obs) scene().Destroy(obs);
            scene().Destroy(gameObject());
        }
        return;
    }
    Puzzle::PuzzleAnimator* anim = animator.get();
    // Covers the wait before the shrinking: the body no longer looks or runs.
    if (killIt) {
        if (anim) {
            anim->SetBool(Anim::Run, false);
            anim->SetBool(Anim::Attack, false);
            if (!thatIsSpider) anim->SetBool(Anim::Death, true);
        }
        return;
    }
    // An animal that has caught its victim stays where it is.
    if (attacking_) return;
    RaycastHit hit;
    const Vector3 eye = t.position() + Vector3{0, 0.7f, 0};
    if (Puzzle::SightRay(*gameObject(), eye, {Puzzle::FacingSign(t), 0, 0}, 60.0f, Puzzle::kSightMask, hit)) {
        GameObject* seen = hit.collider->gameObject();
        if (IsTag(seen, "Player") || IsTag(seen, "Target") || IsTag(seen, "Idle Spider")) {
            running_ = true;
            runTo_ = hit.point.x;
        }
    }
    // running_ stays set when the prey drops out of sight, so the animal runs on to the last x
    // where it saw it.
    if (running_) {
        if (anim) anim->SetBool(Anim::Run, true);
        const Vector3 p = t.position();
        t.SetPosition(Puzzle::MoveTowards(p, {runTo_, p.y, p.z}, speed));
    }
}

void AnimalEnemyController::OnContact(GameObject& other, bool) {
    if (Death) return;
    const std::string& tag = other.tag;
    if (tag != "Platform" && tag != "Pin") engine::Log::Log("Puzzle animal: touched " + other.name + " (" + tag + ")");
    Puzzle::PuzzleAnimator* anim = animator.get();
    auto faceIt = [&] { Puzzle::Face(transform(), other.transform().position().x < transform().position().x ? -90.0f : 90.0f); };
    if (tag == "Fire") {
        // The fire itself is left burning, unlike a bomb or obstacle, which Blow destroys.
        Puzzle::SpawnExplosion(scene(), other.transform().position(), WorldRoot());
        Puzzle::Freeze(*gameObject());
        Kill();
    } else if (tag == "Bomb" || tag == "Obstacle") {
        Blow(other);
        Kill();
    } else if (tag == "Player" || tag == "Target") {
        if (attacking_) return;
        // Set before the victim is told. The victim may call Touched in return, and the test above
        // then ends the exchange instead of letting it go round again.
        attacking_ = true;
        faceIt();
        running_ = false;
        if (anim) {
            anim->SetBool(Anim::Run, false);
            anim->SetBool(Anim::Attack, true);
        }
        Puzzle::Freeze(*gameObject());
        // The victim hears of it even when this side's colliders went off first.
        if (auto* victim = ActorOf<PuzzleContactActor>(other)) victim->Touched(*gameObject());
    } else if (tag == "Idle Spider") {
        // The animal is not harmed and keeps its state; the spider removes itself in its own
        // OnContact.
        faceIt();
        if (anim) anim->SetBool(Anim::Attack, true);
        Puzzle::SpawnExplosion(scene(), other.transform().position(), WorldRoot());
    }
}

// ---- idle spider ------------------------------------------------------------------------------

void IdleSpider::Update() {
    // Idle until a bomb or an obstacle sets Death. Then comes a one-second wait, and after it the
    // spider and the object that hit it shrink together.
    if (!Death) return;
    const float dt = engine::Time::deltaTime();
    if (!shrinking_) {
        if (shrinkIn_ < 0) shrinkIn_ = 1.0f;
        shrinkIn_ -= dt;
        // At 0.02 s a frame this returns for about 50 frames before the shrinking begins.
        if (shrinkIn_ > 0) return;
        shrinking_ = true;
    }
    GameObject* obs = obstacle.get();
    if (obs) ShrinkStep(obs->transform(), dt);
    if (ShrinkStep(transform(), dt)) {
        if (obs) scene().Destroy(obs);
        scene().Destroy(gameObject());
    }
}

void IdleSpider::OnContact(GameObject& other, bool) {
    if (Death) return;
    const std::string& tag = other.tag;
    Puzzle::PuzzleAnimator* anim = animator.get();
    if (tag == "Obstacle" || tag == "Bomb") {
        Puzzle::SpawnExplosion(scene(), transform().position(), WorldRoot());
        Puzzle::SetCollidersEnabled(*gameObject(), false);
        if (anim) anim->SetBool(Anim::Death, true);
        // Kept so that Update can shrink the object along with the spider. A live bomb does not
        // get that far: its own handler destroys both at once.
        obstacle = engine::Ref<GameObject>(&other);
        Death = true;
        // With this side's collider off first, the bomb would not hear of the meeting.
        if (auto* bomb = other.GetComponent<BombController>()) bomb->Touched(*gameObject());
    } else if (tag == "Animal") {
        // Eaten: it goes without the wait and the shrinking.
        scene().Destroy(gameObject());
    } else if (tag == "Player" || tag == "Target") {
        // Just the animation: the hero and the target handle their deaths in their own OnContact.
        if (anim) anim->SetBool(Anim::Attack, true);
    }
}

// ---- arrows and cannons -----------------------------------------------------------------------

void ArrowController::Update() {
    engine::Transform& t = transform();
    // While not killed, the arrow aims anew each frame at whatever victim is in line, so TargetPos
    // follows a moving one. If the line is lost, done stays set and the arrow flies on to the last
    // point seen.
    if (!killed) {
        RaycastHit hit;
        const Vector3 dir{Puzzle::FacingSign(t), 0, 0};
        if (Puzzle::SightRay(*gameObject(), t.position(), dir, 60.0f, engine::Physics::AllLayers, hit)) {
            GameObject* seen = hit.collider->gameObject();
            if (IsTag(seen, "Player") || IsTag(seen, "Target") || IsTag(seen, "Animal")) {
                TargetPos = hit.point;
                Target = engine::Ref<GameObject>(seen);
                done = true;
            }
        }
    }
    if (done) t.SetPosition(Puzzle::MoveTowards(t.position(), TargetPos, speed));
}

void ArrowController::OnTriggerEnter(engine::Collider& other) {
    const std::string& tag = other.gameObject()->tag;
    // Ends the aiming but not the flight, which goes on to the last TargetPos.
    if (tag == "Animal" || tag == "Player") killed = true;
}

namespace {
engine::PrefabRef DefaultCannonBall() {
    // A weak reference lets cannons share one prefab while at least one of them holds it. Once the
    // last holder is gone, lock returns null and the next call builds it again.
    static std::weak_ptr<const engine::Prefab> cached;
    if (auto p = cached.lock()) return p;
    auto prefab = std::make_shared<engine::Prefab>();
    prefab->name = "CannonBall";
    prefab->build = [](GameObject& root) {
        // This tag makes the ball deadly: the actors treat it as they treat any obstacle.
        root.tag = "Obstacle";
        root.SetLayer(Puzzle::kActorLayer);
        auto* c = root.AddComponent<engine::SphereCollider>();
        // Matches the visible ball, whose 0.5 mesh scaled by 0.56 also comes to 0.28.
        c->SetRadius(0.28f);
        c->SetIsTrigger(true);
        Puzzle::Part(root, "Ball", engine::Mesh::Sphere(0.5f, 14, 10), {}, Vector3::one() * 0.56f, {0.15f, 0.15f, 0.18f, 1},
                     Puzzle::kActorLayer);
    };
    cached = prefab;
    return prefab;
}
}  // namespace

void CannonController::Update() {
    // One ball at a time: the next shot waits until Ball refers to nothing again, and after a
    // OneShoot shot Allow stays false.
    if (!Allow || Ball) return;
    engine::Transform& t = transform();
    const Vector3 dir{Puzzle::FacingSign(t), 0, 0};
    // Both the look and the ball start 0.7 ahead of the cannon's position: facing left at x = 2,
    // that is x = 1.3.
    const Vector3 muzzle = t.position() + dir * 0.7f;
    RaycastHit hit;
    if (!Puzzle::SightRay(*gameObject(), muzzle, dir, 60.0f, engine::Physics::AllLayers, hit)) return;
    GameObject* seen = hit.collider->gameObject();
    if (!(IsTag(seen, "Player") || IsTag(seen, "Target") || IsTag(seen, "Animal") || IsTag(seen, "Idle Spider"))) return;
    Target = engine::Ref<GameObject>(seen);
    if (!CannonBall) CannonBall = DefaultCannonBall();
    GameObject* ball = scene().Instantiate(CannonBall, muzzle, engine::Quaternion::identity(), transform().parent());
    auto* flight = ball->AddComponent<CannonBallFlight>();
    // Fixed when fired, so the ball does not follow a victim that moves on.
    flight->to = hit.point;
    Ball = engine::Ref<GameObject>(ball);
    if (OneShoot) Allow = false;
}

void CannonBallFlight::Update() {
    age_ += engine::Time::deltaTime();
    // Age ends the flight, not arrival. A ball that hits nothing rests at its goal until its time
    // is up, and the cannon cannot fire again before that.
    if (age_ >= life) {
        scene().Destroy(gameObject());
        return;
    }
    transform().SetPosition(Puzzle::MoveTowards(transform().position(), to, speed));
}

// ---- bombs, pins, background ------------------------------------------------------------------

void BombController::Explode() {
    // Set first, so further contacts in the same step are ignored although the object lasts until
    // the end of the frame.
    exploded = true;
    Puzzle::SpawnExplosion(scene(), transform().position(), WorldRoot());
    scene().Destroy(gameObject());
}

void BombController::OnContact(GameObject& other, bool) {
    if (exploded) return;
    const std::string& tag = other.tag;
    if (tag != "Platform" && tag != "Pin") engine::Log::Log("Puzzle bomb: touched " + other.name + " (" + tag + ")");
    if (tag == "Obstacle" || tag == "Idle Spider" || tag == "Fire") {
        Explode();
        scene().Destroy(&other);
    } else if (tag == "Target") {
        // The target is not destroyed here. Its own OnContact accepts an object already queued for
        // destruction, so it still dies when the bomb's side is handled first.
        Explode();
    } else if (tag == "Player") {
        // A hero still in play blows the bomb up itself (and dies); one that is not just
        // takes it away.
        auto* hero = ActorOf<PlayerController_New>(other);
        if (hero && !hero->removed()) {
            hero->Touched(*gameObject());
            return;
        }
        exploded = true;
        scene().Destroy(gameObject());
    }
}

void PinPull::Update() {
    transform().SetPosition(Puzzle::MoveTowards(transform().position(), to, kSpeed));
    age_ += engine::Time::deltaTime();
    // Time decides, not arrival. Once the pin is gone the manager's Pin empties and the hero may
    // find no pin left and set off.
    if (age_ >= kLifetime) scene().Destroy(gameObject());
}

void BackgroundColor::Awake() {
    // With no colours the material keeps its look, and picked is left as it was.
    if (BackgoundColors.empty()) return;
    picked = engine::Random::Range(0, static_cast<int>(BackgoundColors.size()));
    if (auto* r = gameObject()->GetComponent<engine::MeshRenderer>()) {
        // One draw serves both lists. The emission list may be shorter, so the index wraps round:
        // picked 3 with two emission colours uses entry 1.
        r->material().SetColor(BackgoundColors[static_cast<std::size_t>(picked)]);
        if (!EmissionColors.empty())
            r->material().SetColor("_EmissionColor", EmissionColors[static_cast<std::size_t>(picked) % EmissionColors.size()]);
    }
}
