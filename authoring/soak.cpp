// dd_soak: plays N autopilot races in one process and watches its memory. Peak resident memory
// is taken once the first tenth of the races is done (pools, caches and atlases are full by
// then) and again at the end; growing by more than the allowance between the two fails the run.
//   dd_soak --races 1000 [--seed 1] [--data-dir DIR] [--allow-mb 5]
// The races' JSON lines go to standard output as with --autoplay; the soak's lines to stderr.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/app/Application.h"
#include "engine/core/Engine.h"
#include "game/progression/SeasonManager.h"
#include "game/scene/GameFlags.h"
#include "game/scene/MainScene.h"
#include "game/tools/TextParse.h"

namespace {

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // kilobytes on Linux
}

int Usage() {
    std::fputs("usage: dd_soak --races N [--seed S] [--data-dir DIR] [--allow-mb MB]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int races = 0, seed = 1, allowMb = 5;
    std::string dataDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        bool ok = true;
        if (a == "--races") ok = ToolScripts::TryParseInt(argv[i + 1], races) && races >= 10;
        else if (a == "--seed") ok = ToolScripts::TryParseInt(argv[i + 1], seed) && seed >= 0;
        else if (a == "--allow-mb") ok = ToolScripts::TryParseInt(argv[i + 1], allowMb) && allowMb >= 0;
        else if (a == "--data-dir") dataDir = argv[i + 1];
        else ok = false;
        if (!ok) return Usage();
    }
    if (races < 10 || argc % 2 == 0) return Usage();
    std::string temp;
    if (dataDir.empty()) {
        char tmpl[] = "/tmp/dd-soak-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        dataDir = temp = tmpl;
    }

    engine::AppOptions options;
    options.headless = true;
    options.quietStderr = true;
    options.seed = static_cast<std::uint64_t>(seed);
    options.dataDir = dataDir;
    options.game["--autoplay"] = "";
    options.game["--races"] = std::to_string(races);
    engine::Application app(options);
    if (!app.Boot([&options](engine::Scene& scene) { GameScene::BuildMainScene(scene, &options); })) return 1;

    const int tenth = races / 10;
    int done = 0;
    long peakAtTenth = 0;
    SeasonManager::Instance().OnGameFinishProcessed.Add([&](LevelRef, int) {
        ++done;
        if (done == tenth) {
            peakAtTenth = PeakRssKb();
            std::fprintf(stderr, "soak: after %d races: peak memory %.1f MB\n", done, peakAtTenth / 1024.0);
        }
    });
    while (!engine::AppSettings::quitRequested) app.Step();
    const long peakAtEnd = PeakRssKb();
    const int exitCode = engine::AppSettings::exitCode;
    app.Shutdown();
    if (!temp.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(temp, ec);
    }
    std::fprintf(stderr, "soak: after %d races: peak memory %.1f MB\n", done, peakAtEnd / 1024.0);
    if (exitCode != 0 || done < races) {
        std::fprintf(stderr, "soak: FAILED: the autopilot stopped after %d of %d races (exit code %d)\n", done, races, exitCode);
        return 1;
    }
    const double grownMb = (peakAtEnd - peakAtTenth) / 1024.0;
    if (grownMb > allowMb) {
        std::fprintf(stderr, "soak: FAILED: peak memory grew by %.1f MB between race %d and race %d (allowed %d MB)\n", grownMb,
                     tenth, races, allowMb);
        return 1;
    }
    std::fprintf(stderr, "soak: passed: peak memory grew by %.1f MB between race %d and race %d (allowed %d MB)\n", grownMb, tenth,
                 races, allowMb);
    return 0;
}
