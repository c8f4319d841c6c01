#pragma once
// A sound: mono float samples at the mixer's rate, and the synthesiser that makes them in code
// (tones, sweeps and noise bursts shaped by envelopes), so the game ships no sound files.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Sound {
    std::string name;
    int sampleRate = 48000;
    std::vector<float> samples;  // -1 .. 1, mono
    float seconds() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0.0f; }
};

enum class Wave { Sine, Square, Triangle, Saw, Noise };

// Attack, decay to the sustain level, hold, release at the end of the note.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.04f;
    float sustain = 0.7f;  // level, 0..1
    float release = 0.05f;
};

// One note of a synthesised sound. A sweep glides from `frequency` to `endFrequency`
// (exponentially, as pitch is heard); 0 keeps the pitch. Noise ignores the pitch but is
// low-passed at `frequency` (0: unfiltered).
struct Note {
    Wave wave = Wave::Sine;
    float frequency = 440.0f;
    float endFrequency = 0.0f;
    float start = 0.0f;     // seconds into the sound
    float duration = 0.1f;  // seconds, release included
    float volume = 0.5f;
    Envelope envelope;
    std::uint32_t seed = 1;  // noise
};

namespace Synth {

// Sums the notes into one sound as long as its last note; the peak is kept inside -1..1.
Sound Make(const std::string& name, const std::vector<Note>& notes, int sampleRate = 48000);
// The envelope's level `t` seconds into a note of `duration`.
float EnvelopeAt(const Envelope& envelope, float t, float duration);
// Equal-tempered pitch of a MIDI note number (69 = A4 = 440 Hz).
float Midi(int note);

}  // namespace Synth
}  // namespace engine
