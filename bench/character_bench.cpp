// A race frame of the characters: three racers running (move scripts, pose evaluation, their
// bodies in the physics step), ragdolls off. Budget: 10 us per character.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/race/TLX_CharacterBase.h"
#include "game/scene/Characters.h"

namespace {

void BM_ThreeCharactersOneFrame(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count, so
    // each call resets shared state and the clock before building its scene.
    engine::StaticResets::RunAll();
    engine::Time::Reset();
    engine::Scene scene;
    engine::Scene::SetCurrent(&scene);
    std::vector<TLX_ActorControllerBase*> racers;
    for (int i = 0; i < 3; ++i) {
        scene.BeginBuild();
        engine::GameObject* root = scene.CreateGameObject("Racer");
        root->transform().SetPosition({static_cast<float>(i) - 1.0f, 0, 0});
        root->AddComponent<engine::Rigidbody>()->SetIsKinematic(true);
        engine::GameObject* m = Characters::SpawnCharacter(scene, i, &root->transform());
        auto* racer = root->AddComponent<TLX_ActorControllerBase>();
        racer->characters = {m->GetComponent<TLX_CharacterBase>()};
        racer->IsActive = true;
        scene.EndBuild();
        racers.push_back(racer);
    }
    MovementData d;
    d.MoveDirection = {0, 0, 1};
    d.moveType = MoveType::run;
    const float dt = 1.0f / 60;
    auto frame = [&](int f) {
        const float bend = std::sin(static_cast<float>(f) * 0.02f);
        for (TLX_ActorControllerBase* r : racers) {
            // Scaled by the racer's own animation value: at 1 the step is 2/60, about 0.033 units
            // a frame.
            d.MoveDistance = {0, 0, 2 * dt * r->GetAnimForward()};
            // The target stays 3 units ahead and swings up to 1 unit sideways, so the turn keeps
            // changing, by at most about 18 degrees off straight.
            r->SetTurn(r->transform().position() + engine::Vector3(bend, 0, 3));
            r->Move(d);
        }
        scene.Frame(dt);
    };
    int f = 0;
    for (; f < 120; ++f) frame(f);  // up to full pace, ragdolls primed
    // The frame number carries on from the warm-up, so the bend has no large jump when timing
    // starts.
    for (auto _ : state) frame(++f);
    state.SetItemsProcessed(state.iterations() * 3);
    // Rate inverted gives time per character: a 30 us frame over three racers reports 10 us.
    state.counters["us_per_character"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 3, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                           benchmark::Counter::kIs1000);
    // Cleared while the local scene still exists, so the pointer does not outlive it.
    engine::Scene::SetCurrent(nullptr);
}
BENCHMARK(BM_ThreeCharactersOneFrame);

}  // namespace
