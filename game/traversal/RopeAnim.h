#pragma once
// The rope crossing: the racer hangs hand over hand while its path movement carries it, and is
// eased back onto the path when it lets go.
#include "game/traversal/qo_Anim_M.h"

class RopeAnim : public qo_Anim_M {
public:
    static constexpr float kEaseSeconds = 0.2f;
    static constexpr float kEaseRate = 5.0f;

    bool applyRootMotion = false;

    void StartAnim() override;
    void EndAnim(bool resetForward) override;
    void Halt() override;
    void OnAnimatorMove() override;
    // Eases the racer root towards the point over kEaseSeconds, once per physics step.
    engine::Routine NextPosition(engine::Vector3 nextPosition);

protected:
    void OnReady() override;

private:
    engine::Routine FinishWait();
};
