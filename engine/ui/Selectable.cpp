/*
 * Turns pointer and keyboard input into widget state and keeps the visuals in step. Every
 * LateUpdate a Selectable works out its state from the event system and its canvas groups, then
 * blends tint and scale towards that state's looks. Toggle, slider and input field each funnel
 * value changes through one setter, which stores the value, refreshes the parts and raises the
 * event last, so listeners find the widget up to date. An input field's edit opens in Focus and
 * closes in EndEdit, which switch text input on and off as a pair.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiParts.h"

namespace engine {

// ---- Selectable --------------------------------------------------------------------------

RectTransform* Selectable::ownRect() const { return ui_parts::Rect(*gameObject()); }

// Without a RectTransform there is no group state to obey, so the widget's own flag decides alone.
bool Selectable::InteractableWith(const RectTransform* rt) const {
    return interactable && (!rt || rt->groupInteractable());
}

bool Selectable::IsInteractable() const { return InteractableWith(ownRect()); }

bool Selectable::isSelected() const {
    const EventSystem* es = EventSystem::current();
    return es && es->selected() == gameObject();
}

SelectionState Selectable::currentState() const { return StateWith(ownRect()); }

// The order settles conflicts: a preview beats everything, and a disabled widget stays Disabled
// even while the pointer is over it or pressing it.
SelectionState Selectable::StateWith(const RectTransform* rt) const {
    if (preview_ >= 0) return static_cast<SelectionState>(preview_);
    if (!InteractableWith(rt)) return SelectionState::Disabled;
    const EventSystem* es = EventSystem::current();
    if (!es) return SelectionState::Normal;
    const bool over = es->pointerOver(gameObject());
    // A press whose pointer has slid off the widget shows as Highlighted, and goes back to Pressed
    // if the pointer returns.
    if (es->pressed() == gameObject()) return over ? SelectionState::Pressed : SelectionState::Highlighted;
    // Hover only means something with a mouse; a finger's last spot stays "over" things.
    if (over && !Input::GetMouseButton(0) && Input::touchCount() == 0) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::ApplyLooks(float blend) {
    RectTransform* rt = ownRect();
    const SelectionState state = StateWith(rt);
    Color target = colors.normal;
    float scale = 1.0f;
    switch (state) {
        case SelectionState::Highlighted: target = colors.highlighted; break;
        case SelectionState::Pressed:
            target = colors.pressed;
            scale = pressedScale;
            break;
        case SelectionState::Disabled: target = colors.disabled; break;
        case SelectionState::Normal: break;
    }
    // Settled on the state's looks: a blend towards them changes nothing.
    // (Exact: Color's == is approximate.)
    if (shownTint_.r != target.r || shownTint_.g != target.g || shownTint_.b != target.b || shownTint_.a != target.a ||
        shownScale_ != scale) {
        shownTint_ = Color::LerpUnclamped(shownTint_, target, blend);
        shownScale_ = Mathf::LerpUnclamped(shownScale_, scale, blend);
    }
    // Greying is not blended: it switches at once with the state, while the tint fades.
    const float grey = state == SelectionState::Disabled ? 0.9f : 0.0f;
    Graphic* g = targetGraphic.get();
    // The widget's own backing (a button's lip) greys out with it.
    Graphic* own = ui_parts::Graphics(*gameObject());
    // A backing that is the target itself is already handled through g, and one with no visible
    // alpha needs no greying.
    if (!own || own == g || !(own->color.a > 0)) own = nullptr;
    // Only this button writes these, so the same values to the same places change nothing.
    const auto same = [](float a, float b) { return a == b; };
    // Instance ids, with 0 for none, let written_ remember its targets without holding pointers to
    // objects that may be gone.
    const auto id = [](const Object* o) { return o ? o->GetInstanceID() : std::int64_t{0}; };
    const std::int64_t gid = id(g), ownId = id(own), rtId = id(rt);
    if (written_.valid && written_.target == gid && written_.own == ownId && written_.rect == rtId &&
        same(written_.tint.r, shownTint_.r) && same(written_.tint.g, shownTint_.g) && same(written_.tint.b, shownTint_.b) &&
        same(written_.tint.a, shownTint_.a) && same(written_.grey, grey) && same(written_.scale, shownScale_))
        return;
    if (g) {
        g->tint = shownTint_;
        g->desaturate = grey;
    }
    if (own) own->desaturate = grey;
    if (rt) rt->visualScale = shownScale_;
    // Since equal values are skipped next time, a tint that other code puts on the target stays
    // until one of these values changes.
    written_ = {gid, ownId, rtId, shownTint_, grey, shownScale_, true};
}

void Selectable::SnapLooks() { ApplyLooks(1.0f); }

void Selectable::LateUpdate() {
    // Real time: menus stay alive while the game is paused.
    const float fade = std::max(colors.fadeDuration, 1e-4f);
    // The fraction applies to what is left of the gap, so the looks ease out: a fade of 0.1 s with
    // frames of 0.02 s closes 20% of the gap, then 20% of the rest. The floor on fade avoids
    // dividing by a duration of zero.
    ApplyLooks(Mathf::Clamp01(Time::unscaledDeltaTime() / fade));
}

// ---- Button --------------------------------------------------------------------------------

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) onClick.Raise();
}

// ---- Toggle --------------------------------------------------------------------------------

void Toggle::SetIsOn(bool on, bool notify) {
    if (on == isOn_) return;
    // Stored before the event goes out, so a listener that sets the same value again returns early
    // instead of recursing.
    isOn_ = on;
    Refresh();
    if (notify) onValueChanged.Raise(isOn_);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::Refresh() {
    if (Graphic* g = graphic.get()) g->gameObject()->SetActive(isOn_);
    if (colorBackground)
        if (Graphic* t = targetGraphic.get()) t->color = isOn_ ? onColor : offColor;
}

// ---- Slider --------------------------------------------------------------------------------

float Slider::normalizedValue() const {
    // A range of zero width would divide by zero; it reads as the left end.
    return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f;
}

void Slider::SetRange(float min, float max) {
    if (!(min <= max)) {
        Log::Warning("Slider '" + name() + "': range " + std::to_string(min) + ".." + std::to_string(max) +
                     " is backwards; swapped");
        std::swap(min, max);
    }
    min_ = min;
    max_ = max;
    // Pulls the old value into the new range without telling listeners: 8 in a new range of 0 to 5
    // becomes 5.
    SetValue(value_, false);
}

void Slider::SetWholeNumbers(bool on) {
    whole_ = on;
    SetValue(value_, false);
}

void Slider::SetValue(float v, bool notify) {
    // Infinities land on the minimum too, not on the nearer end.
    if (!std::isfinite(v)) v = min_;
    v = Mathf::Clamp(v, min_, max_);
    if (whole_) v = std::round(v);
    const bool changed = v != value_;
    value_ = v;
    // Needed even for an unchanged value, because the range may have moved: 5 sits halfway in 0 to
    // 10 but at a quarter in 0 to 20.
    Refresh();
    if (changed && notify) onValueChanged.Raise(value_);
}

void Slider::Refresh() {
    const float t = normalizedValue();
    // Only anchors are written, so the parts follow the parent when it resizes without another
    // Refresh.
    if (RectTransform* f = fillRect.get()) {
        f->anchorMin = {0, 0};
        f->anchorMax = {t, 1};
    }
    if (RectTransform* h = handleRect.get()) h->anchorMin = h->anchorMax = {t, 0.5f};
}

void Slider::FromPointer(const PointerEventData& e) {
    if (!IsInteractable()) return;
    const RectTransform* rt = ui_parts::Rect(*gameObject());
    if (!rt) return;
    const Rect r = rt->screenRect();
    if (r.width <= 0) return;
    // Both are in pixels: a pointer at 150 on a rect starting at 100 and 200 wide gives 0.25, or
    // 2.5 in a range of 0 to 10. Dragging past an end holds that end's value.
    const float t = Mathf::Clamp01((e.position.x - r.x) / r.width);
    SetValue(Mathf::LerpUnclamped(min_, max_, t));
}

void Slider::OnPointerDown(const PointerEventData& e) { FromPointer(e); }
void Slider::OnDrag(const PointerEventData& e) { FromPointer(e); }

// ---- InputField ----------------------------------------------------------------------------

void InputField::SetText(const std::string& text, bool notify) {
    std::string t = text;
    // The limit counts code points, not bytes, and zero or less means no limit. Excess is dropped
    // from the end.
    if (characterLimit > 0)
        while (Utf8Length(t) > static_cast<std::size_t>(characterLimit)) Utf8PopBack(t);
    if (t == text_) return;
    text_ = std::move(t);
    Refresh();
    if (notify) onValueChanged.Raise(text_);
}

void InputField::Focus() {
    if (focused_ || !IsInteractable()) return;
    // Set before the selection changes, so a call back into Focus from there returns at once.
    focused_ = true;
    blink_ = 0;
    Input::SetTextInputActive(true);
    if (EventSystem* es = EventSystem::current(); es && es->selected() != gameObject()) es->SetSelected(gameObject());
    Refresh();
}

void InputField::OnPointerClick(const PointerEventData&) { Focus(); }

void InputField::OnDeselect() { EndEdit(); }

void InputField::OnDisable() {
    if (focused_) EndEdit();
}

void InputField::EndEdit() {
    if (!focused_) return;
    // Cleared first for the same reason: if dropping the selection leads to OnDeselect, the nested
    // EndEdit does nothing and onEndEdit is raised once.
    focused_ = false;
    Input::SetTextInputActive(false);
    if (EventSystem* es = EventSystem::current(); es && es->selected() == gameObject()) es->SetSelected(nullptr);
    Refresh();
    onEndEdit.Raise(text_);
}

void InputField::Update() {
    if (!focused_) return;
    // Losing interactability in mid-edit closes the edit and still reports the text typed so far.
    if (!IsInteractable()) {
        EndEdit();
        return;
    }
    blink_ += Time::unscaledDeltaTime();
    const bool typed = !Input::inputString().empty() || Input::GetKeyDown(KeyCode::Backspace);
    if (!typed && !Input::GetKeyDown(KeyCode::Return)) {
        Refresh();
        return;
    }
    // Edits gather in a copy, so several characters and a Backspace in one frame raise a single
    // change event.
    std::string next = text_;
    for (std::size_t i = 0; i < Input::inputString().size();) {
        const std::size_t at = i;
        const char32_t cp = NextCodepoint(Input::inputString(), i);
        if (cp < 0x20 || cp == 0x7F) continue;  // control characters come as keys
        if (characterLimit > 0 && Utf8Length(next) >= static_cast<std::size_t>(characterLimit)) break;
        // Copies the code point's original bytes, from where it started to where NextCodepoint
        // left i.
        next.append(Input::inputString(), at, i - at);
    }
    // Applied after the typed characters: "ab" with Backspace in the same frame adds just "a".
    if (Input::GetKeyDown(KeyCode::Backspace)) Utf8PopBack(next);
    if (next != text_) {
        // Restarts the blink in its visible half, so the caret stays on while typing.
        blink_ = 0;
        SetText(next);
    }
    // Comes after the text is stored, so characters typed in the same frame as Return reach
    // onEndEdit.
    if (Input::GetKeyDown(KeyCode::Return)) {
        EndEdit();
        return;
    }
    Refresh();
}

void InputField::Refresh() {
    // The text goes in first because the caret's position below is read from this same component.
    if (Text* t = textComponent.get()) t->text = text_;
    if (Text* p = placeholder.get()) p->gameObject()->SetActive(text_.empty() && !focused_);
    if (Graphic* c = caret.get()) {
        // Half a second on, half off.
        const bool on = focused_ && std::fmod(blink_, 1.0f) < 0.5f;
        c->color.a = on ? 1.0f : 0.0f;
        // The caret sits in the text's rectangle, anchored at its left edge.
        if (on)
            if (Text* t = textComponent.get())
                if (auto* crt = c->GetComponent<RectTransform>()) crt->anchoredPosition.x = t->LastLineEnd() + 4.0f;
    }
}

}  // namespace engine
