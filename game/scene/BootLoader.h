#pragma once
// Stands in for the loading screen: after its 3 seconds the game initialises.
#include "engine/core/Engine.h"

class BootLoader : public engine::Component {
public:
    static constexpr float kLoadingSeconds = 3.0f;
    void Start() override;
};
