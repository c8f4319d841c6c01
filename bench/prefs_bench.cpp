// The per-frame save: the app flushes prefs at the end of every frame, so a frame that
// touched ~20 keys (end-of-race stats, settings) must stay well inside its budget (<= 1 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"

namespace {

void BM_PrefsFlushTwentyDirtyKeys(benchmark::State& state) {
    engine::Log::SetStderr(false);
    char tmpl[] = "/tmp/prefs_bench.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    const std::string dir = tmpl;
    {
        engine::PrefsStore store;
        if (!store.Open(dir)) {
            state.SkipWithError("could not open the store");
            return;
        }
        // A lived-in save: a couple hundred keys already on disk.
        for (int i = 0; i < 200; ++i) store.SetInt("stat." + std::to_string(i), i);
        store.Flush();

        std::vector<std::string> ints, floats, strings;
        for (int i = 0; i < 14; ++i) ints.push_back("race.int." + std::to_string(i));
        for (int i = 0; i < 4; ++i) floats.push_back("race.float." + std::to_string(i));
        for (int i = 0; i < 2; ++i) strings.push_back("race.text." + std::to_string(i));

        int frame = 0;
        for (auto _ : state) {
            ++frame;
            for (const auto& k : ints) store.SetInt(k, frame);
            for (const auto& k : floats) store.SetFloat(k, static_cast<float>(frame) * 0.5f);
            for (const auto& k : strings) store.SetString(k, "ghost-" + std::to_string(frame));
            if (!store.Flush()) {
                state.SkipWithError("flush failed");
                break;
            }
        }
        state.counters["keys/flush"] = 20;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PrefsFlushTwentyDirtyKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
