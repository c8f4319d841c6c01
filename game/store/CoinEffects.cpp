/*
 * Shows coins moving on the canvas and the saved balance they lead to; nothing here changes that
 * balance. AnimatedCoin keeps a fixed pool of images whose slots go from the queue into flight,
 * rest at the target and return to the queue. UiCoinParticles simulates and draws a burst, while
 * ParticleMoveAnimation copies its particles out, pulls them towards a target and writes them back
 * in the same call. Both measure their paths with OffsetBetween, from middle to middle, so the
 * layout has to be current when a flight or burst starts.
 */
#include "game/store/CoinEffects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "game/progression/PrefKeys.h"
#include "game/progression/SavedRanges.h"
#include "game/ui/LeaderboardPanel.h"

namespace GameUI {
namespace {
// The constant exists only so that Register runs at start-up. The statics it clears would
// otherwise outlive the objects that used them.
const bool kReset = engine::StaticResets::Register([] {
    AnimatedCoin::instance.reset();
    ParticleMoveAnimation::particles = {};
});
}  // namespace

// A scratch buffer shared by every ParticleMoveAnimation. It is filled and written back within one
// LateUpdate, so nothing in it has to last between calls.
std::array<engine::Particle, ParticleMoveAnimation::kSlots> ParticleMoveAnimation::particles{};

// A xorshift step. The state must never be zero, as zero would only produce zero again. The
// remainder runs from 0 to 100000, which is why 1.0 itself can come out.
float EffectRandom::Value() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state % 100001u) / 100000.0f;
}

// Painted once and then shared by every caller. Coordinates run from 0 to 1 with the middle at
// 0.5.
std::shared_ptr<engine::Texture> CoinPicture() {
    static std::shared_ptr<engine::Texture> picture;
    if (picture) return picture;
    using engine::Color;
    // The disc's radius is 0.46 and the rim starts at 0.34, so the rim is about 8 of the 64 pixels
    // wide.
    auto inside = [](float x, float y) { return std::hypot(x - 0.5f, y - 0.5f) < 0.46f; };
    picture = PaintShape(64, 64, inside, [](float x, float y) {
        const float r = std::hypot(x - 0.5f, y - 0.5f);
        if (std::hypot(x - 0.38f, y - 0.64f) < 0.08f) return Color{1.0f, 0.97f, 0.78f, 1};  // a shine
        if (r > 0.34f) return Color{0.86f, 0.55f, 0.05f, 1};                               // the rim
        // A raised star-ish bar in the middle, as a minted coin has.
        const bool mark = std::fabs(x - 0.5f) < 0.06f && std::fabs(y - 0.5f) < 0.2f;
        return mark ? Color{0.90f, 0.62f, 0.08f, 1} : Color{1.0f, 0.80f, 0.14f, 1};
    }, 0.06f);
    return picture;
}

engine::Vector2 OffsetBetween(const engine::RectTransform& from, const engine::RectTransform& to) {
    // A middle at (100, 50) and another at (300, 250) give (200, 200).
    const engine::Rect a = from.canvasRect(), b = to.canvasRect();
    return {b.x + b.width * 0.5f - (a.x + a.width * 0.5f), b.y + b.height * 0.5f - (a.y + a.height * 0.5f)};
}

// ---- AnimatedCoin ---------------------------------------------------------------------------

void AnimatedCoin::Awake() {
    if (!instance) instance = engine::Ref<AnimatedCoin>(this);
    // Replaces any value set before Awake, so the pool built next has 100 coins.
    maxCoins = 100;
    PrepareCoins();
}

void AnimatedCoin::OnDestroy() {
    if (instance.get() == this) instance.reset();
}

void AnimatedCoin::PrepareCoins() {
    const std::shared_ptr<engine::Texture> picture = CoinPicture();
    // Reserving here means later returns to the queue never allocate, as it cannot hold more
    // indices than there are coins. The max keeps a negative count from turning into a huge size.
    coins_.reserve(static_cast<std::size_t>(std::max(maxCoins, 0)));
    queue_.reserve(static_cast<std::size_t>(std::max(maxCoins, 0)));
    // Fills up to maxCoins, so a second call adds nothing.
    while (static_cast<int>(coins_.size()) < maxCoins) {
        engine::RectTransform* rt = engine::UiFactory::Object("AnimatedCoin", transform(), coinSize);
        rt->anchoredPosition = {0, 0};
        rt->transform().SetLocalScale({1, 1, 1});
        auto* image = rt->gameObject()->AddComponent<engine::Image>();
        image->sprite = picture;
        image->raycastTarget = false;
        rt->gameObject()->SetActive(false);
        // Pushed before the coin itself is added, so the current size is the new coin's index.
        queue_.push_back(static_cast<int>(coins_.size()));
        coins_.push_back({engine::Ref<engine::RectTransform>(rt), 0, 0, -1, false});
    }
}

