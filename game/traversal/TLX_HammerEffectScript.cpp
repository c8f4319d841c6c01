/*
 * Shows the effects of hammer strikes in step with their animation. Awake hides the sprites,
 * prepares one progress value per wave for both waves and cracks, and registers two callbacks at
 * different points of the animation run. TriggerWave and TriggerCrack only set a progress value to
 * 0; Update then passes the values with their sprites to HazardEffects each frame. The animation
 * entry index selects the hammer's wave and crack.
 */
#include "game/traversal/TLX_HammerEffectScript.h"

#include "engine/render/SpriteRenderer.h"
#include "game/course/qo_stage.h"
#include "game/race/GamePlayManager.h"
#include "game/race/PlayerController.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/HazardEffects.h"
#include "game/traversal/HazardWarnings.h"

namespace ToolScripts {

void TLX_HammerEffectScript::Awake() {
    _waveSpritesAnimSteps.clear();
    _crackSpritesAnimSteps.clear();
    // Both lists take their length from waveSprites, so a strike is ignored by both triggers when
    // its hammer has no wave entry.
    for (std::size_t i = 0; i < waveSprites.size(); ++i) {
        _waveSpritesAnimSteps.push_back(HazardEffects::kIdle);
        _crackSpritesAnimSteps.push_back(HazardEffects::kIdle);
    }
    for (const auto* list : {&waveSprites, &crackSprites})
        for (const auto& sprite : *list)
            if (engine::SpriteRenderer* s = sprite.get()) s->color.a = 0;  // nothing shows before a strike
    // The first wave's x scale stands for all waves, and they grow to twice that: 1.5 goes to 3.
    // Without a first wave the default of 1 stays and the target is 2.
    if (!waveSprites.empty() && waveSprites.front()) _defaultScale = waveSprites.front()->transform().localScale().x;
    _destScale = 2 * _defaultScale;
    _animationScript = GetComponent<AnimationScript>();
    _stageScript = GetComponentInParent<qo_stage>();

    if (AnimationScript* anim = _animationScript.get()) {
        // The callbacks keep a Ref instead of this, so a strike after the component is gone does
        // nothing.
        engine::Ref<TLX_HammerEffectScript> self(this);
        anim->OnAnimationStep(kWaveTime, [self](int i) {
            if (TLX_HammerEffectScript* s = self.get()) s->TriggerWave(i);
        });
        anim->OnAnimationStep(kCrackTime, [self](int i) {
            if (TLX_HammerEffectScript* s = self.get()) s->TriggerCrack(i);
        });
    }
}

void TLX_HammerEffectScript::Start() {
    const char* kScript = "TLX_HammerEffectScript";
    // Awake has already looked the animation up, so an empty reference here means that the
    // callbacks were not registered either.
    if (!_animationScript) {
        WarnHazardField(*this, kScript, "AnimationScript", "no animation on this object; the hammers show no effects");
        return;
    }
    const std::size_t entries = _animationScript->animations.size();
    // Missing lists are reported by the template loader; what only the built scene shows is here.
    if (!waveSprites.empty() && waveSprites.size() != entries)
        WarnHazardField(*this, kScript, "waveSprites",
                        std::to_string(waveSprites.size()) + " waves for " + std::to_string(entries) +
                            " hammers; hammers without one show nothing");
}

void TLX_HammerEffectScript::TriggerWave(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= _waveSpritesAnimSteps.size()) return;
    // Setting 0 also restarts a wave that is still spreading from an earlier strike.
    _waveSpritesAnimSteps[static_cast<std::size_t>(index)] = 0;
    const PlayerController* player = PlayerController::Instance.get();
    // The stage is tested for null first; otherwise a hammer outside any stage would match a
    // player who has no current stage.
    if (player && _stageScript && player->CurrentStage() == _stageScript.get())
        if (GamePlayManager* race = GamePlayManager::Instance.get()) race->ShakeCamera(kShakeIntensity, kShakeTime);
}

void TLX_HammerEffectScript::TriggerCrack(int index) {
    // Crack progress is kept per wave, so a crack sprite beyond the waves is never used.
    if (index < 0 || static_cast<std::size_t>(index) >= _crackSpritesAnimSteps.size()) return;
    _crackSpritesAnimSteps[static_cast<std::size_t>(index)] = 0;
}

void TLX_HammerEffectScript::Update() {
    const float dt = engine::Time::deltaTime();
    for (std::size_t i = 0; i < _waveSpritesAnimSteps.size(); ++i)
        HazardEffects::StepWave(_waveSpritesAnimSteps[i], i < waveSprites.size() ? waveSprites[i].get() : nullptr, _defaultScale,
                                _destScale, dt);
    // A crack list shorter than the wave list passes null for the sprites it lacks.
    for (std::size_t i = 0; i < _crackSpritesAnimSteps.size(); ++i)
        HazardEffects::StepCrack(_crackSpritesAnimSteps[i], i < crackSprites.size() ? crackSprites[i].get() : nullptr, dt);
}

}  // namespace ToolScripts
