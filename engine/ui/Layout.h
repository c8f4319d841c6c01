#pragma once
// Rows and columns: a layout group places its active children one after another inside its
// padding, with spacing, aligned, optionally sizing them and sharing out spare room.
#include "engine/core/Component.h"
#include "engine/ui/LayoutField.h"
#include "engine/ui/Text.h"

namespace engine {

class RectTransform;

// What a child asks of the layout around it; negative means "not set".
class LayoutElement : public Component {
public:
    LayoutElement() {
        moduleKind_ = kUiModuleKind;
        uiParts_ |= UiPartBit(UiPart::LayoutElement);
    }

    LayoutField<float> preferredWidth{this, -1.0f};
    LayoutField<float> preferredHeight{this, -1.0f};
    LayoutField<float> flexibleWidth{this, -1.0f};
    LayoutField<float> flexibleHeight{this, -1.0f};
    LayoutField<bool> ignoreLayout{this, false};
};

struct RectOffset {
    LayoutField<float> left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
};

class LayoutGroup : public Component {
public:
    RectOffset padding;  // ownerless: its writes dirty every canvas
    LayoutField<float> spacing{this, 0.0f};
    LayoutField<TextAnchor> childAlignment{this, TextAnchor::UpperLeft};
    LayoutField<bool> childControlWidth{this, false};
    LayoutField<bool> childControlHeight{this, false};
    LayoutField<bool> childForceExpandWidth{this, true};
    LayoutField<bool> childForceExpandHeight{this, true};

    // Places the children inside a rectangle of this size (reference units).
    void Arrange(Vector2 size);
    // Padding plus the children's preferred sizes along an axis (0 x, 1 y).
    float PreferredSize(int axis) const;

protected:
    explicit LayoutGroup(bool vertical) : vertical_(vertical) {
        moduleKind_ = kUiModuleKind;
        uiParts_ |= UiPartBit(UiPart::LayoutGroup);
    }

private:
    bool vertical_;
};

class HorizontalLayoutGroup : public LayoutGroup {
public:
    HorizontalLayoutGroup() : LayoutGroup(false) {}
};

class VerticalLayoutGroup : public LayoutGroup {
public:
    VerticalLayoutGroup() : LayoutGroup(true) {}
};

namespace LayoutUtility {
// A layout element's value, else a group's, else a text's, else the current size.
float PreferredSize(const RectTransform& rt, int axis);
float FlexibleSize(const RectTransform& rt, int axis);
}  // namespace LayoutUtility

}  // namespace engine
