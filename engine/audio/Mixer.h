#pragma once
// The mixer: a fixed set of voices, each playing one sound once or in a loop at its volume,
// summed into mono float samples. It knows no device; Audio feeds a device (or the dummy) from it.
#include <array>
#include <cstdint>

#include "engine/audio/Sound.h"

namespace engine {

// Names one playing voice; a handle of a voice that ended (or was taken over) matches nothing.
struct VoiceHandle {
    std::uint32_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class Mixer {
public:
    static constexpr int kVoices = 32;

    // The sound must outlive its voice (Audio keeps every sound until it closes).
    // With every voice busy the oldest one-shot gives way; loops are never taken over.
    VoiceHandle Play(const Sound* sound, float volume = 1.0f, bool loop = false);
    void Stop(VoiceHandle voice);
    void StopAll();
    void SetVolume(VoiceHandle voice, float volume);
    bool IsPlaying(VoiceHandle voice) const;
    int playingVoices() const;

    // Overwrites `count` samples with the sum of the voices and moves them on; the sum is
    // clamped to -1..1.
    void Mix(float* out, int count);
    // Moves the voices on by `count` samples as Mix would, without summing them (a device that
    // throws the sound away); deferred sounds stay unsynthesised.
    void Advance(int count);

    float masterVolume = 1.0f;

private:
    struct Voice {
        const Sound* sound = nullptr;
        std::uint32_t id = 0;
        std::size_t position = 0;
        float volume = 1.0f;
        bool loop = false;
    };
    Voice* Find(VoiceHandle voice);
    const Voice* Find(VoiceHandle voice) const;
    std::array<Voice, kVoices> voices_{};
    std::uint32_t nextId_ = 1;
};

}  // namespace engine
