/*
 * Measures and places the children of rows and columns. Arrange first collects the children that
 * take part, with their preferred and flexible sizes, then walks that list with a cursor and
 * writes anchors, size and position into each RectTransform. Measuring recurses: a group asks
 * LayoutUtility for each child's size, and that asks a nested group in turn. Placement goes
 * through layout fields, so a child that lands where it already was dirties nothing.
 */
#include "engine/ui/Layout.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiParts.h"

namespace engine {
namespace {

// A disabled LayoutElement loses its say, so its ignoreLayout no longer keeps the child out.
bool InLayout(const GameObject& go, RectTransform*& rt) {
    if (!go.activeSelf()) return false;
    rt = ui_parts::Rect(go);
    if (!rt) return false;
    const auto* le = ui_parts::Element(go);
    return !(le && le->enabled() && le->ignoreLayout);
}

float Axis(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }

}  // namespace

namespace LayoutUtility {

float PreferredSize(const RectTransform& rt, int axis) {
    const GameObject& go = *rt.gameObject();
    if (const auto* le = ui_parts::Element(go); le && le->enabled()) {
        const float v = axis == 0 ? le->preferredWidth : le->preferredHeight;
        // Zero is a real preference, so a child can ask for no room; a negative value falls
        // through to the next source.
        if (v >= 0) return v;
    }
    if (const auto* g = ui_parts::Layout(go); g && g->enabled()) return g->PreferredSize(axis);
    if (const auto* t = go.GetComponent<Text>(); t && t->enabled()) return axis == 0 ? t->preferredWidth() : t->preferredHeight();
    // A stretched axis has no size of its own beyond the last layout's.
    if (Axis(rt.anchorMin, axis) == Axis(rt.anchorMax, axis)) return std::max(0.0f, Axis(rt.sizeDelta, axis));
    return axis == 0 ? rt.rect().width : rt.rect().height;
}

float FlexibleSize(const RectTransform& rt, int axis) {
    // The unset value -1 becomes 0, since a negative share would distort the sum Arrange divides
    // by.
    if (const auto* le = ui_parts::Element(*rt.gameObject()); le && le->enabled())
        return std::max(0.0f, axis == 0 ? le->flexibleWidth.get() : le->flexibleHeight.get());
    return 0;
}

}  // namespace LayoutUtility

float LayoutGroup::PreferredSize(int axis) const {
    const int main = vertical_ ? 1 : 0;
    float sum = 0, most = 0;
    int n = 0;
    for (Transform* child : transform().children()) {
        RectTransform* rt = nullptr;
        if (!InLayout(*child->gameObject(), rt)) continue;
        const float p = LayoutUtility::PreferredSize(*rt, axis);
        sum += p;
        most = std::max(most, p);
        ++n;
    }
    const float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    // Children of 50, 80 and 20 with spacing 10 and no padding need 170 along the group's axis and
    // 80 across it. The max keeps an empty group from subtracting a spacing.
    if (axis == main) return pad + sum + spacing * static_cast<float>(std::max(0, n - 1));
    return pad + most;
}

void LayoutGroup::Arrange(Vector2 size) {
    struct Item {
        RectTransform* rt;
        float pref[2];
        float flex;
    };
    // Reused between calls on a thread to keep its capacity, so Arrange must not be entered again
    // while the list is in use. Measuring nested groups does not touch it.
    static thread_local std::vector<Item> items;
    items.clear();
    const int main = vertical_ ? 1 : 0, cross = 1 - main;
    const bool control[2] = {childControlWidth, childControlHeight};
    const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
    for (Transform* child : transform().children()) {
        RectTransform* rt = nullptr;
        if (!InLayout(*child->gameObject(), rt)) continue;
        Item it{rt, {0, 0}, 0};
        for (int axis = 0; axis < 2; ++axis)
            it.pref[axis] = control[axis] ? LayoutUtility::PreferredSize(*rt, axis)
                                          : std::max(0.0f, Axis(rt->sizeDelta, axis));
        const float f = LayoutUtility::FlexibleSize(*rt, main);
        it.flex = expand[main] ? std::max(1.0f, f) : f;
        items.push_back(it);
    }
    if (items.empty()) return;

    // Inner box: x from the left edge, y from the top edge, both growing inwards.
    const float start[2] = {padding.left, padding.top};
    const float inner[2] = {size.x - padding.left - padding.right, size.y - padding.top - padding.bottom};
    // The alignment is read as a 3 by 3 grid, row by row: value 5 gives 5 % 3 = 2 and 5 / 3 = 1,
    // so 1.0 across and 0.5 down.
    const float align[2] = {static_cast<float>(static_cast<int>(childAlignment.get()) % 3) * 0.5f,
                            static_cast<float>(static_cast<int>(childAlignment.get()) / 3) * 0.5f};

    float used = spacing * static_cast<float>(items.size() - 1), flexSum = 0;
    for (const Item& it : items) {
        used += it.pref[main];
        flexSum += it.flex;
    }
    const float extra = inner[main] - used;
    float cursor = start[main];
    // Spare room nobody takes leaves the row where the alignment puts it.
    if (extra > 0 && flexSum <= 0) cursor += extra * align[main];

    for (const Item& it : items) {
        // With 300 inside, preferred sizes 100 and 50 and spacing 10, 140 is spare; flex 1 and 3
        // turn that into slots of 135 and 155. When room is short, children keep their preferred
        // size and run past the inner box.
        const float slot = it.pref[main] + (extra > 0 && flexSum > 0 ? extra * it.flex / flexSum : 0.0f);
        float pos[2], len[2];
        len[main] = control[main] ? slot : it.pref[main];
        pos[main] = cursor + (slot - len[main]) * align[main];
        len[cross] = control[cross] ? (expand[cross] ? inner[cross] : std::min(it.pref[cross], inner[cross]))
                                    : it.pref[cross];
        pos[cross] = start[cross] + (inner[cross] - len[cross]) * align[cross];
        cursor += slot + spacing;

        RectTransform& rt = *it.rt;
        rt.anchorMin = rt.anchorMax = {0, 1};
        rt.sizeDelta = {len[0], len[1]};
        // Positions count down from the top edge but anchored y grows upwards, hence the sign: top
        // 20, height 40 and pivot 0.5 give y -40.
        rt.anchoredPosition = {pos[0] + len[0] * rt.pivot.x, -(pos[1] + len[1] * (1 - rt.pivot.y))};
    }
}

}  // namespace engine
