#pragma once
// Rows and columns: a layout group places its active children one after another inside its
// padding, with spacing, aligned, optionally sizing them and sharing out spare room.
#include "engine/core/Component.h"
#include "engine/ui/Text.h"

namespace engine {

class RectTransform;

// What a child asks of the layout around it; negative means "not set".
class LayoutElement : public Component {
public:
    float preferredWidth = -1;
    float preferredHeight = -1;
    float flexibleWidth = -1;
    float flexibleHeight = -1;
    bool ignoreLayout = false;
};

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
public:
    RectOffset padding;
    float spacing = 0;
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;
    bool childControlHeight = false;
    bool childForceExpandWidth = true;
    bool childForceExpandHeight = true;

    // Places the children inside a rectangle of this size (reference units).
    void Arrange(Vector2 size);
    // Padding plus the children's preferred sizes along an axis (0 x, 1 y).
    float PreferredSize(int axis) const;

protected:
    explicit LayoutGroup(bool vertical) : vertical_(vertical) {}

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
