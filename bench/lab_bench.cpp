// The balance lab's throughput: whole races as a lab worker plays them (a fresh boot, the
// autopilot against bots at one AI power, four races per boot), in races per second on one core.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "game/lab/LabJobs.h"

namespace {

void BM_LabRacesPerSecondPerCore(benchmark::State& state) {
    const std::string dataDir = (std::filesystem::temp_directory_path() / "dashderby-bench-lab").string();
    engine::Log::SetFilter(engine::LogLevel::Error);
    long races = 0;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        GameLab::Job job;
        job.kind = GameLab::JobKind::AiRace;
        job.a = 50;  // the middle of the AI range
        job.b = static_cast<int>(seed % 32);
        job.c = 4;
        job.seed = GameLab::MixSeed(1, {seed++});
        int finished = 0;
        std::string error;
        const bool ok = GameLab::RunJob(job, dataDir, [&](const std::string& line) {
            // Only a race that came to its end counts.
            if (line.find("\"rank\":") != std::string::npos && line.find("\"abandoned\"") == std::string::npos) ++finished;
        }, error);
        if (!ok || finished != job.c) {
            state.SkipWithError(("the races were not played: " + error).c_str());
            break;
        }
        races += finished;
    }
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    state.counters["races_per_s_per_core"] = benchmark::Counter(static_cast<double>(races), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabRacesPerSecondPerCore)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
