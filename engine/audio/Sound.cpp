#include "engine/audio/Sound.h"

#include <algorithm>
#include <cmath>

namespace engine::Synth {
namespace {

constexpr float kTwoPi = 6.28318530718f;

float Oscillator(Wave wave, float phase) {  // phase 0..1
    switch (wave) {
        case Wave::Sine: return std::sin(kTwoPi * phase);
        case Wave::Square: return phase < 0.5f ? 1.0f : -1.0f;
        case Wave::Triangle: return phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase;
        case Wave::Saw: return 2.0f * phase - 1.0f;
        case Wave::Noise: return 0.0f;
    }
    return 0.0f;
}

}  // namespace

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
    if (e.release > 0 && t > releaseStart) level *= std::max(0.0f, (duration - t) / e.release);
    return level;
}

Sound Make(const std::string& name, const std::vector<Note>& notes, int sampleRate) {
    Sound sound;
    sound.name = name;
    sound.sampleRate = sampleRate > 0 ? sampleRate : 48000;
    const float rate = static_cast<float>(sound.sampleRate);
    float end = 0;
    for (const Note& n : notes) end = std::max(end, std::max(0.0f, n.start) + std::max(0.0f, n.duration));
    sound.samples.assign(static_cast<std::size_t>(std::ceil(end * rate)), 0.0f);
    for (const Note& n : notes) {
        if (n.duration <= 0) continue;
        const auto first = static_cast<std::size_t>(std::max(0.0f, n.start) * rate);
        const auto count = static_cast<std::size_t>(n.duration * rate);
        const float f0 = std::max(1.0f, n.frequency);
        const float f1 = n.endFrequency > 0 ? n.endFrequency : f0;
        const float ratio = f1 / f0;
        std::uint32_t state = n.seed ? n.seed : 1;
        // One-pole low-pass for noise; the coefficient follows the cut-off.
        const float alpha = n.frequency > 0 ? 1.0f - std::exp(-kTwoPi * n.frequency / rate) : 1.0f;
        float filtered = 0, phase = 0;
        for (std::size_t i = 0; i < count && first + i < sound.samples.size(); ++i) {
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
                const float f = ratio == 1.0f ? f0 : f0 * std::pow(ratio, t / n.duration);
                phase += f / rate;
                phase -= std::floor(phase);
            }
            sound.samples[first + i] += value * n.volume * EnvelopeAt(n.envelope, t, n.duration);
        }
    }
    float peak = 0;
    for (float s : sound.samples) peak = std::max(peak, std::fabs(s));
    if (peak > 1.0f)
        for (float& s : sound.samples) s /= peak;
    return sound;
}

}  // namespace engine::Synth
