#pragma once
// The ladder and the two climbs. None moves the racer along the stage: while it is on the
// obstacle the path movement carries it and the script holds the pose; root motion plays the
// entry and exit, and the racer is put back on the path when the exit is over.
#include "game/traversal/qo_Anim_M.h"

class LadderAnim : public qo_Anim_M {
public:
    bool ApplyRootMotion = false;

    void StartAnim() override;
    void EndAnim(bool resetForward) override;
    void Halt() override;
    void OnAnimatorMove() override;

protected:
    void OnReady() override;

private:
    engine::Routine FinishWait();
};

class ClimbUpAnim : public qo_Anim_M {
public:
    static constexpr float kEaseSeconds = 0.2f;
    static constexpr float kEaseRate = 5.0f;

    bool applyRootMotion = false;

    void StartAnim() override;
    void EndAnim(bool resetForward) override;
    void Halt() override;
    void OnAnimatorMove() override;
    // Eases the racer root towards the point over kEaseSeconds, once per frame at its end.
    engine::Routine NextPosition(engine::Vector3 nextPosition);

private:
    engine::Routine FinishWait();
};

class ClimbForwardAnim : public qo_Anim_M {
public:
    bool applyRootMotion = false;

    void StartAnim() override;
    void EndAnim(bool resetForward) override;
    void Halt() override;
    void OnAnimatorMove() override;

protected:
    void OnReady() override;

private:
    engine::Routine FinishWait();
};
