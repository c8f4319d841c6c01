#pragma once
// Turns presses and releases on the full-screen touch area into "run" and "stop" for the
// player's runner, in the hold-to-run or the inverse mode.
#include "engine/core/Engine.h"
#include "game/ui/TLX_UiManager.h"

namespace engine {
class EventTrigger;
}

class PlayerControllerInputSystem : public engine::Component {
public:
    engine::Ref<engine::EventTrigger> playerControllerEventTrigger;
    bool _isMovePressed = false;

    void Start() override;
    void OnDestroy() override;

    void OnPress();
    void OnRelease();

private:
    void Wire();
    int initToken_ = 0;
    int downToken_ = 0;
    int upToken_ = 0;
    int updateToken_ = 0;
    bool wired_ = false;
};
