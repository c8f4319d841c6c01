#pragma once
// The zipline ride: hanging from the line, the racer slides from the start anchor's height to
// the finish anchor's at the line's speed, then drops back onto the path. No input, no fall.
#include "game/traversal/qo_Anim_M.h"

class qo_z_anim : public qo_Anim_M {
public:
    bool ApplyRootMotion = false;

    void StartAnim() override;
    void EndAnim(bool resetForward) override;
    void Halt() override;
    void OnAnimatorMove() override;

    // Whether a ride is under way (started and not yet arrived).
    bool riding() const { return riding_; }

protected:
    void OnReady() override;

private:
    engine::Routine Ride();
    engine::Routine FinishWait();
    bool riding_ = false;
};
