/*
 * Runs a fixed pool of voices and sums them into a mono buffer. A null sound marks a free slot;
 * Play fills one and returns its fresh id, which the other calls search for on each use. Mix and
 * Advance both move the positions and free a one-shot's slot when its samples run out, so a caller
 * can use either for a given stretch of time.
 */
#include "engine/audio/Mixer.h"

#include <algorithm>

namespace engine {

VoiceHandle Mixer::Play(const Sound* sound, float volume, bool loop) {
    // An empty sound must not get a voice: looping, it would never make progress in Mix's while
    // loop, and Advance would take a remainder by zero.
    if (!sound || sound->length() == 0) return {};
    Voice* slot = nullptr;
    for (Voice& v : voices_)
        if (!v.sound) {
            slot = &v;
            break;
        }
    if (!slot) {
        // The one-shot that started first (lowest id) has had the most of its say.
        for (Voice& v : voices_)
            if (!v.loop && (!slot || v.id < slot->id)) slot = &v;
        if (!slot) return {};
    }
    // Id 0 means no voice, so the counter skips it after wrapping round.
    if (nextId_ == 0) nextId_ = 1;
    *slot = Voice{sound, nextId_++, 0, std::max(0.0f, volume), loop};
    return {slot->id};
}

Mixer::Voice* Mixer::Find(VoiceHandle handle) {
    if (!handle) return nullptr;
    for (Voice& v : voices_)
        if (v.sound && v.id == handle.id) return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::Find(VoiceHandle handle) const {
    return const_cast<Mixer*>(this)->Find(handle);
}

void Mixer::Stop(VoiceHandle handle) {
    if (Voice* v = Find(handle)) *v = Voice{};
}

void Mixer::StopAll() { voices_.fill(Voice{}); }

void Mixer::SetVolume(VoiceHandle handle, float volume) {
    if (Voice* v = Find(handle)) v->volume = std::max(0.0f, volume);
}

bool Mixer::IsPlaying(VoiceHandle handle) const { return Find(handle) != nullptr; }

int Mixer::playingVoices() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.sound != nullptr; }));
}

void Mixer::Mix(float* out, int count) {
    if (count <= 0) return;
    std::fill(out, out + count, 0.0f);
    const auto n = static_cast<std::size_t>(count);
    for (Voice& v : voices_) {
        if (!v.sound) continue;
        // A deferred sound's samples are made here at the latest (Audio makes them at play).
        const std::vector<float>& samples = v.sound->samples();
        const float* src = samples.data();
        const std::size_t length = samples.size();
        const float gain = v.volume * masterVolume;
        std::size_t done = 0;
        while (done < n) {
            // Each run ends with the buffer or with the sound, whichever comes first. A 100-sample
            // loop at position 90, asked for 30, adds 10, rewinds, then adds 20.
            const std::size_t run = std::min(n - done, length - v.position);
            const float* s = src + v.position;
            float* d = out + done;
            for (std::size_t i = 0; i < run; ++i) d[i] += s[i] * gain;
            done += run;
            v.position += run;
            if (v.position >= length) {
                if (!v.loop) {
                    v = Voice{};
                    break;
                }
                v.position = 0;
            }
        }
    }
    // Clamped only after the last voice is added, so voices of opposite sign can cancel first.
    for (std::size_t i = 0; i < n; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Mixer::Advance(int count) {
    if (count <= 0) return;
    const auto n = static_cast<std::size_t>(count);
    for (Voice& v : voices_) {
        if (!v.sound) continue;
        const std::size_t length = v.sound->length();
        if (v.loop) {
            // Lands where Mix does by rewinding: position 90 plus 30 in a 100-sample loop gives
            // 20.
            v.position = (v.position + n) % length;
        } else if (v.position + n >= length) {
            v = Voice{};
        } else {
            v.position += n;
        }
    }
}

}  // namespace engine
