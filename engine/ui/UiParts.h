#pragma once
// Typed reads of an object's cached UI parts (GameObject::uiPart): each returns what
// GetComponent of that class would, without the cast search.
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui_parts {

inline RectTransform* Rect(const GameObject& go) { return static_cast<RectTransform*>(go.uiPart(UiPart::Rect)); }
inline CanvasGroup* Group(const GameObject& go) { return static_cast<CanvasGroup*>(go.uiPart(UiPart::Group)); }
inline LayoutGroup* Layout(const GameObject& go) { return static_cast<LayoutGroup*>(go.uiPart(UiPart::LayoutGroup)); }
inline Graphic* Graphics(const GameObject& go) { return static_cast<Graphic*>(go.uiPart(UiPart::Graphic)); }
inline Canvas* CanvasOf(const GameObject& go) { return static_cast<Canvas*>(go.uiPart(UiPart::Canvas)); }
inline LayoutElement* Element(const GameObject& go) { return static_cast<LayoutElement*>(go.uiPart(UiPart::LayoutElement)); }

}  // namespace engine::ui_parts
