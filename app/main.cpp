// dashderby: the game's entry point. Picks the run mode and runs the frame loop.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/input/Replay.h"
#include "game/lab/ContentVersion.h"
#include "game/lab/Lab.h"
#include "game/scene/GameFlags.h"
#include "game/scene/MainScene.h"
#include "game/scene/Showcase.h"

// Sorts the command line into a lab run, an early exit or a game, and does its checks before the
// Application is built. Options are parsed first, a replay is loaded and matched next, and the
// scene builder is chosen last and handed to Boot. Exit code 2 means the command line or the
// replay was refused and 1 that the boot failed; a booted game returns what Run returns.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Only the first word counts, and it is dropped: "lab a b" hands the lab a and b, and the
    // lab's result becomes the exit code.
    if (!args.empty() && args[0] == "lab") return GameLab::Main(std::vector<std::string>(args.begin() + 1, args.end()));
    engine::AppOptions options;
    if (auto error = engine::ParseArgs(args, options, GameScene::GameFlags())) {
        std::fprintf(stderr, "dashderby: %s\n%s", error->c_str(), engine::UsageText(GameScene::GameFlags()).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(engine::UsageText(GameScene::GameFlags()).c_str(), stdout);
        return 0;
    }
    const bool window = !options.headless && !options.offscreen;
    // The replay check below compares against this value, so it must be set first. A headless or
    // offscreen run that neither records nor replays skips it.
    if (!options.recordFile.empty() || !options.replayFile.empty() || window)
        options.contentVersion = GameLab::ContentVersion(options.assetDir.empty() ? GameScene::DefaultAssetRoot() : options.assetDir);
    if (!options.replayFile.empty()) {
        // A bad replay is one error line and exit code 2; nothing is booted or written.
        std::string error;
        auto replay = engine::LoadReplay(options.replayFile, &error);
        if (!replay) {
            std::fprintf(stderr, "dashderby: %s\n", error.c_str());
            return 2;
        }
        if (replay->contentVersion != options.contentVersion) {
            std::fprintf(stderr, "dashderby: %s was recorded with content version %s; this build has %s and cannot replay it\n",
                         options.replayFile.c_str(), replay->contentVersion.c_str(), options.contentVersion.c_str());
            return 2;
        }
        // Leaves replay moved-from; read options.replay from here on.
        options.replay = std::make_shared<const engine::ReplayData>(std::move(*replay));
    }
    // The autopilot's own settings mean nothing without it; saying so beats ignoring them.
    if (!options.Has("--autoplay")) {
        for (const char* flag : {"--races", "--autoplay-idle", "--autoplay-shots"}) {
            if (!options.Has(flag)) continue;
            std::fprintf(stderr, "dashderby: %s works only with --autoplay\n%s", flag,
                         engine::UsageText(GameScene::GameFlags()).c_str());
            return 2;
        }
    }
    // Holds options by reference, which works because options is declared before app and outlives
    // it.
    engine::Application::SceneBuilder build = [&options](engine::Scene& scene) {
        GameScene::BuildMainScene(scene, &options);
    };
    if (!options.showcase.empty()) {
        if (!GameScene::HasShowcase(options.showcase)) {
            std::fprintf(stderr, "dashderby: no showcase named '%s' (known: %s)\n",
                         options.showcase.c_str(), GameScene::ShowcaseList().c_str());
            return 2;
        }
        // Replaces the main scene's builder and keeps its own copy of the name.
        build = [name = options.showcase](engine::Scene& scene) {
            GameScene::BuildShowcase(name, scene);
        };
    }
    engine::Application app(options);
    if (!app.Boot(build)) return 1;
    return app.Run();
}
