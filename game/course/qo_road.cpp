/*
 * At start the road finds the AnimationScript that moves it and its own place in that script's
 * list. From then on each update of that item is stored in deltaMove and passed on through
 * onDeltaChanged.
 */
#include "game/course/qo_road.h"

#include "game/traversal/AnimationScript.h"

void qo_road::Start() {
    ToolScripts::AnimationScript* script = gameObject()->GetComponentInParent<ToolScripts::AnimationScript>();
    if (!script) {
        engine::Log::Warning("qo_road " + gameObject()->name + ": no animation script above it; it will not carry racers");
        return;
    }
    animationScript = script;
    for (std::size_t i = 0; i < script->animations.size(); ++i) {
        if (script->animations[i].transform.get() == gameObject()) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) {
        engine::Log::Warning("qo_road " + gameObject()->name + ": its animation script does not move it");
        return;
    }
    // The callback holds a Ref, not `this`, so an update after the road is gone does nothing.
    engine::Ref<qo_road> self(this);
    script->OnItemAnimUpdated(index, [self](const engine::Vector3& delta) {
        if (qo_road* road = self.get()) {
            road->deltaMove = delta;
            road->onDeltaChanged.Raise(delta);
        }
    });
}
