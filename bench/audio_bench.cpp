// Mixing one 60 Hz frame at 48 kHz (800 samples) with 16 voices playing.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/audio/Mixer.h"
#include "engine/audio/Sound.h"

namespace {

void BM_MixSixteenVoicesOneFrame(benchmark::State& state) {
    using namespace engine;
    // Sixteen different sounds of different lengths, looped so all 16 stay busy every frame.
    std::vector<Sound> sounds;
    for (int i = 0; i < 16; ++i) {
        Note n;
        n.wave = static_cast<Wave>(i % 5);
        n.frequency = 200.0f + 50.0f * static_cast<float>(i);
        n.duration = 0.3f + 0.05f * static_cast<float>(i);
        sounds.push_back(Synth::Make("s" + std::to_string(i), {n}));
    }
    Mixer mixer;
    for (const Sound& s : sounds) mixer.Play(&s, 0.5f, true);
    std::vector<float> out(800);
    for (auto _ : state) {
        mixer.Mix(out.data(), 800);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (mixer.playingVoices() != 16) state.SkipWithError("not 16 voices playing");
}
BENCHMARK(BM_MixSixteenVoicesOneFrame);

}  // namespace
