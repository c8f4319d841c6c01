// Building courses, sampling stage paths and stepping a built course's physics.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/course/LevelManager.h"
#include "game/course/StageComponents.h"
#include "game/course/StageLibrary.h"
#include "game/course/qo_stage.h"
#include "game/traversal/AnimationScript.h"
#include "BuildPaths.h"

namespace {

using namespace engine;

// The game's own stages when they exist, else the test fixtures.
const StageLibrary& Library() {
    // The static initialiser runs on the first call and later calls reuse its result. Course's
    // constructor makes that call, so reading the stage files falls in a benchmark's setup, not in
    // its timed loop.
    static const StageLibrary lib = [] {
        Log::SetFilter(LogLevel::Warning);
        Course::RegisterStageComponents();
        const std::string game = std::string(DD_ASSET_DIR) + "/stages";
        StageLibrary l = StageLibrary::LoadDirectory(std::filesystem::exists(game) ? game : std::string(DD_TEST_FIXTURES) + "/stages");
        return l;
    }();
    return lib;
}

// Takes the library's first three stages, wrapping round when there are fewer: two stages give the
// first, the second, then the first again. With an empty library the loop condition fails before
// the modulo, and the level has no obstacles.
LevelRef ThreeObstacles(int id) {
    auto level = std::make_shared<Level>();
    level->levelId = id;
    const auto& stages = Library().stages;
    for (std::size_t i = 0; i < 3 && !stages.empty(); ++i) level->obstacleIds.push_back(stages[i % stages.size()].stageId);
    return level;
}

// The scene has to be current before the builder is created in it. The library pointer refers to
// the static in Library(), which outlives each Course.
struct Course {
    Scene scene;
    LevelManager* builder = nullptr;
    Course() {
        Time::Reset();
        Scene::SetCurrent(&scene);
        builder = scene.CreateGameObject("LevelManager")->AddComponent<LevelManager>();
        builder->library = &Library();
    }
};

void BM_BuildThreeObstacleCourse(benchmark::State& state) {
    Course c;
    int id = 1;
    for (auto _ : state) {
        c.builder->CreateLevel(ThreeObstacles(id++), false);
        state.PauseTiming();
        c.scene.Frame(0);  // the old course goes at the end of a frame
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildThreeObstacleCourse)->Unit(benchmark::kMillisecond);

void BM_ProjectOnStagePath(benchmark::State& state) {
    Course c;
    c.builder->CreateLevel(ThreeObstacles(1), false);
    qo_stage* stage = c.builder->GetStage(1);
    // A fixed seed gives each run the same sequence of points.
    RandomGenerator rng(3);
    for (auto _ : state) {
        // Shifting the point up to 1.5 sideways and 0.5 up makes Project search from beside the
        // curve. Picking the point is part of the measured time.
        const Vector3 p = stage->splineComputer->EvaluatePosition(rng.Value()) + Vector3(rng.Range(-1.5f, 1.5f), 0.5f, 0);
        benchmark::DoNotOptimize(stage->splineComputer->Project(p));
    }
}
BENCHMARK(BM_ProjectOnStagePath);

// One fixed step: scenery animated, three racer capsules moved along the course, the world stepped.
void BM_PhysicsStepOfBuiltCourse(benchmark::State& state) {
    Course c;
    c.builder->CreateLevel(ThreeObstacles(1), false);
    // This switch is global, so it is turned back on after the loop.
    Physics::SetAutoSimulation(false);
    std::vector<Transform*> racers;
    for (int i = 0; i < 3; ++i) {
        GameObject* racer = c.scene.CreateGameObject("Racer");
        GameObject* inner = c.scene.CreateGameObject("Inner", &racer->transform());
        auto* body = inner->AddComponent<Rigidbody>();
        // Without gravity and with every axis frozen, the body goes only where the loop moves its
        // parent.
        body->SetUseGravity(false);
        body->SetConstraints(RigidbodyConstraints::FreezeAll);
        auto* capsule = inner->AddComponent<CapsuleCollider>();
        capsule->SetRadius(0.3f);
        capsule->SetHeight(1.0f);
        capsule->SetCenter({0, 0.5f, 0});
        racers.push_back(&racer->transform());
    }
    c.scene.Frame(0);
    const auto scripts = c.scene.FindObjectsOfType<ToolScripts::AnimationScript>();
    qo_stage* stage = c.builder->GetStage(1);
    float t = 0;
    for (auto _ : state) {
        t += 0.02f;
        // The loop runs no scene frames, so the scripts are ticked by hand.
        for (auto* s : scripts) s->Tick(0.02f);
        for (std::size_t i = 0; i < racers.size(); ++i) {
            // Racers start a tenth of the path apart and wrap at its end: at t = 17 the third has
            // 0.85 + 0.2 = 1.05, so 0.05.
            const double percent = std::fmod(t * 0.05 + 0.1 * static_cast<double>(i), 1.0);
            racers[i]->SetPosition(stage->splineComputer->EvaluatePosition(percent) +
                                   Vector3(static_cast<float>(i) - 1.0f, 0, 0));
        }
        Physics::Simulate(0.02f);
    }
    Physics::SetAutoSimulation(true);
}
BENCHMARK(BM_PhysicsStepOfBuiltCourse);

}  // namespace
