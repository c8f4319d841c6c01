/*
 * Keeps a set of walls cycling on their own. Start goes through the list once, logs set-ups that
 * would not cycle properly, arms each wall and hooks a callback on its animation at time 1. That
 * callback closes the loop: it resets the wall and calls SetupAnimationTime, which draws a new
 * idle and hands the start to the shared scheduler. The idle range is static, so all walls draw
 * from the same two values.
 */
#include "game/traversal/TLX_RandomWallScript.h"

#include "game/course/qo_stage.h"
#include "game/tools/TLX_BasicCoroutineHandler.h"
#include "game/traversal/AnimationScript.h"

namespace {
// The range is static and outlives a run, so a registered reset restores the values the header
// starts with.
const bool kReset = engine::StaticResets::Register([] {
    TLX_RandomWallScript::MinWaitSeconds = 2.0f;
    TLX_RandomWallScript::MaxWaitSeconds = 5.0f;
});

// The wall's path from the stage's root, as the template names it.
std::string PathOf(const engine::GameObject* go, const qo_stage* stage) {
    const engine::Transform* root = stage ? &stage->transform() : nullptr;
    std::string path = go->name;
    // With a stage, the walk ends below the stage's root. Without one it leaves out the topmost
    // object: a wall under Root/A gives "A/Wall".
    for (const engine::Transform* p = go->transform().parent(); p && p != root && (root || p->parent()); p = p->parent())
        path = p->gameObject()->name + "/" + path;
    return path;
}
}  // namespace

void TLX_RandomWallScript::SetupAnimationTime(ToolScripts::AnimationScript* wall) {
    if (!wall) return;
    TLX_BasicCoroutineHandler* scheduler = TLX_BasicCoroutineHandler::Instance.get();
    if (!scheduler) {
        engine::Log::Warning("TLX_RandomWallScript: no scheduler; wall '" + wall->gameObject()->name + "' stays down");
        return;
    }
    const float wait = engine::Random::Range(MinWaitSeconds, MaxWaitSeconds);
    engine::Ref<ToolScripts::AnimationScript> ref(wall);
    // The wall may be gone when the idle ends, so the callback holds a Ref and looks it up again.
    scheduler->WaitForSeconds(wait, [ref] {
        if (ToolScripts::AnimationScript* w = ref.get()) w->StartAnimation();
    });
}

void TLX_RandomWallScript::Start() {
    const qo_stage* stage = gameObject()->GetComponentInParent<qo_stage>();
    const std::string where = stage ? "stage " + std::to_string(stage->stageId) + " '" + stage->gameObject()->name + "'"
                                    : "'" + gameObject()->name + "'";
    if (wallAnimationScripts.empty())
        engine::Log::Warning("TLX_RandomWallScript on " + where + ": no walls in wallAnimationScripts");
    for (const auto& ref : wallAnimationScripts) {
        ToolScripts::AnimationScript* wall = ref.get();
        if (!wall) continue;
        // A looping entry never reports time 1, so nothing would put the wall back.
        if (wall->loopType == ToolScripts::LoopType::Loop)
            engine::Log::Warning("TLX_RandomWallScript on " + where + ": wall '" + PathOf(wall->gameObject(), stage) +
                                 "' has AnimationScript.loopType Loop, which never reaches time 1; it will not be re-armed");
        if (wall->autoStart)
            engine::Log::Warning("TLX_RandomWallScript on " + where + ": wall '" + PathOf(wall->gameObject(), stage) +
                                 "' has AnimationScript.autoStart on; its first run starts at once");
        SetupAnimationTime(wall);
        wall->OnAnimationStep(1.0f, [ref](int) {
            ToolScripts::AnimationScript* w = ref.get();
            // Entries that reach 1 in the same update reset the wall once.
            if (!w || !w->_animationStarted) return;
            w->ResetAnimation();
            SetupAnimationTime(w);
        });
    }
}
