#pragma once
// The game's sound: named sounds added at start, played through one mixer on the system's audio
// device, or on a dummy device that mixes the same samples and throws them away (headless,
// offscreen, or no device). Everything runs on the main thread: the app tops the device's queue
// up once per frame. A deferred sound is synthesised when it is first played where it is heard
// (a device, or the dummy's kept output); the dummy device alone never synthesises.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/Sound.h"

namespace engine {

class Audio {
public:
    static constexpr int kSampleRate = 48000;
    // How far ahead of the device the queue is kept; a frame longer than this is a short gap.
    static constexpr float kLeadSeconds = 0.05f;

    // Opens the system's device, or the dummy one (always without `wantDevice`); the dummy
    // device is announced with one info line. Closes what was open first.
    static void Open(bool wantDevice);
    static void Close();
    static bool isOpen();
    static bool usingDummyDevice();

    // Keeps a sound (replacing one of the same name) for as long as the audio stays open.
    static void Add(Sound sound);
    static const Sound* Find(const std::string& name);

    // A missing name plays nothing (no voice).
    static VoiceHandle Play(const std::string& name, float volume = 1.0f, bool loop = false);
    static VoiceHandle Play(const Sound* sound, float volume = 1.0f, bool loop = false);
    // How often a sound was started since it was added (a debug view, tests).
    static int timesPlayed(const std::string& name);
    static void Stop(VoiceHandle voice);
    static void StopAll();
    static void SetVolume(VoiceHandle voice, float volume);
    static bool IsPlaying(VoiceHandle voice);
    static int playingVoices();
    static void SetMasterVolume(float volume);

    // One frame of `seconds`: the dummy device moves the voices on exactly that long (summing
    // them only while its output is kept); the real one tops its queue up to the lead. Nothing
    // moves while paused.
    static void Update(float seconds);
    // The app pauses the sound while the game is paused (minimised, unfocused).
    static void SetPaused(bool paused);
    static bool paused();

    // Tests: the dummy device keeps every sample it mixed from now on (cleared on each call).
    static void KeepDummyOutput(bool keep);
    static const std::vector<float>& dummyOutput();
    // Samples the dummy device has mixed since it opened.
    static long long dummySamplesMixed();

    static Mixer& mixer();
};

}  // namespace engine
