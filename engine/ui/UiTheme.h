#pragma once
// The game's look in one place, and factories that build its widgets from it: bold white
// type with a dark outline, rounded panels with a soft shadow, a green primary button, an
// orange secondary one, gold for coins, touch targets at least 120 reference units tall.
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/ui/Text.h"

namespace engine {

class Transform;
class GameObject;
class RectTransform;
class Image;
class Button;
class Toggle;
class Slider;
class InputField;
class ColorPicker;
class Canvas;

struct UiTheme {
    static constexpr Color primary{0.33f, 0.80f, 0.25f, 1.0f};
    static constexpr Color primaryLip{0.18f, 0.55f, 0.16f, 1.0f};
    static constexpr Color secondary{1.0f, 0.58f, 0.13f, 1.0f};
    static constexpr Color secondaryLip{0.80f, 0.36f, 0.05f, 1.0f};
    static constexpr Color coin{1.0f, 0.80f, 0.14f, 1.0f};
    static constexpr Color coinShade{0.86f, 0.55f, 0.05f, 1.0f};
    static constexpr Color panel{0.16f, 0.22f, 0.45f, 0.94f};
    static constexpr Color panelInner{0.24f, 0.32f, 0.60f, 1.0f};
    static constexpr Color field{0.97f, 0.97f, 1.0f, 1.0f};
    static constexpr Color fieldText{0.15f, 0.18f, 0.32f, 1.0f};
    static constexpr Color placeholder{0.55f, 0.58f, 0.68f, 1.0f};
    static constexpr Color text = Color::white();
    static constexpr Color outline{0.08f, 0.09f, 0.22f, 1.0f};
    static constexpr Color track{0.09f, 0.12f, 0.28f, 0.9f};

    static constexpr float panelRadius = 48.0f;
    static constexpr float buttonRadius = 40.0f;
    static constexpr float buttonHeight = 150.0f;
    static constexpr float minTouchHeight = 120.0f;
    static constexpr float outlineThickness = 5.0f;
};

namespace UiFactory {
// A screen-filling canvas on its own object.
Canvas* CreateCanvas(Scene& scene, const std::string& name, int sortingOrder = 0);
// A bare UI object: a RectTransform centred in the parent with a size.
RectTransform* Object(const std::string& name, Transform& parent, Vector2 size = {100, 100});
Image* Panel(Transform& parent, Vector2 size, Color color = UiTheme::panel,
             float radius = UiTheme::panelRadius, bool shadow = true);
Text* Label(Transform& parent, const std::string& text, float fontSize = 56,
            Color color = UiTheme::text, TextAnchor alignment = TextAnchor::MiddleCenter);
Button* PrimaryButton(Transform& parent, const std::string& label, Vector2 size = {520, UiTheme::buttonHeight});
Button* SecondaryButton(Transform& parent, const std::string& label, Vector2 size = {520, UiTheme::buttonHeight});
// A button in any pair of face and lip colours.
Button* ColoredButton(Transform& parent, const std::string& label, Vector2 size, Color face, Color lip);
Toggle* ToggleSwitch(Transform& parent, const std::string& label, bool on, float width = 520);
Slider* SliderBar(Transform& parent, float width = 600, float min = 0, float max = 1, float value = 0.5f);
InputField* TextField(Transform& parent, const std::string& placeholder, Vector2 size = {600, 130});
ColorPicker* Picker(Transform& parent, Vector2 size = {560, 440});
// A dark pill with a gold coin and an amount; returns the amount's text.
Text* CoinCounter(Transform& parent, int coins);
}  // namespace UiFactory

// A short pop when an object appears: 0.8, up to 1.05, settling at 1 over about 0.25 s of
// real time (it plays under a paused game too).
class UiScaleInAnimation : public Component {
public:
    float duration = 0.25f;
    static float ScaleAt(float t, float duration);
    void OnEnable() override;
    void Update() override;
    bool playing() const { return elapsed_ < duration; }

private:
    float elapsed_ = 0;
};

}  // namespace engine
