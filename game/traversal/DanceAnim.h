#pragma once
// Holds the dance pose of the finish (and the store preview); "DanceId" picks the dance.
#include "game/traversal/qo_Anim_M.h"

class DanceAnim : public qo_Anim_M {
public:
    void StartAnim() override;
    void EndAnim(bool resetForward) override;
};
