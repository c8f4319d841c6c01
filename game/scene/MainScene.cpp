/*
 * Finds the asset directory and assembles the whole main scene from it. The asset root is settled
 * first, because the level catalogue and the stages load through it; then come the managers, the
 * world and the course builder, which both kinds of run share. After that the options split the
 * build: an inspection flag adds just a CourseInspector, while a normal start adds racers,
 * services, screens and, on request, a race view or an autopilot. A bad flag value logs an error
 * and requests a quit, but the build still runs on to its end.
 */
#include "game/scene/MainScene.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/progression/GameManager.h"
#include "game/progression/LevelData.h"
#include "game/progression/TLX_FirebaseController.h"
#include "game/lab/RaceRecord.h"
#include "game/race/Autopilot.h"
#include "game/race/GamePlayManager.h"
#include "game/course/LevelManager.h"
#include "game/course/StageLibrary.h"
#include "game/scene/BonusCrowd.h"
#include "game/scene/CourseInspector.h"
#include "game/puzzle/PuzzleLaunch.h"
#include "game/scene/Effects.h"
#include "game/scene/Racers.h"
#include "game/scene/Showcase.h"
#include "game/scene/World.h"
#include "game/services/ServiceSetup.h"
#include "game/store/Themes.h"
#include "game/sound/GameSounds.h"
#include "game/tools/TextParse.h"
#include "game/ui/DesktopControls.h"
#include "game/ui/Screens.h"
#include "game/ui/TLX_LoadingPanel.h"
#include "game/ui/TLX_SettingsPanel.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "BuildPaths.h"