int AnimatedCoin::AnimateFrom(const engine::RectTransform& source, int count) {
    auto* self = gameObject()->GetComponent<engine::RectTransform>();
    // Without a rectangle of its own or a target the path cannot be measured, and the flight uses
    // the targetPosition already set.
    if (!self || !target) return Animate(count);
    engine::Canvas::LayoutNow(*this);  // one layout per flight: the rects may be new this frame
    // This object (anchored at its parent's middle) moves to the source; its rect follows at the
    // next layout, the flight's path is known at once.
    if (engine::Transform* up = self->transform().parent())
        if (const auto* parent = up->gameObject()->GetComponent<engine::RectTransform>())
            self->anchoredPosition = OffsetBetween(*parent, source);
    const engine::Vector2 d = OffsetBetween(source, *target);
    targetPosition = {d.x, d.y, 0};
    return Launch(count);
}

int AnimatedCoin::Animate(int count) {
    engine::Canvas::LayoutNow(*this);  // one layout per flight: the rects may be new this frame
    if (auto* self = gameObject()->GetComponent<engine::RectTransform>(); self && target) {
        const engine::Vector2 d = OffsetBetween(*self, *target);
        targetPosition = {d.x, d.y, 0};
    }
    return Launch(count);
}

int AnimatedCoin::Launch(int count) {
    // A negative count means all. The next line then limits it to the coins at rest: asking for 30
    // with 12 queued launches 12.
    if (count < 0 || count > maxCoins) count = maxCoins;
    count = std::min(count, static_cast<int>(queue_.size()));
    if (count <= 0) return 0;
    if (auto* p = particle.get()) p->SetActive(true);
    // Counting starts again even if coins of an earlier flight are still in the air. Those add to
    // Coins as well, so Update caps the count at launched_.
    Coins = 0;
    launched_ = count;
    if (auto* t = counter.get()) t->text = std::to_string(countFrom);
    // Sorted, so the two durations may be set in either order.
    const float lo = std::min(minAnimDuration, maxAnimDuration), hi = std::max(minAnimDuration, maxAnimDuration);
    for (int i = 0; i < count; ++i) {
        const int index = queue_.back();
        queue_.pop_back();
        Coin& c = coins_[static_cast<std::size_t>(index)];
        c.age = 0;
        c.duration = random_.Range(lo, hi);
        c.arrivedAt = -1;
        c.bow = random_.Range(-190.0f, 190.0f);
        c.live = true;
        // flying_ falls when a coin lands, live_ only when its image is removed, so live_ stays
        // above zero through the rest at the target.
        ++flying_;
        ++live_;
        if (auto* rt = c.rect.get()) {
            rt->anchoredPosition = {0, 0};
            rt->transform().SetLocalScale({1, 1, 1});
            rt->gameObject()->SetActive(true);
        }
    }
    return count;
}

int AnimatedCoin::shown() const {
    int n = 0;
    for (const Coin& c : coins_)
        if (const auto* rt = c.rect.get(); rt && rt->gameObject()->activeSelf()) ++n;
    return n;
}

const engine::RectTransform* AnimatedCoin::CoinImage(int i) const {
    return i >= 0 && i < static_cast<int>(coins_.size()) ? coins_[static_cast<std::size_t>(i)].rect.get() : nullptr;
}

