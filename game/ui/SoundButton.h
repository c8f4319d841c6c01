#pragma once
// The menu's sound switch: one press turns every sound off (saved "sfxindex" 1) or back on (0).
#include "engine/core/Engine.h"

namespace engine {
class Button;
class Text;
}

class SoundButton : public engine::Component {
public:
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Text> label;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowState();
    int clickToken_ = 0;
    int shown_ = -1;
};

namespace GameUI {
// In the menu's top band, under the coins.
SoundButton* BuildSoundButton(engine::Transform& menuControls);
}
