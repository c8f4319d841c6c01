#pragma once
// The plain run: "Forward" eases up while the racer is driven and down while it stops.
#include "game/traversal/qo_Anim_M.h"

class RunAnim : public qo_Anim_M {
public:
    float runAnimSmoothness = 2.0f;  // forward units per second

    void StartAnim() override;
    void EndAnim(bool resetForward) override;
    void Move() override;
    void Stop() override;
};
