#pragma once
// CPU particles: emitted from the object's position in a cone around its +Z, simulated in
// Update (headless too), drawn as camera-facing quads.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/math/Math.h"

namespace engine {

class Material;
class Mesh;
class Texture;

struct Particle {
    Vector3 position;  // world space
    Vector3 velocity;
    Color color = Color::white();  // at birth; colorOverLifetime multiplies it
    float size = 1.0f;
    float age = 0.0f;
    float lifetime = 1.0f;
    float normalizedAge() const { return lifetime > 0 ? age / lifetime : 1.0f; }
};

struct ParticleBurst {
    float time = 0.0f;  // seconds into the cycle
    int count = 10;
};

struct ColorKey {
    float time;  // 0..1 over the particle's life
    Color color;
};

class ParticleSystem : public Component {
  public:
    // Emission
    float duration = 5.0f;  // one cycle; bursts repeat per cycle while looping
    bool looping = true;
    bool playOnAwake = true;
    float emissionRate = 10.0f;  // particles per second
    std::vector<ParticleBurst> bursts;
    int maxParticles = 1000;

    // Birth values, each drawn between its min and max.
    float startLifetimeMin = 1.0f, startLifetimeMax = 1.0f;
    float startSpeedMin = 5.0f, startSpeedMax = 5.0f;
    float startSizeMin = 0.2f, startSizeMax = 0.2f;
    Color startColor = Color::white();
    float coneAngle = 25.0f;   // spread around +Z, degrees; 0 shoots straight
    float shapeRadius = 0.0f;  // spawn in a disc of this radius
    Vector3 startVelocity;     // added to every particle, world space
    Vector3 gravity{0, -9.81f, 0};
    float gravityModifier = 0.0f;
    float drag = 0.0f;  // fraction of speed lost per second

    // Over life: colour keys multiply the start colour; size scales from 1 to sizeAtEnd.
    std::vector<ColorKey> colorOverLifetime;
    float sizeAtEnd = 1.0f;

    // Null: a soft round dot.
    std::shared_ptr<Material> material;

    void Play();
    // Stops emitting; live particles finish their lives.
    void Stop();
    // Stop and drop every particle at once.
    void Clear();
    void Emit(int count);
    bool IsPlaying() const { return playing_; }
    // Playing, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }
    std::vector<Particle>& particles() { return particles_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    float time() const { return cycleTime_; }

    Color ColorAt(const Particle& p) const;
    float SizeAt(const Particle& p) const;
    // Advances emission and motion; Update calls it with the frame's delta time.
    void Simulate(float dt);

    void Awake() override;
    void Start() override;
    void Update() override;

  private:
    friend class Renderer;
    void Spawn();

    std::vector<Particle> particles_;
    RandomGenerator rng_;
    float cycleTime_ = 0.0f;
    float emitCarry_ = 0.0f;
    std::size_t nextBurst_ = 0;
    bool playing_ = false;
    bool warnedFull_ = false;
    bool controlled_ = false;      // Play/Stop was called: Start leaves it alone
    std::shared_ptr<Mesh> quads_;  // rebuilt by the renderer per camera
};

}  // namespace engine
