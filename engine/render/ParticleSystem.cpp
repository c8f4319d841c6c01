/*
 * Simulates particles on the CPU and works out their colour and size for drawing. Each Update
 * passes the frame time to Simulate, which first ages, moves and removes live particles and then,
 * while playing, walks the emission cycle and calls Emit for bursts and the steady rate. Emit adds
 * particles through Spawn, which enforces maxParticles. Stopping halts only the emission part, so
 * live particles keep moving until their lifetime ends.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

void ParticleSystem::Awake() {
    // Drawn from the game's seeded generator, so a seeded run gives the same particles.
    rng_.Seed(Random::gen().NextU32());
}

void ParticleSystem::Play() {
    // Calling Play while already playing does not restart the cycle. Simulate walks the bursts
    // with one advancing index, so they are put in time order here; bursts added during play are
    // not sorted until the next start.
    if (!playing_) {
        cycleTime_ = 0.0f;
        emitCarry_ = 0.0f;
        nextBurst_ = 0;
        std::stable_sort(
            bursts.begin(), bursts.end(),
            [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
    }
    playing_ = true;
    controlled_ = true;
}

// Also marks the system as controlled, so a Stop before Start keeps playOnAwake from starting it.
void ParticleSystem::Stop() {
    playing_ = false;
    controlled_ = true;
}

void ParticleSystem::Clear() {
    Stop();
    particles_.clear();
}

// Works whether or not the system is playing; zero or a negative count adds nothing.
void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) Spawn();
}

void ParticleSystem::Start() {
    if (playOnAwake && !controlled_) Play();
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

// Adds one particle at age 0, or none when the system is full; the warning is logged at most once
// per system.
void ParticleSystem::Spawn() {
    if (static_cast<int>(particles_.size()) >= maxParticles) {
        if (!warnedFull_ && maxParticles > 0)
            Log::Warning("ParticleSystem '" + name() + "': maxParticles (" +
                         std::to_string(maxParticles) + ") reached; emission held back");
        warnedFull_ = true;
        return;
    }
    const Transform& t = transform();
    const Quaternion rot = t.rotation();
    Particle p;
    const float cosCone = std::cos(Mathf::Clamp(coneAngle, 0.0f, 180.0f) * Mathf::Deg2Rad);
    // Uniform over the cone's cap, not bunched at its axis.
    const float cosT = Mathf::LerpUnclamped(1.0f, cosCone, rng_.Value());
    const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
    const float phi = rng_.Range(0.0f, 2.0f * Mathf::PI);
    const Vector3 dir(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
    Vector3 offset;
    if (shapeRadius > 0) {
        // The square root spreads points evenly over the disc: a draw of 0.25 gives half the
        // radius, which encloses a quarter of the area.
        const float r = shapeRadius * std::sqrt(rng_.Value());
        const float a = rng_.Range(0.0f, 2.0f * Mathf::PI);
        offset = rot * Vector3(r * std::cos(a), r * std::sin(a), 0);
    }
    p.position = t.position() + offset;
    p.velocity = rot * dir *
                     rng_.Range(std::min(startSpeedMin, startSpeedMax),
                                std::max(startSpeedMin, startSpeedMax)) +
                 startVelocity;
    // The floor keeps the lifetime above zero, and min/max let the two bounds be given in either
    // order.
    p.lifetime = std::max(1e-3f, rng_.Range(std::min(startLifetimeMin, startLifetimeMax),
                                            std::max(startLifetimeMin, startLifetimeMax)));
    p.size = std::max(0.0f, rng_.Range(std::min(startSizeMin, startSizeMax),
                                       std::max(startSizeMin, startSizeMax)));
    p.color = startColor;
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
    // Written as !(dt > 0) so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    const Vector3 accel = gravity * gravityModifier;
    // Clamped so that strong drag stops a particle instead of reversing it: drag 4 with dt 0.5
    // would otherwise give -1.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    // Survivors are moved down over dead particles in place, which keeps their order and needs no
    // second vector.
    std::size_t out = 0;
    for (std::size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = (p.velocity + accel * dt) * keep;
        p.position += p.velocity * dt;
        particles_[out++] = p;
    }
    particles_.resize(out);
    if (!playing_) return;

    const float length = duration > 1e-3f ? duration : 1e-3f;
    float remaining = dt;
    // A frame can cross several short cycles; each fires its bursts once.
    for (int guard = 0; remaining > 0 && playing_ && guard < 1000; ++guard) {
        const float step = std::min(remaining, length - cycleTime_);
        const float end = cycleTime_ + step;
        // Negative burst times are passed over without emitting, but the index still advances so
        // they cannot block later ones.
        while (nextBurst_ < bursts.size() && bursts[nextBurst_].time < end + 1e-6f) {
            if (bursts[nextBurst_].time >= 0) Emit(bursts[nextBurst_].count);
            ++nextBurst_;
        }
        // Carries the fraction between frames: at 10 per second and 0.016 s frames, 0.16 is added
        // each time, so the seventh frame reaches 1.12, emits one and keeps 0.12.
        emitCarry_ += std::max(0.0f, emissionRate) * step;
        const int n = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(n);
        Emit(n);
        cycleTime_ = end;
        remaining -= step;
        if (cycleTime_ >= length - 1e-6f) {
            if (looping) {
                cycleTime_ = 0.0f;
                nextBurst_ = 0;
            } else {
                playing_ = false;
            }
        }
    }
}

// Expects the keys in ascending time. Before the first key or after the last, the nearest key's
// colour holds.
Color ParticleSystem::ColorAt(const Particle& p) const {
    if (colorOverLifetime.empty()) return p.color;
    const float t = Mathf::Clamp01(p.normalizedAge());
    const auto& k = colorOverLifetime;
    Color over = k.back().color;
    if (t <= k.front().time) {
        over = k.front().color;
    } else {
        for (std::size_t i = 1; i < k.size(); ++i) {
            if (t <= k[i].time) {
                const float span = k[i].time - k[i - 1].time;
                // With keys at 0.2 and 0.6, t = 0.3 gives f = 0.25; keys at the same time take the
                // later one instead of dividing by zero.
                const float f = span > 1e-6f ? (t - k[i - 1].time) / span : 1.0f;
                over = Color::Lerp(k[i - 1].color, k[i].color, f);
                break;
            }
        }
    }
    return p.color * over;
}

// With sizeAtEnd at 3, a particle halfway through its life is drawn at twice its birth size.
float ParticleSystem::SizeAt(const Particle& p) const {
    return p.size * Mathf::LerpUnclamped(1.0f, sizeAtEnd, Mathf::Clamp01(p.normalizedAge()));
}

}  // namespace engine
