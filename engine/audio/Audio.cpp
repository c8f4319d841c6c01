#include "engine/audio/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"

namespace engine {
namespace {

struct State {
    bool open = false;
    bool paused = false;
    SDL_AudioDeviceID device = 0;
    Mixer mixer;
    std::map<std::string, std::unique_ptr<Sound>> sounds;
    std::map<const Sound*, int> plays;
    std::vector<float> scratch;
    bool keep = false;
    std::vector<float> kept;
    long long dummyMixed = 0;
    double dummyCarry = 0;  // fractions of a sample between frames
};

State& S() {
    static State state;
    return state;
}

void CloseDevice(State& s) {
    if (s.device) {
        SDL_ClearQueuedAudio(s.device);
        SDL_CloseAudioDevice(s.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s.device = 0;
    }
}

// The system's device, or 0 with the reason.
SDL_AudioDeviceID OpenDevice(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return 0;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    const std::string name = driver ? driver : "";
    // SDL's stand-ins play nothing (or write a file): not a device for the player.
    if (name.empty() || name == "dummy" || name == "disk") {
        why = "SDL audio driver '" + name + "'";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_AudioSpec want{};
    want.freq = Audio::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = nullptr;  // queued from the main thread
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_PauseAudioDevice(id, 0);
    return id;
}

}  // namespace

void Audio::Open(bool wantDevice) {
    Close();
    State& s = S();
    s.open = true;
    std::string why = "headless or offscreen run";
    if (wantDevice) s.device = OpenDevice(why);
    if (s.device)
        Log::Log(std::string("audio: ") + (SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + " device, " +
                 std::to_string(kSampleRate) + " Hz");
    else
        Log::Log("audio: no sound device (" + why + "); the game plays silently");
}

void Audio::Close() {
    State& s = S();
    CloseDevice(s);
    s.mixer.StopAll();
    s.mixer.masterVolume = 1.0f;
    s.sounds.clear();
    s.plays.clear();
    s.open = false;
    s.paused = false;
    s.keep = false;
    s.kept.clear();
    s.dummyMixed = 0;
    s.dummyCarry = 0;
}

bool Audio::isOpen() { return S().open; }
bool Audio::usingDummyDevice() { return S().open && S().device == 0; }

void Audio::Add(Sound sound) {
    if (sound.name.empty()) return;
    State& s = S();
    auto& slot = s.sounds[sound.name];
    // A sound in play keeps its samples: replace in place only when nothing plays it.
    if (slot) {
        s.mixer.StopAll();
        *slot = std::move(sound);
    } else {
        slot = std::make_unique<Sound>(std::move(sound));
    }
    s.plays[slot.get()];  // the counter exists before the first play: no allocation then
}

const Sound* Audio::Find(const std::string& name) {
    auto it = S().sounds.find(name);
    return it == S().sounds.end() ? nullptr : it->second.get();
}

VoiceHandle Audio::Play(const std::string& name, float volume, bool loop) { return Play(Find(name), volume, loop); }

VoiceHandle Audio::Play(const Sound* sound, float volume, bool loop) {
    if (!S().open) return {};
    // A sound that will be heard is synthesised now, before a voice holds it; the dummy
    // device only counts samples off, so a silent run never synthesises.
    if (sound && (S().device || S().keep)) sound->samples();
    const VoiceHandle voice = S().mixer.Play(sound, volume, loop);
    if (voice) ++S().plays[sound];
    return voice;
}

int Audio::timesPlayed(const std::string& name) {
    auto it = S().plays.find(Find(name));
    return it == S().plays.end() ? 0 : it->second;
}

void Audio::Stop(VoiceHandle voice) { S().mixer.Stop(voice); }
void Audio::StopAll() { S().mixer.StopAll(); }
void Audio::SetVolume(VoiceHandle voice, float volume) { S().mixer.SetVolume(voice, volume); }
bool Audio::IsPlaying(VoiceHandle voice) { return S().mixer.IsPlaying(voice); }
int Audio::playingVoices() { return S().mixer.playingVoices(); }
void Audio::SetMasterVolume(float volume) { S().mixer.masterVolume = std::clamp(volume, 0.0f, 1.0f); }
Mixer& Audio::mixer() { return S().mixer; }

void Audio::Update(float seconds) {
    State& s = S();
    if (!s.open || s.paused || !(seconds > 0)) return;
    int count;
    if (s.device) {
        const auto queued = static_cast<int>(SDL_GetQueuedAudioSize(s.device) / sizeof(float));
        count = static_cast<int>(kLeadSeconds * kSampleRate) - queued;
    } else {
        const double exact = static_cast<double>(seconds) * kSampleRate + s.dummyCarry;
        // Frame lengths in float are a hair short of whole samples (0.01 s is 479.99998).
        count = static_cast<int>(std::floor(exact + 1e-3));
        s.dummyCarry = exact - count;
        // A stalled frame (a debugger, a slow first frame) does not mix minutes of silence.
        count = std::min(count, kSampleRate);
    }
    if (count <= 0) return;
    if (!s.device && !s.keep) {
        // Nobody hears the dummy device: the voices move on, nothing is summed.
        s.mixer.Advance(count);
        s.dummyMixed += count;
        return;
    }
    if (s.scratch.size() < static_cast<std::size_t>(count)) s.scratch.resize(static_cast<std::size_t>(count));
    s.mixer.Mix(s.scratch.data(), count);
    if (s.device) {
        SDL_QueueAudio(s.device, s.scratch.data(), static_cast<Uint32>(count * sizeof(float)));
    } else {
        s.dummyMixed += count;
        if (s.keep) s.kept.insert(s.kept.end(), s.scratch.begin(), s.scratch.begin() + count);
    }
}

void Audio::SetPaused(bool paused) {
    State& s = S();
    if (s.paused == paused) return;
    s.paused = paused;
    if (s.device) {
        SDL_PauseAudioDevice(s.device, paused ? 1 : 0);
        // What was queued would play stale on return.
        if (paused) SDL_ClearQueuedAudio(s.device);
    }
}

bool Audio::paused() { return S().paused; }

void Audio::KeepDummyOutput(bool keep) {
    S().keep = keep;
    S().kept.clear();
}

const std::vector<float>& Audio::dummyOutput() { return S().kept; }
long long Audio::dummySamplesMixed() { return S().dummyMixed; }

}  // namespace engine
