#pragma once
// The ramp run: the racer slides down the ramp and flies to the landing by replaying the flight
// recorded for the stage, one sample per physics step, so every racer takes the same path.
#include "game/traversal/qo_Anim_M.h"

struct PointData;

class RampAnim : public qo_Anim_M {
public:
    bool ApplyRootMotion = false;

    void StartAnim() override;
    void EndAnim(bool resetForward) override;
    void Halt() override;
    void OnAnimatorMove() override;
    // The animation flags for a replayed sample's contact state.
    void AnimationUpdate(const PointData& pointData);

    bool replaying() const { return replaying_; }

protected:
    void OnReady() override;

private:
    engine::Routine Replay();
    engine::Routine FinishWait();
    bool replaying_ = false;
};
