/*
 * Fires balls from animated barrels and marks where they land. Awake hides the cracks and reads
 * the ball radius, and Start records each ball's muzzle position and body and subscribes Fire to
 * the barrel animation. From then on Fire launches a ball, FixedUpdate pulls the fired ones down,
 * and Update compares heights between frames to detect a landing and start a crack. The per-ball
 * lists run parallel, so one index means the same ball in each. TLX_CannonReflect makes a ball hop
 * again on contact.
 */
#include "game/traversal/TLX_CannonScript.h"

#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/SpriteRenderer.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/HazardEffects.h"
#include "game/traversal/HazardWarnings.h"

namespace ToolScripts {

using engine::Vector3;

void TLX_CannonScript::Awake() {
    _crackSpritesAnimSteps.assign(crackSprites.size(), HazardEffects::kIdle);
    for (const auto& sprite : crackSprites)
        if (engine::SpriteRenderer* s = sprite.get()) s->color.a = 0;  // nothing shows before a landing
    _ballRadius = 0;
    if (balls.empty() || !balls.front()) return;  // reported at start
    // The first ball's radius stands for all of them in the landing test.
    if (auto* sphere = balls.front()->GetComponent<engine::SphereCollider>()) _ballRadius = sphere->radius();
}

void TLX_CannonScript::Start() {
    _ballsDefaultPositions.clear();
    _ballsPreviousYPosition.clear();
    _ballsRigidbodies.clear();
    _ballFired.clear();
    for (const auto& ref : balls) {
        engine::GameObject* ball = ref.get();
        // A missing ball still gets placeholder entries, which keeps the indices of the lists
        // aligned. The muzzle position is in world space, while the height used for landings is
        // local.
        _ballsDefaultPositions.push_back(ball ? ball->transform().position() : Vector3{});
        _ballsPreviousYPosition.push_back(ball ? ball->transform().localPosition().y : 0.0f);
        engine::Rigidbody* body = ball ? ball->GetComponent<engine::Rigidbody>() : nullptr;
        // The ball flies and bounces along its own forward, so it must not spin.
        if (body) body->SetConstraints(engine::RigidbodyConstraints::FreezeRotation);
        _ballsRigidbodies.emplace_back(body);
        _ballFired.push_back(false);
    }

    // Missing lists are reported by the template loader; what only the built scene shows is here.
    const int entries = cannonAnimation ? static_cast<int>(cannonAnimation->animations.size()) : 0;
    for (std::size_t i = 0; i < balls.size(); ++i)
        if (!_ballsRigidbodies[i])
            WarnHazardField(*this, "TLX_CannonScript", "balls[" + std::to_string(i) + "]", "needs a Rigidbody; it is not fired");
    if (!balls.empty() && _ballRadius <= 0)
        WarnHazardField(*this, "TLX_CannonScript", "balls[0]", "no SphereCollider to take the radius from; no cracks");
    if (!cannonAnimation) {
        WarnHazardField(*this, "TLX_CannonScript", "cannonAnimation", "no AnimationScript; the cannon never fires");
        return;
    }
    if (entries != static_cast<int>(balls.size()))
        WarnHazardField(*this, "TLX_CannonScript", "cannonAnimation",
                        std::to_string(entries) + " animation entries for " + std::to_string(balls.size()) +
                            " balls; barrels without a ball fire nothing");
    // The callback holds a Ref and looks it up on each call, so it does nothing once this
    // component is gone.
    engine::Ref<TLX_CannonScript> self(this);
    cannonAnimation->OnAnimationStep(kFireTime, [self](int index) {
        if (TLX_CannonScript* s = self.get()) s->Fire(index);
    });
}

void TLX_CannonScript::Fire(int index) {
    // The index is an animation entry, and there may be more entries than balls; the extra ones
    // end here.
    if (index < 0 || static_cast<std::size_t>(index) >= _ballsRigidbodies.size()) return;
    const auto i = static_cast<std::size_t>(index);
    engine::Rigidbody* body = _ballsRigidbodies[i].get();
    engine::GameObject* ball = i < balls.size() ? balls[i].get() : nullptr;
    if (!body || !ball) return;
    _ballFired[i] = true;
    ball->transform().SetPosition(_ballsDefaultPositions[i]);
    // Velocity is replaced rather than added to, so nothing from the last flight carries over. Up
    // plus forward at 3 each gives a 45 degree launch at about 4.24 when the ball's forward is
    // level.
    body->SetVelocity((Vector3::up() + ball->transform().forward()) * kLaunchSpeed);
    body->SetAngularVelocity({});
}

void TLX_CannonScript::FixedUpdate() {
    // A ball gets the extra pull from its first shot on; before that it is left alone at the
    // muzzle.
    for (std::size_t i = 0; i < _ballsRigidbodies.size(); ++i)
        if (_ballFired[i])
            if (engine::Rigidbody* body = _ballsRigidbodies[i].get()) body->AddForce(Vector3::down() * kDownForce, engine::ForceMode::Force);
}

void TLX_CannonScript::Update() {
    const float dt = engine::Time::deltaTime();
    for (std::size_t i = 0; i < _crackSpritesAnimSteps.size(); ++i)
        HazardEffects::StepCrack(_crackSpritesAnimSteps[i], i < crackSprites.size() ? crackSprites[i].get() : nullptr, dt);
    for (std::size_t i = 0; i < _ballsPreviousYPosition.size() && i < balls.size(); ++i) {
        const engine::GameObject* ball = balls[i].get();
        if (!ball) continue;
        const Vector3 local = ball->transform().localPosition();
        // A landing is a downward crossing of the radius between two frames. With a radius of 0.5,
        // going from 0.6 to 0.45 counts; staying at 0.45 on the next frame does not, so a ball
        // lying low does not restart its crack.
        const bool landed = local.y < _ballRadius && _ballsPreviousYPosition[i] > _ballRadius;
        if (landed && local.x > -kCrackBand && local.x < kCrackBand && i < crackSprites.size() && i < _crackSpritesAnimSteps.size())
            if (engine::SpriteRenderer* crack = crackSprites[i].get()) {
                const Vector3 at = ball->transform().position();
                const Vector3 own = crack->transform().position();
                // The crack takes the ball's x and z but keeps its own height, so it stays at the
                // level it was placed on.
                crack->transform().SetPosition({at.x, own.y, at.z});
                _crackSpritesAnimSteps[i] = 0;
            }
        // Stored after the test, since the test needs the height of the frame before.
        _ballsPreviousYPosition[i] = local.y;
    }
}

void TLX_CannonReflect::Awake() {
    if (!rigid) rigid = GetComponent<engine::Rigidbody>();
}

void TLX_CannonReflect::OnCollisionEnter(const engine::Collision& collision) {
    // Contacts with anything that has a body are left to the physics.
    if (collision.rigidbody) return;
    // Each hop gets the full launch velocity again, so the bounces do not die down.
    if (engine::Rigidbody* body = rigid.get()) body->SetVelocity((Vector3::up() + transform().forward()) * TLX_CannonScript::kLaunchSpeed);
}

}  // namespace ToolScripts
