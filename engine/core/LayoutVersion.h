#pragma once
// A counter of changes that a UI layout reads, so a canvas lays itself out again only when it
// moved on. Core objects bump it for the transforms of UI objects (a RectTransform, a canvas,
// a group, a graphic, or anything parented below one): reparenting, sibling order, local scale,
// activity, components added, enabled, disabled or destroyed.
#include <cstdint>

namespace engine {

struct LayoutVersion {
    static std::uint64_t value() { return value_; }
    static void Bump() { ++value_; }

private:
    static inline std::uint64_t value_ = 1;
};

// Component::moduleKind of the UI components: their objects' transforms are UI nodes.
inline constexpr unsigned char kUiModuleKind = 3;

// The UI parts a layout reads off every node, one bit each in Component::uiParts, set by those
// classes' constructors (and so by every class derived from them): an object keeps the first
// live one of each at hand (GameObject::UiPart) instead of a cast search per node per layout.
enum class UiPart : unsigned char { Rect, Group, LayoutGroup, Graphic, Canvas, LayoutElement, Count };
inline constexpr unsigned char UiPartBit(UiPart p) { return static_cast<unsigned char>(1u << static_cast<unsigned>(p)); }

}  // namespace engine
