// The mixer and the dummy device: what a known sound puts out, for how long, how loud.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/audio/Audio.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/Sound.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

Sound Constant(const std::string& name, float value, int count) {
    Sound s;
    s.name = name;
    s.samples().assign(static_cast<std::size_t>(count), value);
    return s;
}

float Peak(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i) p = std::max(p, std::fabs(v[i]));
    return p;
}

struct DummyAudio : ::testing::Test {
    void SetUp() override { Audio::Open(false); }
    void TearDown() override { Audio::Close(); }
};

TEST(Synth, ToneHasItsLengthPitchAndEnvelope) {
    Note n;
    n.wave = Wave::Sine;
    n.frequency = 1000;
    n.duration = 0.1f;
    n.volume = 0.5f;
    n.envelope = {0.01f, 0.0f, 1.0f, 0.01f};
    const Sound s = Synth::Make("beep", {n});
    ASSERT_EQ(s.samples().size(), 4800u);  // 0.1 s at 48 kHz
    EXPECT_NEAR(s.seconds(), 0.1f, 1e-4f);
    // Silent at the start, full volume in the middle, faded at the end.
    EXPECT_NEAR(s.samples()[0], 0.0f, 1e-6f);
    EXPECT_NEAR(Peak(s.samples(), 1000, 3000), 0.5f, 0.01f);
    EXPECT_LT(Peak(s.samples(), 4790), 0.05f);
    // 1 kHz over the sustained 0.08 s: 80 upward zero crossings (give or take the edges).
    int crossings = 0;
    for (std::size_t i = 481; i < 4320; ++i)
        if (s.samples()[i - 1] < 0 && s.samples()[i] >= 0) ++crossings;
    EXPECT_NEAR(crossings, 80, 1);
}

TEST(Synth, SweepRisesAndNoiseStaysInRange) {
    Note sweep;
    sweep.wave = Wave::Square;
    sweep.frequency = 200;
    sweep.endFrequency = 800;
    sweep.duration = 0.2f;
    sweep.envelope = {0, 0, 1, 0};
    const Sound s = Synth::Make("sweep", {sweep});
    auto crossingsIn = [&](std::size_t a, std::size_t b) {
        int c = 0;
        for (std::size_t i = a + 1; i < b; ++i)
            if (s.samples()[i - 1] < 0 && s.samples()[i] >= 0) ++c;
        return c;
    };
    EXPECT_GT(crossingsIn(7200, 9600), 2 * crossingsIn(0, 2400));

    Note a, b;
    a.wave = b.wave = Wave::Noise;
    a.frequency = b.frequency = 0;
    a.volume = b.volume = 1.0f;
    a.duration = 0.05f;
    b.duration = 0.05f;
    b.start = 0.02f;  // two loud notes overlap: the sum is scaled back into range
    const Sound noise = Synth::Make("noise", {a, b});
    EXPECT_EQ(noise.samples().size(), 3360u);
    EXPECT_LE(Peak(noise.samples()), 1.0f);
    EXPECT_GT(Peak(noise.samples()), 0.5f);
    // The same seed makes the same burst: sounds are the same on every run.
    EXPECT_EQ(Synth::Make("noise", {a, b}).samples(), noise.samples());
}

TEST(Mixer, SumsVoicesAtTheirVolumesAndEndsOneShots) {
    Mixer m;
    const Sound a = Constant("a", 0.5f, 100), b = Constant("b", 0.25f, 50);
    const VoiceHandle va = m.Play(&a, 0.5f);
    const VoiceHandle vb = m.Play(&b, 1.0f);
    std::vector<float> out(120, 9.0f);
    m.Mix(out.data(), 120);
    EXPECT_FLOAT_EQ(out[0], 0.25f + 0.25f);
    EXPECT_FLOAT_EQ(out[49], 0.5f);
    EXPECT_FLOAT_EQ(out[50], 0.25f);  // b ended
    EXPECT_FLOAT_EQ(out[99], 0.25f);
    EXPECT_FLOAT_EQ(out[100], 0.0f);  // a ended; the rest is silence, not what was there
    EXPECT_FALSE(m.IsPlaying(va));
    EXPECT_FALSE(m.IsPlaying(vb));
    EXPECT_EQ(m.playingVoices(), 0);
}

