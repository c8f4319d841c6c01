// Animation cost per frame: the animate pass of a race's racers, and of the bonus crowd.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Anim.h"
#include "engine/core/Engine.h"

namespace {

// `count` running characters sharing one controller; one animate pass per iteration.
void AnimatePass(benchmark::State& state, int count) {
    engine::StaticResets::RunAll();
    engine::Time::Reset();
    engine::Scene scene;
    const auto controller = engine::CharacterAnimatorController::Create();
    std::vector<engine::Animator*> animators;
    for (int i = 0; i < count; ++i) {
        engine::GameObject* go = scene.CreateGameObject("racer" + std::to_string(i));
        go->transform().SetPosition({static_cast<float>(i), 0, 0});
        engine::HumanoidRig::Build(*go);
        auto* a = go->AddComponent<engine::Animator>();
        a->SetController(controller);
        a->applyRootMotion = true;
        a->SetFloat("Forward", 1);
        animators.push_back(a);
    }
    // Settle into the run, then time the animate step alone at 60 Hz.
    for (int f = 0; f < 60; ++f) scene.Frame(1.0f / 60);
    // Runners, as the name says: bones bound and the base layer in its run, past any blend.
    for (const engine::Animator* a : animators)
        if (!a->hasRig() || !a->GetCurrentAnimatorStateInfo(0).IsName("Run") || a->IsInTransition(0)) {
            state.SkipWithError("a character is not running");
            return;
        }
    const int turn = engine::Animator::StringToHash("Turn");
    int frame = 0;
    for (auto _ : state) {
        const float t = std::sin(static_cast<float>(++frame) * 0.05f);
        for (engine::Animator* a : animators) a->SetFloat(turn, t);
        scene.hooks.animate.Raise();
        benchmark::DoNotOptimize(animators.front()->pose());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_AnimateThreeRunners(benchmark::State& state) { AnimatePass(state, 3); }
BENCHMARK(BM_AnimateThreeRunners);

void BM_AnimateBonusCrowd60(benchmark::State& state) { AnimatePass(state, 60); }
BENCHMARK(BM_AnimateBonusCrowd60);

}  // namespace
