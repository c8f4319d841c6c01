// dashderby: the game's entry point. Picks the run mode and runs the frame loop.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "game/scene/MainScene.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    engine::AppOptions options;
    if (auto error = engine::ParseArgs(args, options)) {
        std::fprintf(stderr, "dashderby: %s\n%s", error->c_str(), engine::UsageText().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(engine::UsageText().c_str(), stdout);
        return 0;
    }
    if (!options.headless) {
        std::fputs("dashderby: this build has no window yet; running headless in real time "
                   "(Ctrl-C stops; --headless runs as fast as it can)\n",
                   stderr);
    }
    engine::Application app(options);
    if (!app.Boot(GameScene::BuildMainScene)) return 1;
    return app.Run();
}