TEST(Mixer, LoopsWrapClampAndStop) {
    Mixer m;
    Sound ramp;
    ramp.samples() = {0.1f, 0.2f, 0.3f};
    const VoiceHandle loop = m.Play(&ramp, 1.0f, true);
    std::vector<float> out(7);
    m.Mix(out.data(), 7);
    EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f}));
    m.Mix(out.data(), 2);
    EXPECT_FLOAT_EQ(out[0], 0.2f);  // carries on where the last block stopped
    // Loud voices together are clamped, not wrapped around.
    const Sound loud = Constant("loud", 0.9f, 10);
    m.Play(&loud);
    m.Play(&loud);
    m.Mix(out.data(), 3);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    m.SetVolume(loop, 0.0f);
    m.Stop(loop);
    EXPECT_FALSE(m.IsPlaying(loop));
    m.Stop(loop);  // again: nothing
    m.Stop(VoiceHandle{});
}

TEST(Mixer, AdvanceMovesVoicesAsMixWould) {
    Mixer mixed, advanced;
    Sound ramp;
    for (int i = 0; i < 10; ++i) ramp.samples().push_back(0.01f * static_cast<float>(i + 1));
    const Sound shot = Constant("shot", 0.1f, 25);
    const VoiceHandle a = mixed.Play(&ramp, 1, true), b = advanced.Play(&ramp, 1, true);
    const VoiceHandle sa = mixed.Play(&shot), sb = advanced.Play(&shot);
    std::vector<float> out(23);
    mixed.Mix(out.data(), 23);
    advanced.Advance(23);
    EXPECT_TRUE(advanced.IsPlaying(sb));
    mixed.Mix(out.data(), 2);
    advanced.Advance(2);  // the one-shot ends on its last sample either way
    EXPECT_EQ(mixed.IsPlaying(sa), advanced.IsPlaying(sb));
    EXPECT_FALSE(advanced.IsPlaying(sb));
    // The loops stand at the same sample: their next output matches.
    std::vector<float> x(3), y(3);
    mixed.Mix(x.data(), 3);
    advanced.Mix(y.data(), 3);
    EXPECT_EQ(x, y);
    EXPECT_TRUE(mixed.IsPlaying(a) && advanced.IsPlaying(b));
}

TEST(Mixer, FullVoicesGiveTheOldestOneShotAwayButKeepLoops) {
    Mixer m;
    const Sound s = Constant("s", 0.01f, 1000);
    const VoiceHandle music = m.Play(&s, 1.0f, true);
    std::vector<VoiceHandle> shots;
    for (int i = 1; i < Mixer::kVoices; ++i) shots.push_back(m.Play(&s));
    EXPECT_EQ(m.playingVoices(), Mixer::kVoices);
    const VoiceHandle extra = m.Play(&s);
    EXPECT_TRUE(extra);
    EXPECT_TRUE(m.IsPlaying(music));
    EXPECT_FALSE(m.IsPlaying(shots.front()));
    EXPECT_TRUE(m.IsPlaying(shots.back()));
    EXPECT_FALSE(m.Play(nullptr));
    Sound empty;
    EXPECT_FALSE(m.Play(&empty));
}

TEST_F(DummyAudio, MixesFrameLengthsOfAKnownSound) {
    EXPECT_TRUE(Audio::usingDummyDevice());
    Audio::Add(Constant("c", 0.5f, 1000));
    Audio::KeepDummyOutput(true);
    const VoiceHandle v = Audio::Play("c", 0.5f);
    ASSERT_TRUE(v);
    Audio::Update(1.0f / 60.0f);  // 800 samples
    Audio::Update(1.0f / 60.0f);
    const auto& out = Audio::dummyOutput();
    ASSERT_EQ(out.size(), 1600u);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[999], 0.25f);
    EXPECT_FLOAT_EQ(out[1000], 0.0f);
    EXPECT_FALSE(Audio::IsPlaying(v));
    // Frames that are not a whole number of samples add up without drift.
    for (int i = 0; i < 70; ++i) Audio::Update(1.0f / 70.0f);
    EXPECT_NEAR(static_cast<double>(Audio::dummySamplesMixed()), 1600.0 + 48000.0, 1.0);
    EXPECT_FALSE(Audio::Play("no such sound"));
}

TEST_F(DummyAudio, MasterVolumePauseAndCloseStopTheSound) {
    Audio::Add(Constant("c", 0.5f, 48000));
    Audio::KeepDummyOutput(true);
    const VoiceHandle v = Audio::Play("c", 1.0f, true);
    Audio::SetMasterVolume(0.5f);
    Audio::Update(0.01f);
    EXPECT_FLOAT_EQ(Audio::dummyOutput().back(), 0.25f);
    Audio::SetPaused(true);
    Audio::Update(0.01f);
    EXPECT_EQ(Audio::dummyOutput().size(), 480u);  // nothing moves while paused
    Audio::SetPaused(false);
    Audio::Update(0.01f);
    EXPECT_EQ(Audio::dummyOutput().size(), 960u);
    EXPECT_TRUE(Audio::IsPlaying(v));
    Audio::Close();
    EXPECT_FALSE(Audio::isOpen());
    EXPECT_EQ(Audio::Find("c"), nullptr);
    EXPECT_FALSE(Audio::Play(Audio::Find("c")));
}

