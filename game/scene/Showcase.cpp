#include "game/scene/Showcase.h"
#include "game/store/StoreShowcase.h"

#include <algorithm>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/TextMesh.h"
#include "game/course/LevelManager.h"
#include "game/course/qo_stage.h"
#include "game/progression/GameManager.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/race/PlayerControllerInputSystem.h"
#include "game/scene/MainScene.h"
#include "game/scene/World.h"
#include "game/ui/TLX_SearchingUi.h"
#include "game/ui/TLX_UiManager.h"
#include "game/scene/Characters.h"
#include "game/scene/UiSampleSheet.h"

namespace GameScene {
namespace {

using engine::Color;
using engine::Material;
using engine::Mesh;
using engine::Quaternion;
using engine::Vector3;

std::shared_ptr<Material> Lit(Color c) {
    auto m = Material::Create("Lit");
    m->SetColor("_Color", c);
    return m;
}

engine::GameObject* Shape(engine::Scene& scene, const char* name, std::shared_ptr<Mesh> mesh,
                          std::shared_ptr<Material> material, Vector3 position, Vector3 euler = {},
                          engine::Transform* parent = nullptr) {
    engine::GameObject* go = scene.CreateGameObject(name, parent);
    go->transform().SetLocalPosition(position);
    go->transform().SetLocalRotation(Quaternion::Euler(euler));
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->SetSharedMaterial(std::move(material));
    return go;
}

// The real game, led straight from the loading screen into a race: the HUD counts down, then
// the runner runs as if the screen were held.
class HudStaging : public engine::Component {
public:
    void Update() override {
        GameManager* gm = GameManager::Instance.get();
        GamePlayManager* race = GamePlayManager::Instance.get();
        TLX_UiManager* screens = TLX_UiManager::Instance.get();
        if (!gm || !race || !screens) return;
        if (!searched_ && gm->gameInitialized()) {
            searched_ = true;
            race->StartSearching(false);
            screens->ShowPanel(UiPanelType::GamePlay);
        }
        if (searched_ && race->isGameStarted)
            if (auto* input = scene().FindObjectOfType<PlayerControllerInputSystem>()) input->_isMovePressed = true;
    }

private:
    bool searched_ = false;
};

// Starts the search for opponents once the game has loaded and keeps its screen up: the
// hand-over to the race is dropped, so a picture can be taken at any moment after the reveals.
class SearchStager : public engine::Component {
public:
    void Update() override {
        const GameManager* gm = GameManager::Instance.get();
        GamePlayManager* race = GamePlayManager::Instance.get();
        if (started_ || !gm || !gm->gameInitialized() || !race) return;
        if (readyAt_ < 0) readyAt_ = engine::Time::time();
        if (engine::Time::time() - readyAt_ < 0.3f) return;
        started_ = true;
        race->StartSearching(false);
        if (TLX_UiManager* screens = TLX_UiManager::Instance.get())
            if (TLX_SearchingUi* search = screens->searchingUi.get()) search->_searchCompletedAction = nullptr;
    }

private:
    bool started_ = false;
    float readyAt_ = -1;
};

// Plays the real game to a finish: one race of season 3 (three racers), started through the
// search and the countdown and ended the way a race ends, the player first with two lives left or last behind both bots.
class FinishStaging : public engine::Component {
public:
    bool won = true;
    void Update() override {
        GameManager* gm = GameManager::Instance.get();
        GamePlayManager* race = GamePlayManager::Instance.get();
        if (!gm || !race || !gm->gameInitialized() || step_ > 1) return;
        if (since_ < 0) since_ = engine::Time::time();
        const float t = engine::Time::time() - since_;
        if (step_ == 0 && t > 0.2f) {
            // Through the search screen and the countdown, as in play.
            race->StartSearching(false);
            step_ = 1;
        } else if (step_ == 1 && race->isGameStarted) {
            const int last = LevelManager::Instance ? static_cast<int>(LevelManager::Instance->_stages.size()) - 1 : 0;
            for (const auto& ref : race->GetActiveActors()) {
                TLX_ActorControllerBase* racer = ref.get();
                if (!racer || racer->IsPlayer != won) continue;
                racer->CurrentStageIndex = last;
                racer->StageCompleted();
            }
            GameManager::health = 2;
            step_ = 2;
        }
    }

private:
    int step_ = 0;
    float since_ = -1;
};

void BuildFinishShowcase(engine::Scene& scene, bool won) {
    // A fixed season; the showcase plays the real game, so run it with its own --data-dir.
    engine::PlayerPrefs::SetInt("CurrentSeason", 3);
    engine::PlayerPrefs::SetInt("CurrentStage", 0);
    BuildMainScene(scene, nullptr);
    scene.CreateGameObject("FinishStaging")->AddComponent<FinishStaging>()->won = won;
}

// Lays a course of one stage and walks the player's runner to a distance on it, where the race
// camera follows it as in a race. The race is held from starting, so nothing throws it down.
class RaceViewStaging : public engine::Component {
public:
    int stageId = 0;
    float distance = 0;
    void Update() override {
        GameManager* gm = GameManager::Instance.get();
        GamePlayManager* race = GamePlayManager::Instance.get();
        PlayerController* player = PlayerController::Instance.get();
        if (!gm || !race || !player || !gm->gameInitialized()) return;
        if (step_ == 0) {
            if (!race->stageLibrary.FindObstacle(stageId)) {
                engine::Log::Error("--race-view: no obstacle stage with id " + std::to_string(stageId));
                engine::AppSettings::RequestQuit(2);
                step_ = 3;
                return;
            }
            auto level = std::make_shared<Level>();
            level->levelId = -stageId - 1;
            level->obstacleIds = {stageId};
            race->InitializeLevel(0, level);
            if (TLX_UiManager* screens = TLX_UiManager::Instance.get()) screens->ShowPanel(UiPanelType::GamePlay);
            player->SetCurrentStage(1);
            step_ = 1;
            return;
        }
        qo_stage* stage = player->CurrentStage();
        if (!stage || step_ > 2) return;
        if (step_ == 1) {
            // The camera rig jumps to the stage as it would have followed the runner there.
            step_ = 2;
            walked_ = 0;
            if (engine::Camera* camera = race->gameCamera.get())
                if (engine::Transform* rig = camera->transform().parent()) {
                    const engine::SplineSample s = stage->GetSplineResultForDistance(0);
                    rig->SetPosition(s.position + Quaternion::LookRotation(s.forward) * stage->cameraData.positionOffset);
                    rig->SetRotation(Quaternion::LookRotation(s.forward) * stage->cameraData.rotationOffset);
                }
        }
        // The countdown is not let start the race, so no obstacle throws the runner down.
        race->isGameStarted = false;
        // The runner walks there at the racer's pace, so it passes through what it would touch.
        walked_ = std::min({walked_ + player->actorSpeed * engine::Time::deltaTime(), distance, stage->StageLength()});
        player->CurrentDistanceInStage = walked_;
        const engine::SplineSample s = stage->GetSplineResultForDistance(player->CurrentDistanceInStage);
        player->transform().SetPosition(s.position);
        if (s.forward.sqrMagnitude() > 1e-10f) player->transform().SetRotation(Quaternion::LookRotation(s.forward));
    }

private:
    int step_ = 0;
    float walked_ = 0;
};

}  // namespace

void AddRaceView(engine::Scene& scene, int stageId, float distance) {
    auto* staging = scene.CreateGameObject("RaceViewStaging")->AddComponent<RaceViewStaging>();
    staging->stageId = stageId;
    staging->distance = distance;
}

bool HasShowcase(const std::string& name) {
    return name == "scene" || name == "ui" || name == "characters" || name == "hud" || name == "search" ||
           name == "finish-won" || name == "finish-lost" || GameUI::HasStoreShowcase(name);
}

std::string ShowcaseList() {
    return "scene, ui, characters, hud, search, finish-won, finish-lost, store-shirts, store-dances, store-characters, spinner, settings, themes, theme-0..theme-4, reward-panel, coin-flight";
}

void BuildShowcase(const std::string& name, engine::Scene& scene) {
    if (name == "scene") {
        BuildCourseShowcase(scene);
        return;
    }
    if (name == "ui") {
        BuildUiSampleSheet(scene);
        return;
    }
    if (name == "characters") {
        Characters::BuildShowcase(scene);
        return;
    }
    if (name == "hud") {
        BuildMainScene(scene);
        scene.CreateGameObject("HudStaging")->AddComponent<HudStaging>();
        return;
    }
    if (name == "search") {
        // The real main scene with both bots racing; the search runs about 3.5 s after start.
        GamePlayManager::OpponentCount = 2;
        BuildMainScene(scene);
        scene.BeginBuild();
        scene.CreateGameObject("SearchStager")->AddComponent<SearchStager>();
        scene.EndBuild();
        return;
    }
    if (name == "finish-won" || name == "finish-lost") {
        BuildFinishShowcase(scene, name == "finish-won");
        return;
    }
    if (GameUI::HasStoreShowcase(name)) {
        GameUI::BuildStoreShowcase(name, scene);
        return;
    }
    engine::Log::Error("no showcase named '" + name + "'");
}

void BuildCourseShowcase(engine::Scene& scene) {
    scene.BeginBuild();

    // The game's own sky, sun, water and camera; this view sits higher and looks further on.
    const World world = BuildWorld(scene);
    engine::RenderSettings::fogStartDistance = 45.0f;
    engine::RenderSettings::fogEndDistance = 190.0f;
    world.camera->transform().SetPosition({0, 7.5f, -10});
    world.camera->transform().LookAt({0, 0.5f, 9});
    if (auto* cam = world.camera->GetComponent<engine::Camera>()) {
        cam->fieldOfView = 60;
        cam->farClipPlane = 400;
    }
    world.water->transform().SetPosition({0, -2.2f, 60});

    // A banner over the road: the world's text.
    engine::GameObject* banner = scene.CreateGameObject("Banner");
    banner->transform().SetPosition({0, 4.2f, 30});
    auto* sign = banner->AddComponent<engine::TextMesh>();
    sign->text = "DASH DERBY";
    sign->characterSize = 1.6f;
    sign->color = {1.0f, 0.86f, 0.25f, 1};

    // The course: road tiles in alternating pastels with white rails.
    engine::GameObject* course = scene.CreateGameObject("Course");
    auto tileA = Lit({0.97f, 0.74f, 0.82f});
    auto tileB = Lit({0.74f, 0.82f, 0.99f});
    auto rail = Lit({0.97f, 0.97f, 0.95f});
    auto tile = Mesh::Box({6, 0.8f, 10});
    auto railMesh = Mesh::Box({0.35f, 0.5f, 10});
    for (int i = 0; i < 8; ++i) {
        const float z = 5.0f + 10.0f * static_cast<float>(i);
        Shape(scene, "Road", tile, i % 2 ? tileB : tileA, {0, -0.4f, z}, {}, &course->transform());
        for (float side : {-1.0f, 1.0f})
            Shape(scene, "Rail", railMesh, rail, {side * 3.15f, 0.25f, z}, {},
                  &course->transform());
    }

    // Obstacles in strong toy colours.
    auto orange = Lit({1.0f, 0.62f, 0.30f});
    auto yellow = Lit({1.0f, 0.86f, 0.35f});
    auto teal = Lit({0.35f, 0.85f, 0.78f});
    auto violet = Lit({0.68f, 0.55f, 0.95f});
    Shape(scene, "Pillar", Mesh::Cylinder(0.6f, 3.0f, 32), orange, {-1.4f, 1.5f, 14}, {},
          &course->transform());
    Shape(scene, "Sweeper", Mesh::Cylinder(0.25f, 5.2f, 24), yellow, {0.8f, 1.5f, 14}, {0, 20, 90},
          &course->transform());
    Shape(scene, "Ball", Mesh::Sphere(0.9f, 32, 20), teal, {1.6f, 0.9f, 24}, {},
          &course->transform());
    Shape(scene, "Ball", Mesh::Sphere(0.7f, 32, 20), violet, {-1.8f, 0.7f, 29}, {},
          &course->transform());
    Shape(scene, "Ball", Mesh::Sphere(0.6f, 32, 20), orange, {0.2f, 0.6f, 33}, {},
          &course->transform());
    Shape(scene, "Ramp", Mesh::Wedge({5.4f, 1.6f, 6}), yellow, {0, 0.8f, 44}, {},
          &course->transform());
    Shape(scene, "Block", Mesh::Box({2.2f, 2.2f, 2.2f}), violet, {-1.7f, 1.1f, 58}, {0, 25, 0},
          &course->transform());
    Shape(scene, "Block", Mesh::Box({1.6f, 1.6f, 1.6f}), teal, {1.9f, 0.8f, 64}, {0, -15, 0},
          &course->transform());

    // Three racers at the start line.
    auto bodyMesh = Mesh::Capsule(0.42f, 1.5f, 24, 8);
    auto headMesh = Mesh::Sphere(0.36f, 24, 16);
    auto skin = Lit({1.0f, 0.86f, 0.74f});
    const Color shirts[3] = {{0.95f, 0.35f, 0.40f}, {0.35f, 0.62f, 0.98f}, {0.45f, 0.85f, 0.45f}};
    const float lanes[3] = {0.0f, -1.9f, 1.9f};
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* racer = scene.CreateGameObject("Racer");
        racer->transform().SetPosition({lanes[i], 0, i == 0 ? 3.0f : 4.2f});
        Shape(scene, "Body", bodyMesh, Lit(shirts[i]), {0, 0.75f, 0}, {}, &racer->transform());
        Shape(scene, "Head", headMesh, skin, {0, 1.75f, 0}, {}, &racer->transform());
    }

    // A little spray off the sweeper so the scene shows particles too.
    engine::GameObject* spray = scene.CreateGameObject("Spray", &course->transform());
    spray->transform().SetPosition({2.8f, 2.6f, 14});
    spray->transform().SetRotation(Quaternion::Euler(-60, 0, 0));
    auto* ps = spray->AddComponent<engine::ParticleSystem>();
    ps->emissionRate = 40;
    ps->startSpeedMin = 2.5f;
    ps->startSpeedMax = 4.0f;
    ps->startLifetimeMin = 0.8f;
    ps->startLifetimeMax = 1.4f;
    ps->startSizeMin = 0.15f;
    ps->startSizeMax = 0.3f;
    ps->gravityModifier = 0.6f;
    ps->sizeAtEnd = 0.3f;
    ps->colorOverLifetime = {{0, {1, 1, 1, 0.9f}}, {1, {0.7f, 0.9f, 1, 0}}};

    scene.EndBuild();
}

}  // namespace GameScene
