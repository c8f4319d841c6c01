/*
 * Finds a panel's canvas group, adding one on first use, and sets its opacity, interaction and
 * raycast blocking from one flag.
 */
#include "game/ui/TLX_UiPanelBase.h"

#include "engine/ui/Canvas.h"

engine::CanvasGroup* TLX_UiPanelBase::Group() {
    auto* group = GetComponent<engine::CanvasGroup>();
    return group ? group : gameObject()->AddComponent<engine::CanvasGroup>();
}

void TLX_UiPanelBase::Show(bool value) {
    shown_ = value;
    engine::CanvasGroup* group = Group();
    group->alpha = value ? 1.0f : 0.0f;
    group->interactable = value;
    group->blocksRaycasts = value;
}
