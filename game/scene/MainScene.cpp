#include "game/scene/MainScene.h"

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "game/progression/GameManager.h"
#include "game/progression/LevelData.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/race/GamePlayManager.h"
#include "game/scene/BootLoader.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"

namespace GameScene {

void UseDefaultAssetRoot() {
    if (engine::Assets::HasRoot()) return;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const auto besideBinary = exe.parent_path() / "assets";
        if (std::filesystem::is_directory(besideBinary / "levels", ec)) {
            engine::Assets::SetRoot(besideBinary.string());
            return;
        }
    }
    engine::Assets::SetRoot(DD_ASSET_DIR);
}

void BuildMainScene(engine::Scene& scene) {
    UseDefaultAssetRoot();
    scene.BeginBuild();

    engine::GameObject* managers = scene.CreateGameObject("Managers");
    scene.CreateGameObject("CoroutineHandler", &managers->transform())->AddComponent<TLX_BasicCoroutineHandler>();
    scene.CreateGameObject("FirebaseController", &managers->transform())->AddComponent<TLX_FirebaseController>();

    engine::GameObject* ui = scene.CreateGameObject("UI");
    engine::GameObject* hearts = scene.CreateGameObject("Hearts", &ui->transform());
    engine::GameObject* city2 = scene.CreateGameObject("City2");
    city2->SetActive(false);

    auto* gm = scene.CreateGameObject("GameManager", &managers->transform())->AddComponent<GameManager>();
    gm->ui = ui;
    gm->city2 = city2;
    gm->h1 = scene.CreateGameObject("h1", &hearts->transform());
    gm->h2 = scene.CreateGameObject("h2", &hearts->transform());
    gm->h3 = scene.CreateGameObject("h3", &hearts->transform());
    if (auto catalogue = DataScripts::LevelData::Load(engine::Assets::Path("levels/catalogue.json")))
        gm->levelData = std::make_shared<DataScripts::LevelData>(std::move(*catalogue));

    scene.CreateGameObject("GamePlayManager", &managers->transform())->AddComponent<GamePlayManager>();
    scene.CreateGameObject("Boot", &managers->transform())->AddComponent<BootLoader>();

    scene.EndBuild();
}

}  // namespace GameScene
