#pragma once
// The run on narrow or unsteady stretches: full pace at once, standing at once.
#include "game/traversal/qo_Anim_M.h"

class qo_run_anim : public qo_Anim_M {
public:
    void StartAnim() override;
    void EndAnim(bool resetForward) override;
};