namespace GameScene {

namespace {
// Beside the binary (a build tree or an unpacked folder), where an install puts them, then the
// source tree this binary was built from.
std::vector<std::filesystem::path> AssetRootsToTry() {
    // Candidates come in order of preference. For a binary at /opt/x/bin/game they are
    // /opt/x/bin/assets, /opt/x/share/dashderby/assets and last DD_ASSET_DIR.
    std::vector<std::filesystem::path> tried;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link can't be read, the two places relative to the binary are skipped and the
    // build-time directory is the only candidate.
    if (!ec) {
        tried.push_back(exe.parent_path() / "assets");
        tried.push_back(exe.parent_path().parent_path() / "share" / "dashderby" / "assets");
    }
    // Added unconditionally, so the list is never empty; UseDefaultAssetRoot relies on that when
    // it takes the last entry.
    tried.emplace_back(DD_ASSET_DIR);
    return tried;
}

// Either subdirectory is enough. The error_code overloads make a missing or unreadable path count
// as false instead of throwing.
bool LooksLikeAssets(const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::is_directory(dir / "levels", ec) || std::filesystem::is_directory(dir / "stages", ec);
}
}  // namespace

std::string DefaultAssetRoot() {
    for (const auto& dir : AssetRootsToTry())
        if (LooksLikeAssets(dir)) return dir.string();
    // With no match the build-time directory is returned all the same, so the caller gets a path
    // that may not exist. UseDefaultAssetRoot falls back to the same one.
    return DD_ASSET_DIR;
}

void UseDefaultAssetRoot() {
    // A root that is already set wins, which also makes repeated calls harmless.
    if (engine::Assets::HasRoot()) return;
    const std::vector<std::filesystem::path> tried = AssetRootsToTry();
    for (const auto& dir : tried) {
        if (LooksLikeAssets(dir)) {
            engine::Assets::SetRoot(dir.string());
            engine::Log::Log("assets: " + dir.string());
            return;
        }
    }
    std::string list;
    for (const auto& dir : tried) list += (list.empty() ? "" : ", ") + dir.string();
    engine::Log::Error("No asset directory found (tried " + list + "); the game starts without courses. Use --assets DIR.");
    // The last candidate becomes the root even though it failed the test, so the later
    // Assets::Path calls have a root to build on and the loads simply find nothing there.
    engine::Assets::SetRoot(tried.back().string());
}

void BuildMainScene(engine::Scene& scene, const engine::AppOptions* options) {
    UseDefaultAssetRoot();
    // Paired with the EndBuild at the bottom. No branch returns early, so the pair stays matched
    // even when a flag is rejected; keep it so when adding one.
    scene.BeginBuild();

    engine::GameObject* managers = scene.CreateGameObject("Managers");
    scene.CreateGameObject("CoroutineHandler", &managers->transform())->AddComponent<TLX_BasicCoroutineHandler>();
    scene.CreateGameObject("FirebaseController", &managers->transform())->AddComponent<TLX_FirebaseController>();
    scene.CreateGameObject("GameSounds", &managers->transform())->AddComponent<GameSounds>();

    engine::GameObject* ui = scene.CreateGameObject("UI");
    engine::GameObject* city2 = scene.CreateGameObject("City2");
    city2->SetActive(false);

    auto* gm = scene.CreateGameObject("GameManager", &managers->transform())->AddComponent<GameManager>();
    gm->ui = ui;
    gm->city2 = city2;
    // Without a readable catalogue levelData is not set here, and useLevelStages further down is
    // taken from whether it is set.
    if (auto catalogue = DataScripts::LevelData::Load(engine::Assets::Path("levels/catalogue.json")))
        gm->levelData = std::make_shared<DataScripts::LevelData>(std::move(*catalogue));

    // The world has to exist before the next lines: the themes are given its water material, the
    // game manager its sun, and the inspector or the racers its camera.
    World world = BuildWorld(scene);
    GameUI::AddThemes(scene, engine::RenderSettings::skybox, world.water->GetComponent<engine::MeshRenderer>()->sharedMaterial());
    BuildEffects(scene);
    gm->lightSource = world.sun;

    auto* gpm = scene.CreateGameObject("GamePlayManager", &managers->transform())->AddComponent<GamePlayManager>();
    gpm->stageLibrary = StageLibrary::LoadDirectory(engine::Assets::Path("stages"));
    auto* builder = scene.CreateGameObject("LevelManager")->AddComponent<LevelManager>();
    // The builder points at the library inside the GamePlayManager and holds no copy, so that
    // component must live as long as the builder uses it.
    builder->library = &gpm->stageLibrary;
    builder->useLevelStages = gm->levelData != nullptr;

    const bool describe = options && options->Has("--describe-level");
    const bool course = options && options->Has("--course");
    const bool stageView = options && options->Has("--stage");
    if (describe || course || stageView) {
        int id = 0;
        // When several inspection flags are given, --describe-level beats --course, which beats
        // --stage. With "--course 5 --stage 2" the id is 5 and the stage flag is ignored; the mode
        // below follows the same order.
        const char* flag = describe ? "--describe-level" : course ? "--course" : "--stage";
        const std::string text = options->Get(flag);
        auto* inspector = scene.CreateGameObject("CourseInspector")->AddComponent<CourseInspector>();
        inspector->mode = describe ? CourseInspector::Mode::Describe
                          : course ? CourseInspector::Mode::Photograph
                                   : CourseInspector::Mode::StageView;
        inspector->camera = world.camera;
        if (!ToolScripts::TryParseInt(text, id)) {
            engine::Log::Error(std::string(flag) + " needs " + (stageView && !describe && !course ? "a stage" : "a level") +
                               " id, not '" + text + "'");
            engine::AppSettings::RequestQuit(2);
        }
        inspector->levelId = id;
    } else {
        BuildRacers(scene, *gpm, world.camera);
        // Without options there are no flags to read service settings from, so the quiet settings
        // are used.
        GameServices::BuildServices(scene, managers->transform(),
                                    options ? GameServices::LoadSettings(*options) : GameServices::QuietSettings());
        BuildBonusCrowd(scene, *gpm);
        GameUI::BuildScreens(scene, {world.camera});
        GameUI::BuildLoadingPanel(scene);
        Puzzle::BuildPuzzleAndPilot(scene, *gm, *city2, options);
        if (options && options->Has("--settings")) GameUI::OpenSettingsAtStart(scene);
        GameUI::BuildDesktopControls(scene);
        if (options && options->Has("--race-view")) {
            const std::string text = options->Get("--race-view");
            const auto at = text.find('@');
            int id = 0;
            char* end = nullptr;
            const float d = at == std::string::npos ? 0.0f : std::strtof(text.c_str() + at + 1, &end);
            // The order matters: end is null when there is no @, and the first test then stops
            // before it is dereferenced. "29@" fails because strtof consumed nothing, and "29@5x"
            // because end stops at the x.
            if (at == std::string::npos || !ToolScripts::TryParseInt(text.substr(0, at), id) || end == text.c_str() + at + 1 || *end) {
                engine::Log::Error("--race-view needs a stage id and a distance, as in 29@5.5, not '" + text + "'");
                engine::AppSettings::RequestQuit(2);
            } else {
                AddRaceView(scene, id, d);
            }
        }
        scene.CreateGameObject("RaceRecord", &managers->transform())->AddComponent<RaceRecord>();
        // This case must come before the plain --autoplay one, which would otherwise match during
        // a replay too.
        if (options && options->Has("--autoplay") && options->replay) {
            // The replay's events drive the game; an autopilot would add its own.
            engine::Log::Warning("--autoplay is ignored while a replay plays");
        } else if (options && options->Has("--autoplay")) {
            int races = 1;
            const std::string text = options->Has("--races") ? options->Get("--races") : "1";
            // "0", "-2" and "two" are all refused, and then no autopilot is created. Without
            // --races the text is "1", so one race is played.
            if (!ToolScripts::TryParseInt(text, races) || races < 1) {
                engine::Log::Error("--races needs a whole number of races from 1, not '" + text + "'");
                engine::AppSettings::RequestQuit(2);
            } else {
                auto* pilot = scene.CreateGameObject("Autopilot", &managers->transform())->AddComponent<Autopilot>();
                pilot->races = races;
                pilot->idle = options->Has("--autoplay-idle");
                if (options->Has("--autoplay-shots")) {
                    pilot->shotsDirectory = options->Get("--autoplay-shots");
                    // Only a warning: the autopilot still plays its races and keeps the directory
                    // it was given.
                    if (options->headless) engine::Log::Warning("--autoplay-shots: nothing is drawn with --headless; no pictures");
                }
            }
        }
    }

    scene.EndBuild();
}

}  // namespace GameScene