void AnimatedCoin::Update() {
    // Returning here cannot leave the particle object showing: flying_ reaches zero, and hides it
    // below, before live_ does.
    if (live_ == 0) return;
    const float dt = engine::Time::unscaledDeltaTime();
    const engine::Vector2 to{targetPosition.x, targetPosition.y};
    // Each coin fans out to a side of the straight line and comes back onto it at the end.
    const engine::Vector2 side = to.sqrMagnitude() > 1e-6f ? engine::Vector2{-to.y, to.x} * (1.0f / to.magnitude()) : engine::Vector2{};
    for (std::size_t i = 0; i < coins_.size(); ++i) {
        Coin& c = coins_[i];
        if (!c.live) continue;
        c.age += dt;
        engine::RectTransform* rt = c.rect.get();
        if (c.arrivedAt < 0) {
            // A duration of zero counts as arrived at once.
            const float t = c.duration > 0 ? std::min(c.age / c.duration, 1.0f) : 1.0f;
            if (rt) {
                const float e = engine::ApplyEase(easeType, t);
                // The sine is zero at both ends and largest halfway: a bow of 100 puts the coin
                // 100 units off the line at e = 0.5.
                const float bow = c.bow * std::sin(e * 3.14159265f);
                // The last frame uses the target itself, so rounding in the sine leaves no offset.
                rt->anchoredPosition = t >= 1.0f ? to : to * e + side * bow;
                const float s = 1.0f - 0.3f * e;  // smaller as it nears the counter's coin
                rt->transform().SetLocalScale({s, s, 1});
            }
            if (t >= 1.0f) {
                c.arrivedAt = c.age;
                --flying_;
                ++Coins;
                // With 100 to 200 and four coins, the text reads 125, 150, 175 and then exactly
                // 200. The product is formed in 64 bits so that large amounts do not overflow.
                if (auto* label = counter.get())
                    label->text = std::to_string(countFrom + static_cast<int>(static_cast<long long>(countTo - countFrom) *
                                                                              std::min(Coins, launched_) / std::max(launched_, 1)));
            }
            continue;
        }
        if (c.age - c.arrivedAt >= kRemoveAfter) {
            // Its image goes; the slot waits hidden in the queue for the next flight.
            c.live = false;
            --live_;
            if (rt) {
                rt->gameObject()->SetActive(false);
                rt->anchoredPosition = {0, 0};
            }
            queue_.push_back(static_cast<int>(i));
        }
    }
    // Hidden as soon as the last coin lands, though the landed images stay for kRemoveAfter.
    if (flying_ == 0)
        if (auto* p = particle.get(); p && p->activeSelf()) p->SetActive(false);
}

// ---- UiCoinParticles ------------------------------------------------------------------------

void UiCoinParticles::Awake() {
    raycastTarget = false;
    if (!sprite) sprite = CoinPicture();
}

void UiCoinParticles::Play() {
    // Where the burst and its target are must be known now, though they may have only just
    // appeared: one layout per burst.
    engine::Canvas::LayoutNow(*this);
    // A burst joins the particles still alive and takes only the free slots: with 40 alive, a
    // burst of 30 adds 10.
    const int n = std::min(burstCount, kCapacity - count_);
    for (int i = 0; i < n; ++i) {
        engine::Particle& p = particles_[static_cast<std::size_t>(count_++)];
        // Mostly upward and out, as coins thrown from a hand.
        const float a = random_.Range(-2.4f, 2.4f);
        const float speed = random_.Range(speedMin, speedMax);
        p.position = {random_.Range(-20, 20), random_.Range(-20, 20), 0};
        // The angle is measured from the vertical, hence sine for x and cosine for y. At 2.4
        // radians, about 137 degrees, some coins start downwards.
        p.velocity = {std::sin(a) * speed, std::cos(a) * speed, 0};
        p.size = random_.Range(sizeMin, sizeMax);
        p.age = 0;
        p.lifetime = lifetime;
        p.color = engine::Color::white();
    }
}

void UiCoinParticles::Stop() { count_ = 0; }

int UiCoinParticles::GetParticles(engine::Particle* out, int capacity) const {
    const int n = std::min(count_, capacity);
    std::copy_n(particles_.begin(), n, out);
    return n;
}

void UiCoinParticles::SetParticles(const engine::Particle* in, int count) {
    // The given count replaces the old one, so particles left out by the caller are gone.
    count_ = std::clamp(count, 0, kCapacity);
    std::copy_n(in, count_, particles_.begin());
}

void UiCoinParticles::Update() {
    if (count_ == 0) return;
    const float dt = engine::Time::unscaledDeltaTime();
    // With a drag of 3.2, a 0.1 s frame keeps 0.68 of the speed. Without the lower bound, a frame
    // longer than about 0.31 s would reverse the motion.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    for (int i = 0; i < count_;) {
        engine::Particle& p = particles_[static_cast<std::size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The last particle fills the gap and i stays put, so the moved one is still updated
            // this frame. Slots therefore do not stay with one particle.
            p = particles_[static_cast<std::size_t>(--count_)];
            continue;
        }
        p.velocity = p.velocity * keep;
        p.position = p.position + p.velocity * dt;
        ++i;
    }
}

