#pragma once
// A road piece moved by its obstacle's animation; racers standing on it ride along.
#include "engine/core/Engine.h"

namespace ToolScripts {
class AnimationScript;
}

class qo_road : public engine::Component {
public:
    engine::Ref<ToolScripts::AnimationScript> animationScript;
    int index = -1;
    engine::Vector3 deltaMove{};
    engine::Event<const engine::Vector3&> onDeltaChanged;

    void Start() override;
};
