#pragma once
// Widgets that take the pointer: Button, Toggle, Slider, InputField. A Selectable tints its
// target graphic by state (normal, highlighted, pressed, disabled) and, pressed, shrinks a
// little and darkens, like a physical key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/ui/EventSystem.h"

namespace engine {

class Graphic;
class Image;
class Text;
class RectTransform;

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

struct ColorBlock {
    Color normal = Color::white();
    Color highlighted{1.06f, 1.06f, 1.06f, 1.0f};
    Color pressed{0.8f, 0.8f, 0.8f, 1.0f};
    Color disabled{0.78f, 0.8f, 0.86f, 0.9f};
    float fadeDuration = 0.08f;
};

class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    ColorBlock colors;
    float pressedScale = 0.94f;

    // Interactable and every canvas group above allows it.
    bool IsInteractable() const;
    SelectionState currentState() const;
    // Shows a state without a pointer (sample sheets, screenshots); Normal... or clear it.
    void PreviewState(SelectionState state) { preview_ = static_cast<int>(state); }
    void ClearPreview() { preview_ = -1; }
    // Jumps the looks to the current state at once (no fade).
    void SnapLooks();

    bool selectable() const override { return true; }
    void LateUpdate() override;

protected:
    bool isSelected() const;

private:
    void ApplyLooks(float blend);
    RectTransform* ownRect() const;
    bool InteractableWith(const RectTransform* rt) const;
    SelectionState StateWith(const RectTransform* rt) const;
    int preview_ = -1;
    Color shownTint_ = Color::white();
    float shownScale_ = 1.0f;
    // What the last ApplyLooks wrote and where: a settled button writes nothing.
    struct Written {
        // Instance ids (0: none), so a new part at a freed one's address is not taken for it.
        std::int64_t target = 0;
        std::int64_t own = 0;  // the backing greyed with it, if it was
        std::int64_t rect = 0;
        Color tint;
        float grey = -1.0f;
        float scale = 0.0f;
        bool valid = false;
    } written_;
};

class Button : public Selectable {
public:
    Event<> onClick;
    void OnPointerClick(const PointerEventData&) override;
};

class Toggle : public Selectable {
public:
    Ref<Graphic> graphic;  // shown while on (the check)
    // When set, the target graphic takes these colours.
    bool colorBackground = true;
    Color onColor{0.3f, 0.78f, 0.27f, 1.0f};
    Color offColor{0.62f, 0.66f, 0.76f, 1.0f};
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on, bool notify = true);
    void OnPointerClick(const PointerEventData&) override;
    void Start() override { Refresh(); }

private:
    void Refresh();
    bool isOn_ = false;
};

class Slider : public Selectable {
public:
    Ref<RectTransform> fillRect;    // anchored from the left to the value
    Ref<RectTransform> handleRect;  // anchored at the value
    Event<float> onValueChanged;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    float value() const { return value_; }
    float normalizedValue() const;
    void SetRange(float min, float max);
    void SetWholeNumbers(bool on);
    void SetValue(float v, bool notify = true);

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void Start() override { Refresh(); }

private:
    void FromPointer(const PointerEventData& e);
    void Refresh();
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
};

class InputField : public Selectable {
public:
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    Ref<Graphic> caret;  // a child of the text, anchored at its left edge
    int characterLimit = 0;  // code points; 0 = no limit
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(const std::string& text, bool notify = true);
    bool isFocused() const { return focused_; }
    void Focus();

    void OnPointerClick(const PointerEventData&) override;
    void OnSelect() override { Focus(); }
    void OnDeselect() override;
    void Update() override;
    void Start() override { Refresh(); }
    void OnDisable() override;

private:
    void EndEdit();
    void Refresh();
    std::string text_;
    bool focused_ = false;
    float blink_ = 0;
};

}  // namespace engine
