#pragma once
// Coins seen moving where the game pays them: a flight of coin images to a coin counter
// (`AnimatedCoin`), a burst of coin particles drawn in to a target (`UiCoinParticles` with
// `ParticleMoveAnimation`), and a label that shows the saved balance whenever it is shown
// (`OnenaleCoinSave`). All run on real time (a finish screen may hold the game clock), keep
// their objects from the start, and take nothing from the heap per frame.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/ParticleSystem.h"
#include "engine/spline/Tween.h"
#include "engine/ui/Graphic.h"

namespace engine {
class Image;
class RectTransform;
class Text;
class Texture;
}  // namespace engine

namespace GameUI {

// A small generator of its own: cosmetic draws must not move the game's seeded random stream.
struct EffectRandom {
    std::uint32_t state = 0x2545F491u;
    float Value();  // 0..1, both ends included
    float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }
};

// The gold coin the effects draw, painted when first drawn.
std::shared_ptr<engine::Texture> CoinPicture();

// Where a UI object's middle sits relative to another's, in reference units, as of the last
// layout (frames that draw lay out every frame; headless, nothing is seen anyway).
engine::Vector2 OffsetBetween(const engine::RectTransform& from, const engine::RectTransform& to);

class AnimatedCoin : public engine::Component {
public:
    static constexpr float kRemoveAfter = 3.0f;  // an arrived coin's image goes this long after
    static inline engine::Ref<AnimatedCoin> instance;

    engine::Ref<engine::GameObject> particle;  // shown while coins fly
    engine::Vector2 coinSize{78, 78};          // the template of one coin image
    engine::Ref<engine::RectTransform> target;  // the coin counter on screen
    int maxCoins = 100;
    float minAnimDuration = 0.45f, maxAnimDuration = 1.05f;
    engine::Ease easeType = engine::Ease::InOutQuad;
    engine::Vector3 targetPosition;  // where the coins go, from this object's middle
    int Coins = 0;                   // coins arrived since the last Animate
    // Optional: counts up from `countFrom` to `countTo` as the coins arrive.
    engine::Ref<engine::Text> counter;
    int countFrom = 0, countTo = 0;

    // Makes maxCoins hidden coin images under this object at its middle and queues them.
    void PrepareCoins();
    // Flies up to `count` queued coins (every one by default, never more than maxCoins) from
    // this object's middle to the target. Returns how many took off.
    int Animate(int count = -1);
    // Flies from another UI object's middle: this object moves there first.
    int AnimateFrom(const engine::RectTransform& source, int count = -1);
    int queued() const { return static_cast<int>(queue_.size()); }
    int flying() const { return flying_; }
    // Coin images shown now (flying or arrived and not yet removed).
    int shown() const;
    const engine::RectTransform* CoinImage(int i) const;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Coin {
        engine::Ref<engine::RectTransform> rect;
        float age = 0;
        float duration = 0;
        float arrivedAt = -1;  // below 0: still flying
        float bow = 0;         // how far it swings off the straight line, sideways
        bool live = false;     // out of the queue
    };
    int Launch(int count);
    std::vector<Coin> coins_;
    std::vector<int> queue_;  // indices of hidden coins, ready to fly
    int flying_ = 0;
    int launched_ = 0;  // of the last Animate, for the count-up
    int live_ = 0;
    EffectRandom random_;
};

// Coin particles on a canvas: a burst from the object's middle with a spread and drag,
// simulated on real time and drawn as coin quads (positions in reference units from the
// object's middle). Capacity is fixed, so a burst never allocates.
class UiCoinParticles : public engine::Graphic {
public:
    static constexpr int kCapacity = 50;
    int burstCount = 30;
    float speedMin = 1000, speedMax = 1900;
    float lifetime = 2.5f;
    float sizeMin = 46, sizeMax = 70;
    float drag = 3.2f;  // fraction of speed lost per second
    std::shared_ptr<engine::Texture> sprite;

    void Play();  // one burst
    void Stop();  // every particle goes
    bool IsPlaying() const { return count_ > 0; }
    int particleCount() const { return count_; }
    // The live particles: `particles` is copied out and written back as a whole.
    int GetParticles(engine::Particle* out, int capacity) const;
    void SetParticles(const engine::Particle* in, int count);

    void Awake() override;
    void Update() override;
    void Populate(engine::UiMesh& mesh) override;

private:
    std::array<engine::Particle, kCapacity> particles_{};
    int count_ = 0;
    EffectRandom random_{0x68E31DA4u};
};

// Draws the live particles of `ps` to the target, each at a speed of its own slot; a particle
// within 0.1 of it goes (its lifetime ends), and the target swells to 1.15 for 0.1 s.
class ParticleMoveAnimation : public engine::Component {
public:
    static constexpr int kSlots = 50;
    static constexpr float kArriveDistance = 0.1f;
    static constexpr float kPulseScale = 1.15f;
    static constexpr float kPulseSeconds = 0.1f;
    static std::array<engine::Particle, kSlots> particles;

    engine::Ref<engine::RectTransform> target;
    engine::Ref<UiCoinParticles> ps;  // found on this object when first needed
    float minParticleMoveSpeed = 900, maxParticleMoveSpeed = 1700;
    std::array<float, kSlots> particleMoveSpeed{};
    int arrived = 0;  // particles that reached the target since start

    // The target's place in the particles' space (reference units from their middle).
    engine::Vector3 TargetPoint() const;
    void Pulse();

    void Start() override;
    void LateUpdate() override;

private:
    float pulseLeft_ = -1;
    EffectRandom random_{0x1B873593u};
};

// A coin label showing the saved "GoldCount" each time it is shown.
class OnenaleCoinSave : public engine::Component {
public:
    engine::Ref<engine::Text> CoinText;
    // Shows the saved count now (coins drawn in to the label land there).
    void Refresh();
    void OnEnable() override;
};

}  // namespace GameUI