// A deferred sound knows its length at once and comes out bit for bit as the eager one, for
// every kind of note (the noise's seed and filter state, a sweep's phase, a peak over 1).
TEST(Synth, DeferredSoundsMatchEagerOnesBitForBit) {
    Note tone, sweep, noise, loud;
    sweep.wave = Wave::Saw;
    sweep.endFrequency = 1200;
    sweep.start = 0.05f;
    noise.wave = Wave::Noise;
    noise.frequency = 900;
    noise.seed = 7;
    loud.wave = Wave::Square;
    loud.volume = 2.5f;  // normalised by its peak
    const std::vector<std::vector<Note>> cases = {{tone}, {sweep, noise}, {noise}, {loud, tone}, {}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Sound eager = Synth::Make("s", cases[i], 44100);
        const std::uint64_t before = Sound::synthesesSoFar();
        const Sound deferred = Synth::Deferred("s", cases[i], 44100);
        EXPECT_FALSE(deferred.synthesised()) << i;
        EXPECT_EQ(deferred.length(), eager.samples().size()) << i;
        EXPECT_EQ(deferred.sampleRate, 44100);
        EXPECT_FLOAT_EQ(deferred.seconds(), eager.seconds()) << i;
        EXPECT_EQ(Sound::synthesesSoFar(), before) << i;
        EXPECT_EQ(deferred.samples(), eager.samples()) << i;
        EXPECT_EQ(Sound::synthesesSoFar(), before + 1) << i;
        EXPECT_TRUE(deferred.synthesised());
    }
    // A maker that breaks its promise is fitted to the length the voices counted on.
    std::vector<std::string> errors;
    const int sink = Log::AddSink([&](LogLevel level, const std::string& t) {
        if (level == LogLevel::Error) errors.push_back(t);
    });
    const Sound shortOne = Sound::Deferred("short", 48000, 5, [] { return std::vector<float>{0.5f, 0.5f}; });
    const Sound longOne = Sound::Deferred("long", 48000, 2, [] { return std::vector<float>(9, 0.25f); });
    const Sound none = Sound::Deferred("none", 48000, 3, nullptr);
    EXPECT_EQ(shortOne.samples(), (std::vector<float>{0.5f, 0.5f, 0, 0, 0}));
    EXPECT_EQ(longOne.samples(), (std::vector<float>{0.25f, 0.25f}));
    EXPECT_EQ(none.samples(), (std::vector<float>{0, 0, 0}));
    Log::RemoveSink(sink);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[1].find("'short'"), std::string::npos) << errors[1];
}

// The dummy device counts a deferred sound off by its length without making it; a kept output
// (or a real device) has it made at play, before the mixer holds it.
TEST_F(DummyAudio, ASilentDeviceNeverSynthesisesAHeardOneDoesAtPlay) {
    Audio::Add(Sound::Deferred("d", Audio::kSampleRate, 1000, [] { return std::vector<float>(1000, 0.5f); }));
    const Sound* d = Audio::Find("d");
    const VoiceHandle silent = Audio::Play("d");
    ASSERT_TRUE(silent);
    Audio::Update(999.0f / Audio::kSampleRate);
    EXPECT_TRUE(Audio::IsPlaying(silent));
    Audio::Update(1.0f / Audio::kSampleRate);
    EXPECT_FALSE(Audio::IsPlaying(silent));  // over on its last sample, as if mixed
    EXPECT_FALSE(d->synthesised());

    Audio::KeepDummyOutput(true);
    const VoiceHandle heard = Audio::Play("d", 0.5f);
    EXPECT_TRUE(d->synthesised());
    Audio::Update(0.01f);
    ASSERT_EQ(Audio::dummyOutput().size(), 480u);
    EXPECT_FLOAT_EQ(Audio::dummyOutput()[0], 0.25f);
    EXPECT_TRUE(Audio::IsPlaying(heard));
}

TEST(AudioDevice, ADummyDeviceIsAnnouncedOnce) {
    std::vector<std::string> lines;
    const int sink = Log::AddSink([&](LogLevel, const std::string& t) { lines.push_back(t); });
    Audio::Open(false);
    Log::RemoveSink(sink);
    Audio::Close();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no sound device"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("silently"), std::string::npos) << lines[0];
}

}  // namespace
