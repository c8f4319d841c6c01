#pragma once
// Boots the real game headless for a race benchmark: a temporary data dir, seed 1, two
// opponents, run past the loading screen so a level can be raced at once.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/Application.h"
#include "game/progression/GameManager.h"
#include "game/race/GamePlayManager.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/scene/MainScene.h"

namespace bench {

inline std::unique_ptr<engine::Application> BootRaceGame(std::string& dataDir) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dashderby-bench-XXXXXX").string();
    dataDir = mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
    engine::AppOptions o;
    o.headless = true;
    o.seed = 1;
    o.dataDir = dataDir;
    o.quietStderr = true;
    auto app = std::make_unique<engine::Application>(o);
    app->Boot([](engine::Scene& scene) {
        // Normal races only: a season won over many races would open the bonus level (its own bench).
        TLX_FirebaseController::BonusLevelSeasons = "";
        GameScene::BuildMainScene(scene);
    });
    GamePlayManager::OpponentCount = 2;
    for (int i = 0; i < 60 * 5 && !(GameManager::Instance && GameManager::Instance->gameInitialized()); ++i) app->Step();
    for (int i = 0; i < 30; ++i) app->Step();  // past the loading screen's fade
    return app;
}

}  // namespace bench
