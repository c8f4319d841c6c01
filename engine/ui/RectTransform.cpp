/*
 * Sets up common anchorings and scales the canvas rectangle to pixels.
 */
#include "engine/ui/RectTransform.h"

namespace engine {

void RectTransform::SetPoint(Vector2 anchorAndPivot, Vector2 position, Vector2 size) {
    anchorMin = anchorMax = pivot = anchorAndPivot;
    anchoredPosition = position;
    sizeDelta = size;
}

void RectTransform::Stretch(float left, float right, float bottom, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    // Unequal insets move the centred pivot by half their difference: left 10 and right 30 give x
    // -10 and a width delta of -40.
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
    sizeDelta = {-(left + right), -(bottom + top)};
}

Rect RectTransform::screenRect() const {
    const float k = screenFactor_;
    return {canvasRect_.x * k, canvasRect_.y * k, canvasRect_.width * k, canvasRect_.height * k};
}

}  // namespace engine
