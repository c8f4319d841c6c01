/*
 * Turns lists of notes into sample buffers, at once or on first read. Make runs Samples straight
 * away, while Deferred stores a closure that Synthesise runs once, when the samples are first
 * asked for. Length fixes the sample count in both cases, so voices can be timed before any
 * samples exist. Within Samples, each note is shaped by EnvelopeAt and added to a shared buffer.
 */
#include "engine/audio/Sound.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace {
std::uint64_t gSyntheses = 0;
}  // namespace

Sound Sound::Deferred(std::string name, int sampleRate, std::size_t length, Maker make) {
    Sound sound(std::move(name), sampleRate, {});
    if (!make) {
        Log::Error("Sound '" + sound.name + "': deferred without a maker; it stays silent");
        // With no maker set, length() reads the size of samples_, so the silence has to be stored
        // at full length for the sound to last as long as asked.
        sound.samples_.assign(length, 0.0f);
        return sound;
    }
    sound.length_ = length;
    sound.make_ = std::move(make);
    return sound;
}

std::uint64_t Sound::synthesesSoFar() { return gSyntheses; }

void Sound::Synthesise() const {
    Maker make = std::move(make_);
    // A moved-from std::function may still hold something, so it is cleared explicitly: an empty
    // make_ is what marks the sound as synthesised. The local copy frees the maker's captures on
    // return.
    make_ = nullptr;
    ++gSyntheses;
    samples_ = make();
    // Voices already moved on by the promised length: the samples keep to it.
    if (samples_.size() != length_) {
        Log::Error("Sound '" + name + "': its maker gave " + std::to_string(samples_.size()) + " samples for " +
                   std::to_string(length_) + "; fitted to the length");
        samples_.resize(length_, 0.0f);
    }
}

}  // namespace engine

namespace engine::Synth {
namespace {

constexpr float kTwoPi = 6.28318530718f;

float Oscillator(Wave wave, float phase) {  // phase 0..1
    switch (wave) {
        case Wave::Sine: return std::sin(kTwoPi * phase);
        case Wave::Square: return phase < 0.5f ? 1.0f : -1.0f;
        case Wave::Triangle: return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
        case Wave::Saw: return 2.0f * phase - 1.0f;
        // Samples generates noise itself, since it needs state from one sample to the next.
        case Wave::Noise: return 0.0f;
    }
    return 0.0f;
}

}  // namespace

// Twelve notes double the pitch: note 81 gives 440 * 2^(12/12) = 880.
float Midi(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

float EnvelopeAt(const Envelope& e, float t, float duration) {
    if (t < 0 || t >= duration) return 0.0f;
    float level;
    if (e.attack > 0 && t < e.attack) {
        level = t / e.attack;
    } else if (e.decay > 0 && t < e.attack + e.decay) {
        level = 1.0f - (1.0f - e.sustain) * (t - e.attack) / e.decay;
    } else {
        level = e.sustain;
    }
    const float releaseStart = duration - e.release;
    // Release scales whatever level was reached, so it may overlap attack or decay. With sustain
    // 0.7, release 0.05 and duration 0.1, t = 0.075 gives 0.7 * 0.5 = 0.35.
    if (e.release > 0 && t > releaseStart) level *= std::max(0.0f, (duration - t) / e.release);
    return level;
}

namespace {
int RateOr48k(int sampleRate) { return sampleRate > 0 ? sampleRate : 48000; }
}  // namespace

std::size_t Length(const std::vector<Note>& notes, int sampleRate) {
    const float rate = static_cast<float>(RateOr48k(sampleRate));
    float end = 0;
    for (const Note& n : notes) end = std::max(end, std::max(0.0f, n.start) + std::max(0.0f, n.duration));
    // Rounded up so that a last fraction of a sample still has room.
    return static_cast<std::size_t>(std::ceil(end * rate));
}

namespace {

std::vector<float> Samples(const std::vector<Note>& notes, int sampleRate) {
    std::vector<float> samples(Length(notes, sampleRate), 0.0f);
    const float rate = static_cast<float>(RateOr48k(sampleRate));
    for (const Note& n : notes) {
        if (n.duration <= 0) continue;
        const auto first = static_cast<std::size_t>(std::max(0.0f, n.start) * rate);
        const auto count = static_cast<std::size_t>(n.duration * rate);
        // At least 1, which keeps the ratio below from dividing by zero.
        const float f0 = std::max(1.0f, n.frequency);
        const float f1 = n.endFrequency > 0 ? n.endFrequency : f0;
        const float ratio = f1 / f0;
        // The xorshift steps below would stay at zero for ever if started there.
        std::uint32_t state = n.seed ? n.seed : 1;
        // One-pole low-pass for noise; the coefficient follows the cut-off.
        const float alpha = n.frequency > 0 ? 1.0f - std::exp(-kTwoPi * n.frequency / rate) : 1.0f;
        float filtered = 0, phase = 0;
        for (std::size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const float t = static_cast<float>(i) / rate;
            float value;
            if (n.wave == Wave::Noise) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const float white = static_cast<float>(state) / 2147483648.0f - 1.0f;
                filtered += alpha * (white - filtered);
                value = filtered;
            } else {
                value = Oscillator(n.wave, phase);
                // The glide is even in pitch: from 220 to 880 the ratio is 4, so halfway gives 220
                // * 4^0.5 = 440.
                const float f = ratio == 1.0f ? f0 : f0 * std::pow(ratio, t / n.duration);
                // Phase is accumulated rather than computed from t, so a changing frequency bends
                // the wave without a jump.
                phase += f / rate;
                phase -= std::floor(phase);
            }
            samples[first + i] += value * n.volume * EnvelopeAt(n.envelope, t, n.duration);
        }
    }
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    // Only a sum that is too loud is scaled, and as a whole, which keeps the balance between
    // notes: with a peak of 1.25, a sample of 0.5 becomes 0.4.
    if (peak > 1.0f)
        for (float& s : samples) s /= peak;
    return samples;
}

}  // namespace

Sound Make(const std::string& name, const std::vector<Note>& notes, int sampleRate) {
    return Sound(name, RateOr48k(sampleRate), Samples(notes, sampleRate));
}

Sound Deferred(const std::string& name, const std::vector<Note>& notes, int sampleRate) {
    // The notes are captured by copy because the maker may run long after the caller's vector is
    // gone.
    return Sound::Deferred(name, RateOr48k(sampleRate), Length(notes, sampleRate),
                           [notes, sampleRate] { return Samples(notes, sampleRate); });
}

}  // namespace engine::Synth
