#pragma once
// The base of every screen: a panel is shown or hidden through the canvas group on its own
// object, never deactivated, so routines it started keep running while it is hidden.
#include "engine/core/Engine.h"

namespace engine {
class CanvasGroup;
}

class TLX_UiPanelBase : public engine::Component {
public:
    virtual void Show(bool value);
    // One-time wiring once the game has loaded.
    virtual void Init() {}

    // What the last Show said.
    bool IsShown() const { return shown_; }

protected:
    engine::CanvasGroup* Group();

private:
    bool shown_ = false;
};
