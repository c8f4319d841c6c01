// One physics step of a race-sized scene: the road, animated hazards and three racers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace {

using namespace engine;

void BM_PhysicsStepRaceScene(benchmark::State& state) {
    StaticResets::RunAll();
    Time::Reset();
    Physics::SetAutoSimulation(false);
    {
        Scene scene;
        Scene::SetCurrent(&scene);
        // 60 road pieces along +Z.
        for (int i = 0; i < 60; ++i) {
            GameObject* road = scene.CreateGameObject("Road");
            road->transform().SetPosition({0, -0.5f, 4.0f * static_cast<float>(i)});
            road->AddComponent<BoxCollider>()->SetSize({6, 1, 4});
        }
        // 10 hazards swung by code every step: kinematic bodies.
        std::vector<GameObject*> movers;
        for (int i = 0; i < 10; ++i) {
            GameObject* m = scene.CreateGameObject("Hammer");
            m->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
            m->AddComponent<Rigidbody>()->SetIsKinematic(true);
            movers.push_back(m);
        }
        // Three racers: a moved root, inside it the frozen dynamic body with its capsule.
        std::vector<GameObject*> racers;
        for (int i = 0; i < 3; ++i) {
            GameObject* root = scene.CreateGameObject("Racer");
            GameObject* model = scene.CreateGameObject("Model", &root->transform());
            auto* rb = model->AddComponent<Rigidbody>();
            rb->SetUseGravity(false);
            rb->SetConstraints(RigidbodyConstraints::FreezeAll);
            model->AddComponent<CapsuleCollider>()->SetCenter({0, 1, 0});
            racers.push_back(root);
        }
        float t = 0;
        auto animate = [&] {
            t += 0.02f;
            for (int i = 0; i < 10; ++i) {
                const float z = 20.0f * static_cast<float>(i) + 5;
                movers[static_cast<std::size_t>(i)]->transform().SetPositionAndRotation(
                    {2.5f * std::sin(2 * t + static_cast<float>(i)), 0.8f, z},
                    Quaternion::Euler(0, 0, 40 * std::sin(2 * t + static_cast<float>(i))));
            }
            for (int i = 0; i < 3; ++i)
                racers[static_cast<std::size_t>(i)]->transform().SetPosition(
                    {static_cast<float>(i) * 1.5f - 1.5f, 0, std::fmod(6 * t, 230.0f)});
        };
        for (int i = 0; i < 100; ++i) {  // past the first steps' placement work
            animate();
            Physics::Simulate(0.02f);
        }
        for (auto _ : state) {
            animate();
            Physics::Simulate(0.02f);
        }
        state.SetItemsProcessed(state.iterations());
    }
    Physics::Reset();
}
BENCHMARK(BM_PhysicsStepRaceScene);

}  // namespace
