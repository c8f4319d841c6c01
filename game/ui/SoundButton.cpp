/*
 * Flips the global sound setting on a press and keeps the caption in step with it. The press
 * handler changes only the setting; the caption follows when Update polls GameSounds, so a change
 * made elsewhere shows up by the same path.
 */
#include "game/ui/SoundButton.h"

#include "engine/ui/Ui.h"
#include "game/sound/GameSounds.h"

void SoundButton::Start() {
    if (engine::Button* b = button.get()) clickToken_ = b->onClick.Add([] { GameSounds::SetSoundOn(!GameSounds::SoundOn()); });
    ShowState();
}

// The setting may also change elsewhere (saved data read on a menu visit).
void SoundButton::Update() { ShowState(); }

void SoundButton::ShowState() {
    const int on = GameSounds::SoundOn() ? 1 : 0;
    // shown_ starts at -1, which equals neither 0 nor 1, so the first call writes the caption;
    // later calls write it only after the setting flips.
    if (on == shown_) return;
    shown_ = on;
    if (engine::Text* t = label.get()) t->text = on ? "SOUND ON" : "SOUND OFF";
}

void SoundButton::OnDestroy() {
    if (engine::Button* b = button.get()) b->onClick.Remove(clickToken_);
}

namespace GameUI {

SoundButton* BuildSoundButton(engine::Transform& menuControls) {
    using engine::UiTheme;
    engine::Button* b = engine::UiFactory::ColoredButton(menuControls, "SOUND ON", {280, UiTheme::minTouchHeight},
                                                         UiTheme::panelInner, UiTheme::panel);
    b->gameObject()->name = "SoundButton";
    b->gameObject()->GetComponent<engine::RectTransform>()->SetPoint({1, 1}, {-44, -396}, {280, UiTheme::minTouchHeight});
    auto* sound = b->gameObject()->AddComponent<SoundButton>();
    sound->button = b;
    sound->label = b->gameObject()->GetComponentInChildren<engine::Text>(true);
    return sound;
}

}  // namespace GameUI