void UiCoinParticles::Populate(engine::UiMesh& mesh) {
    const engine::RectTransform* rt = rectTransform();
    if (!rt || count_ == 0 || !sprite) return;
    const engine::Rect r = rt->screenRect();
    const float px = rt->pixelScale();
    const engine::Color base = FinalColor();
    for (int i = 0; i < count_; ++i) {
        const engine::Particle& p = particles_[static_cast<std::size_t>(i)];
        const float left = p.lifetime - p.age;
        engine::Color c = base * p.color;
        // Fades over the last quarter second: with 0.1 s left, 0.4 of the alpha remains.
        c.a *= std::clamp(left / 0.25f, 0.0f, 1.0f);
        const float h = p.size * 0.5f * px;
        const float x = r.x + r.width * 0.5f + p.position.x * px, y = r.y + r.height * 0.5f + p.position.y * px;
        mesh.Quad(sprite, {x - h, y - h, 2 * h, 2 * h}, {0, 0, 1, 1}, c);
    }
}

// ---- ParticleMoveAnimation ----------------------------------------------------------------

void ParticleMoveAnimation::Start() {
    const float lo = std::min(minParticleMoveSpeed, maxParticleMoveSpeed), hi = std::max(minParticleMoveSpeed, maxParticleMoveSpeed);
    // Drawn once per slot, so a particle moved to another slot takes on that slot's speed.
    for (float& s : particleMoveSpeed) s = random_.Range(lo, hi);
}

engine::Vector3 ParticleMoveAnimation::TargetPoint() const {
    const engine::RectTransform* from = ps ? ps->rectTransform() : nullptr;
    const engine::RectTransform* to = target.get();
    if (!from || !to) return {};
    const engine::Vector2 d = OffsetBetween(*from, *to);
    return {d.x, d.y, 0};
}

void ParticleMoveAnimation::Pulse() {
    // Each arrival restarts the timer, so a steady stream keeps the target swollen until 0.1 s
    // after the last one.
    pulseLeft_ = kPulseSeconds;
    engine::RectTransform* t = target.get();
    if (!t) return;
    t->transform().SetLocalScale({kPulseScale, kPulseScale, 1});
    // A label of the saved coins there shows what just arrived.
    for (engine::Transform* up = &t->transform(); up; up = up->parent())
        if (auto* label = up->gameObject()->GetComponent<OnenaleCoinSave>()) {
            // Only the nearest label, on the target or above it, is refreshed. It shows what is
            // saved at that moment, whatever the number of coins drawn.
            label->Refresh();
            break;
        }
}

void ParticleMoveAnimation::LateUpdate() {
    const float dt = engine::Time::unscaledDeltaTime();
    // Handled before the early return below, so the target shrinks back even when no particles are
    // left. A negative value means no pulse is running.
    if (pulseLeft_ >= 0) {
        pulseLeft_ -= dt;
        if (pulseLeft_ < 0)
            if (auto* t = target.get()) t->transform().SetLocalScale({1, 1, 1});
    }
    if (!ps) ps = engine::Ref<UiCoinParticles>(GetComponent<UiCoinParticles>());
    UiCoinParticles* system = ps.get();
    if (!system || !target || !system->IsPlaying()) return;
    // kSlots equals the system's capacity, so every live particle fits. With fewer slots, writing
    // back would drop the rest.
    const int n = system->GetParticles(particles.data(), kSlots);
    const engine::Vector3 to = TargetPoint();
    bool reached = false;
    for (int i = 0; i < n; ++i) {
        engine::Particle& p = particles[static_cast<std::size_t>(i)];
        const engine::Vector3 d = to - p.position;
        const float distance = d.magnitude();
        if (distance > kArriveDistance) {
            const float step = particleMoveSpeed[static_cast<std::size_t>(i)] * dt;
            // Never past it: the step that would overshoot ends on the target itself.
            p.position = step >= distance ? to : p.position + d * (step / distance);
            // Stops it on the target, so its own drift cannot carry it out of reach before the
            // next call ends it.
            if (step >= distance) p.velocity = {};
        } else {
            // The system's next Update removes it, so it is counted once. Having no time left, it
            // is also drawn fully transparent until then.
            p.lifetime = p.age;  // none left: it goes
            reached = true;
            ++arrived;
        }
    }
    system->SetParticles(particles.data(), n);
    // One pulse per frame, however many particles arrived in it.
    if (reached) Pulse();
}

// ---- OnenaleCoinSave ------------------------------------------------------------------------

void OnenaleCoinSave::OnEnable() { Refresh(); }

void OnenaleCoinSave::Refresh() {
    // A missing saved value shows as 0, and a stored one is held between 0 and kMaxGold.
    if (auto* t = CoinText.get())
        t->text = std::to_string(engine::PlayerPrefs::GetIntClamped(DataScripts::PrefKeys::GoldCount, 0, 0,
                                                                     DataScripts::SavedRanges::kMaxGold));
}

}  // namespace GameUI
