#pragma once
// A sound: mono float samples at the mixer's rate, and the synthesiser that makes them in code
// (tones, sweeps and noise bursts shaped by envelopes), so the game ships no sound files.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Samples can be made on first read: a sound made that way knows its length (and so its
// seconds) at once, and synthesises the samples the first time anything reads them, so a run
// that plays silently never makes them.
class Sound {
public:
    // Fills the samples of a deferred sound; it should give exactly the sound's length of them.
    using Maker = std::function<std::vector<float>()>;

    Sound() = default;
    Sound(std::string name, int sampleRate, std::vector<float> samples)
        : name(std::move(name)), sampleRate(sampleRate), samples_(std::move(samples)) {}
    // A sound of `length` samples that `make` synthesises on first read. A maker that gives
    // another count is logged and its samples cut or padded with silence to the length.
    static Sound Deferred(std::string name, int sampleRate, std::size_t length, Maker make);

    std::string name;
    int sampleRate = 48000;

    // The sample count, without synthesising.
    std::size_t length() const { return make_ ? length_ : samples_.size(); }
    float seconds() const { return sampleRate > 0 ? static_cast<float>(length()) / static_cast<float>(sampleRate) : 0.0f; }
    // Whether the samples exist yet (false for a deferred sound nothing has read).
    bool synthesised() const { return !make_; }
    // -1 .. 1, mono; a deferred sound synthesises them here the first time.
    const std::vector<float>& samples() const {
        if (make_) Synthesise();
        return samples_;
    }
    std::vector<float>& samples() {
        if (make_) Synthesise();
        return samples_;
    }
    // Deferred sounds synthesised since the process started (tests count by the difference).
    static std::uint64_t synthesesSoFar();

private:
    void Synthesise() const;
    mutable std::vector<float> samples_;
    mutable Maker make_;
    std::size_t length_ = 0;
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
// The same sound, synthesised the first time its samples are read (bit for bit the same).
Sound Deferred(const std::string& name, const std::vector<Note>& notes, int sampleRate = 48000);
// Make's sample count for the notes, without synthesising them.
std::size_t Length(const std::vector<Note>& notes, int sampleRate = 48000);
// The envelope's level `t` seconds into a note of `duration`.
float EnvelopeAt(const Envelope& envelope, float t, float duration);
// Equal-tempered pitch of a MIDI note number (69 = A4 = 440 Hz).
float Midi(int note);

}  // namespace Synth
}  // namespace engine
