/*
 * Sets up a road whose parts shake and then drop in turn. Awake adds a Shake to each part and one
 * animation entry per part to a shared AnimationScript, which stays idle until StartFalling. As
 * each entry starts, it stops that part's shake and raises onStageFallen with the remembered
 * racer. Start subscribes to level initialisation, which leads to ResetRoad and arms the road
 * again.
 */
#include "game/traversal/TLX_FallingRoadScript.h"

#include "game/race/GamePlayManager.h"
#include "game/race/TLX_ActorControllerBase.h"
#include "game/traversal/AnimationScript.h"
#include "game/traversal/Shake.h"

void TLX_FallingRoadScript::Awake() {
    auto* script = gameObject()->AddComponent<ToolScripts::AnimationScript>();
    // Slow to leave, quick at the bottom: the part tips off and falls away.
    script->animationCurve = engine::AnimationCurve({engine::Keyframe(0, 0, 0, 0.2f), engine::Keyframe(1, 1, 2, 0)});
    script->loopType = ToolScripts::LoopType::Once;
    script->speedFactor = 1;
    script->autoStart = false;
    _animationScript = script;

    engine::Transform& t = transform();
    const int children = static_cast<int>(t.childCount());
    engine::Ref<TLX_FallingRoadScript> self(this);
    for (int i = kFirstPart; i < children; ++i) {
        engine::GameObject* part = t.GetChild(i)->gameObject();
        auto* shake = part->AddComponent<ToolScripts::Shake>();
        shake->ShakeTrigger(kShakeIntensity);
        shakes_.emplace_back(shake);

        ToolScripts::AnimationData entry;
        entry.transform = part;
        entry.animationType = ToolScripts::AnimationType::Move;
        entry.startValue = engine::Vector3::zero();
        entry.destValue = engine::Vector3(0, -kDrop, 0);
        // The destination counts as an offset, so each part drops 5 units from its own local
        // place.
        entry.useDestValueAsDelta = true;
        entry.localSpace = true;
        // Parts leave in child order: child 3 after 0.45 s, child 4 after 0.65 s, child 5 after
        // 0.85 s.
        entry.delayOnStart = kFirstDelay + kDelayStep * static_cast<float>(i - kFirstPart);
        engine::Ref<ToolScripts::Shake> shakeRef(shake);
        engine::Ref<engine::GameObject> partRef(part);
        entry.onAnimationStarted = [self, shakeRef, partRef] {
            // The shake writes the part's local position, as the drop does, so it has to end
            // before the part moves. Stopping it also puts the part back at rest.
            if (ToolScripts::Shake* s = shakeRef.get()) s->StopShaking();
            TLX_FallingRoadScript* road = self.get();
            if (road && partRef) road->onStageFallen.Raise(partRef.get(), road->_triggeredActor.get());
        };
        script->animations.push_back(std::move(entry));
    }
    // Once the last part is down nothing moves any more: stop ticking the entries.
    if (!script->animations.empty()) {
        engine::Ref<ToolScripts::AnimationScript> scriptRef(script);
        // Entries differ only in their delay and the last one waits longest, so its end means the
        // others are done.
        script->animations.back().onAnimationFinished = [scriptRef] {
            if (ToolScripts::AnimationScript* s = scriptRef.get()) s->StopAnimation();
        };
    }
}

void TLX_FallingRoadScript::Start() {
    if (GamePlayManager* race = GamePlayManager::Instance.get()) {
        engine::Ref<TLX_FallingRoadScript> self(this);
        levelToken_ = race->onLevelInitialized.Add([self](LevelRef level) {
            if (TLX_FallingRoadScript* road = self.get()) road->OnLevelInitialized(std::move(level));
        });
    }
}

void TLX_FallingRoadScript::OnDestroy() {
    // A zero token means nothing was subscribed.
    if (!levelToken_) return;
    if (GamePlayManager* race = GamePlayManager::Instance.get()) race->onLevelInitialized -= levelToken_;
    levelToken_ = 0;
}

void TLX_FallingRoadScript::StartFalling(TLX_ActorControllerBase* triggeredActor) {
    if (_startedToFall) return;
    // The racer is stored before the animation starts because the entries' start callbacks read
    // it.
    _triggeredActor = triggeredActor;
    if (ToolScripts::AnimationScript* script = _animationScript.get()) script->StartAnimation();
    _startedToFall = true;
}

void TLX_FallingRoadScript::OnLevelInitialized(LevelRef) { ResetRoad(); }

void TLX_FallingRoadScript::ResetRoad() {
    // The parts are reset before they shake again. Each Shake still holds the rest position from
    // its first trigger, so it does not take a fallen position as the new rest.
    if (ToolScripts::AnimationScript* script = _animationScript.get()) script->ResetAnimation();
    for (const auto& ref : shakes_)
        if (ToolScripts::Shake* s = ref.get()) s->ShakeTrigger(kShakeIntensity);
    _startedToFall = false;
    _tookRacerDown = false;
}
